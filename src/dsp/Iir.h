// Iir.h - recursive filters: designs (taps) apart from states (delay lines).
//
// Iir4Taps: one order-4 direct-form section,
//   a0 y[n] = b0 x[n] + b1 x[n-1] + ... + b4 x[n-4] - a1 y[n-1] - ... - a4 y[n-4].
//   Set stores the taps divided by a0; a0 == 0 or a non-finite tap leaves the old taps and
//   returns false. The default is the identity (b0 = a0 = 1, all others 0).
// BiquadTaps: 0 .. kMaxBiquadStages stages of order 2 in series, taps per stage
//   b0 b1 b2 a0 a1 a2, each stage normalised by its own a0. A stage with a0 == 0 (or
//   non-finite taps) passes its input through unchanged. A stage count outside the allowed
//   range (or null taps with stages > 0) leaves no stage and returns false. No stage at all
//   is the identity.
// Iir4State / BiquadState: the transposed direct form II delay lines, zero when made;
//   Reset zeroes them. A BiquadState holds room for kMaxBiquadStages stages and uses as many
//   as the taps it is filtered with have.
//
// Filter(taps, state, in, out, n) and Filter(taps, state, inout, n): n <= 0 does nothing;
// in == out is allowed (the in-place form), partial overlap is not. The state carries over
// from one call to the next, so a long signal may be fed in blocks; start each signal from a
// reset state. Filtering allocates nothing.
//
// FilterBank(taps, count, in, n, out): in[0..n) through `count` cascades, each from a zero
// delay line, into out[c][0..n): bit for bit what Filter(taps[c], fresh state, in, out[c], n)
// writes. Neighbouring cascades of one to four stages run side by side in the lanes of the
// widest vectors the processor has (dsp/Simd.h), the rest one at a time. No out[c] may
// overlap in or another out[c].
//
// FilterBank(taps, states, count, in, n, out): in[0..n) through `count` order-4 sections, each
// continuing from its delay line states[c] and leaving it there (so a long signal may be fed
// in blocks), into out[c][0..n): bit for bit what Filter(taps[c], states[c], in, out[c], n)
// writes. Neighbouring sections run side by side in vector lanes, as the cascades above. No
// out[c] may overlap in or another out[c].
//
// Iir4 and BiquadCascade bundle one design with one state for code that filters a single
// stream. Replacing the taps keeps the delay line (taps may change while a signal streams
// through), except that a BiquadCascade given a different stage count starts from zero. Made
// from a design, they start from a zero delay line.
//
// Thread safety: taps are read-only while filtering, so one design may be shared by any
// number of threads at once, each with its own state. A state (and so an Iir4 or a
// BiquadCascade) is used by one thread at a time.
#pragma once

namespace rq::dsp {

// The longest cascades in use have four stages (gammatone channels, DC reject); eight leave
// room and keep a state small enough for the stack.
constexpr int kMaxBiquadStages = 8;

struct Iir4Taps {
    double b[5] = {1, 0, 0, 0, 0};  // feed-forward taps b0..b4, divided by a0
    double a[5] = {1, 0, 0, 0, 0};  // feedback taps divided by a0 (a[0] == 1)

    bool Set(const double b[5], const double a[5]);
};

struct Iir4State {
    double z[4] = {0, 0, 0, 0};  // transposed direct form II delay line

    void Reset();
};

struct BiquadStage {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // normalised by a0
};

struct BiquadTaps {
    BiquadStage stage[kMaxBiquadStages];  // the first `stages` entries are in use
    int stages = 0;                       // 0 .. kMaxBiquadStages

    bool Set(const double* taps, int count);  // 6 doubles per stage
};

struct BiquadState {
    double z[2 * kMaxBiquadStages] = {};  // z1, z2 per stage: transposed direct form II

    void Reset();
};

void Filter(const Iir4Taps& taps, Iir4State& state, const double* in, double* out, int n);
void Filter(const Iir4Taps& taps, Iir4State& state, double* inout, int n);
void Filter(const BiquadTaps& taps, BiquadState& state, const double* in, double* out, int n);
void Filter(const BiquadTaps& taps, BiquadState& state, double* inout, int n);
void FilterBank(const BiquadTaps* taps, int count, const double* in, int n, double* const* out);
void FilterBank(const Iir4Taps* taps, Iir4State* states, int count, const double* in, int n,
                double* const* out);
int FilterBankLanes();  // how many cascades FilterBank runs side by side (2, 4 or 8)

class Iir4 {
public:
    Iir4() = default;
    Iir4(const Iir4Taps& taps);  // zero delay line; implicit, so a design can be copied in
    void SetTaps(const double b[5], const double a[5]);  // keeps the delay line
    void Reset();                                        // zero the delay line
    void Filter(double* inout, int n);
    void Filter(const double* in, double* out, int n);
    const double* B() const;  // b0..b4 divided by a0
    const double* A() const;  // 1, a1..a4 divided by a0
    const Iir4Taps& Taps() const;

private:
    Iir4Taps taps_;
    Iir4State state_;
};

class BiquadCascade {
public:
    BiquadCascade() = default;
    BiquadCascade(const BiquadTaps& taps);         // zero delay lines
    void SetTaps(const double* taps, int stages);  // 6 doubles per stage
    void Reset();
    void Filter(double* inout, int n);
    void Filter(const double* in, double* out, int n);
    int Stages() const;
    const BiquadTaps& Taps() const;

private:
    BiquadTaps taps_;
    BiquadState state_;
};

}  // namespace rq::dsp
