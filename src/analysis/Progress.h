// Progress: how a long analysis reports its steps and learns that the user cancelled.
//
// The runner of a view calls Begin(steps) once for the whole computation (one bar spans
// several kernels and both channels) and End(status) once at its end. Kernels only call
// Step() after each unit of work; false means "stop now": the kernel frees what it made and
// returns -10. The progress bar window implements it; tests use ScriptedProgress
// (tests/support), which cancels at a chosen step.
#pragma once

namespace rq {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void Begin(int steps) = 0;
    virtual bool Step() = 0;  // true: keep going
    virtual void End(int status) = 0;
};

// A Progress that never cancels and shows nothing.
class NullProgress final : public Progress {
public:
    void Begin(int) override {}
    bool Step() override { return true; }
    void End(int) override {}
};

// Analysis status codes shared by every kernel.
constexpr int kStatusDone = 0;
constexpr int kStatusNothing = -1;     // range too short, nothing computable
constexpr int kStatusCancelled = -10;  // the user cancelled

}  // namespace rq
