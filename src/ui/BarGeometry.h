// Pixel geometry of the progress bar (portable, so that it is tested natively).
//
// The bar is `innerWidth` pixels wide with a 1-pixel frame on every side; steps fill the
// columns between the frames, step k (0-based) covering [edge(k), edge(k + 1)) with
// edge(k) = ceil(k * stepWidth) + 1, never past innerWidth - 1 (the right frame), so calls
// past the total keep filling the last column and never the frame.
#pragma once

namespace rq {

struct BarSpan {
    int left;   // first column filled
    int right;  // one past the last column filled
};

// (innerWidth - 2) / totalSteps; 1 when totalSteps <= 0; never negative.
double BarStepWidth(int innerWidth, int totalSteps);
// Left edge of step `counter`: ceil(counter * stepWidth) + 1, limited to innerWidth - 1.
int BarEdge(int counter, double stepWidth, int innerWidth);
// Columns of step `counter`.
BarSpan BarStepSpan(int counter, double stepWidth, int innerWidth);
// Columns of the first `stepsDone` steps together: [1, edge(stepsDone)).
BarSpan BarFilledSpan(int stepsDone, double stepWidth, int innerWidth);

}  // namespace rq
