#include "ui/BarGeometry.h"

#include <algorithm>
#include <cmath>

namespace rq {

double BarStepWidth(int innerWidth, int totalSteps) {
    if (totalSteps <= 0) return 1.0;
    return std::max(0.0, (innerWidth - 2.0) / totalSteps);
}

namespace {
// In double throughout: neither counter + 1 nor the product may overflow an int.
int Edge(double counter, double stepWidth, int innerWidth) {
    const double edge = std::ceil(std::max(0.0, counter) * stepWidth) + 1.0;
    return static_cast<int>(std::min(edge, innerWidth - 1.0));
}
}  // namespace

int BarEdge(int counter, double stepWidth, int innerWidth) {
    return Edge(counter, stepWidth, innerWidth);
}

BarSpan BarStepSpan(int counter, double stepWidth, int innerWidth) {
    return {Edge(counter, stepWidth, innerWidth), Edge(counter + 1.0, stepWidth, innerWidth)};
}

BarSpan BarFilledSpan(int stepsDone, double stepWidth, int innerWidth) {
    return {std::min(1, innerWidth - 1), BarEdge(stepsDone, stepWidth, innerWidth)};
}

}  // namespace rq
