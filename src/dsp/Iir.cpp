// Iir.cpp - order-4 section and biquad cascade, transposed direct form II.
//
// Transposed form II keeps one state value per order and adds the products closest to the
// output last, which keeps rounding noise low for the narrow low-frequency bands the
// analysis filters are made of. State is copied into locals for the loop and written back,
// so the taps are only read and the loop does not store through a pointer it also loads.
#include "dsp/Iir.h"

#include <algorithm>
#include <cmath>

#include "dsp/SimdKernels.h"

namespace rq::dsp {
namespace {

bool AllFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) return false;
    }
    return true;
}

}  // namespace

// ---- designs and states -------------------------------------------------------------------

bool Iir4Taps::Set(const double nb[5], const double na[5]) {
    if (nb == nullptr || na == nullptr || na[0] == 0.0 || !AllFinite(nb, 5) || !AllFinite(na, 5)) {
        return false;  // no usable normalisation: keep what there is
    }
    const double g = 1.0 / na[0];
    for (int i = 0; i < 5; ++i) {
        b[i] = nb[i] * g;
        a[i] = na[i] * g;
    }
    a[0] = 1.0;
    return true;
}

void Iir4State::Reset() {
    for (double& v : z) v = 0.0;
}

bool BiquadTaps::Set(const double* taps, int count) {
    if (count < 0 || count > kMaxBiquadStages || (count > 0 && taps == nullptr)) {
        stages = 0;
        return false;
    }
    stages = count;
    for (int i = 0; i < count; ++i) {
        const double* t = taps + 6 * i;
        BiquadStage& st = stage[i];
        if (t[3] == 0.0 || !AllFinite(t, 6)) {
            st = BiquadStage{};  // unusable stage: pass through
        } else {
            const double g = 1.0 / t[3];
            st.b0 = t[0] * g;
            st.b1 = t[1] * g;
            st.b2 = t[2] * g;
            st.a1 = t[4] * g;
            st.a2 = t[5] * g;
        }
    }
    return true;
}

void BiquadState::Reset() {
    for (double& v : z) v = 0.0;
}

// ---- filtering ----------------------------------------------------------------------------

void Filter(const Iir4Taps& taps, Iir4State& state, const double* in, double* out, int n) {
    if (in == nullptr || out == nullptr || n <= 0) return;
    const double b0 = taps.b[0], b1 = taps.b[1], b2 = taps.b[2], b3 = taps.b[3], b4 = taps.b[4];
    const double a1 = taps.a[1], a2 = taps.a[2], a3 = taps.a[3], a4 = taps.a[4];
    double z0 = state.z[0], z1 = state.z[1], z2 = state.z[2], z3 = state.z[3];
    for (int i = 0; i < n; ++i) {
        const double x = in[i];
        const double y = b0 * x + z0;
        z0 = b1 * x - a1 * y + z1;
        z1 = b2 * x - a2 * y + z2;
        z2 = b3 * x - a3 * y + z3;
        z3 = b4 * x - a4 * y;
        out[i] = y;
    }
    state.z[0] = z0;
    state.z[1] = z1;
    state.z[2] = z2;
    state.z[3] = z3;
}

void Filter(const Iir4Taps& taps, Iir4State& state, double* inout, int n) {
    Filter(taps, state, inout, inout, n);
}

void Filter(const BiquadTaps& taps, BiquadState& state, const double* in, double* out, int n) {
    if (in == nullptr || out == nullptr || n <= 0) return;
    const int stages = std::clamp(taps.stages, 0, kMaxBiquadStages);  // the field is public
    if (stages == 0) {
        if (out != in) {
            for (int i = 0; i < n; ++i) out[i] = in[i];
        }
        return;
    }
    // Stage by stage over the whole block: the first reads in, the rest work on out.
    const double* src = in;
    for (int s = 0; s < stages; ++s) {
        const BiquadStage& st = taps.stage[s];
        const double b0 = st.b0, b1 = st.b1, b2 = st.b2, a1 = st.a1, a2 = st.a2;
        double z1 = state.z[2 * s], z2 = state.z[2 * s + 1];
        for (int i = 0; i < n; ++i) {
            const double x = src[i];
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            out[i] = y;
        }
        state.z[2 * s] = z1;
        state.z[2 * s + 1] = z2;
        src = out;
    }
}

void Filter(const BiquadTaps& taps, BiquadState& state, double* inout, int n) {
    Filter(taps, state, inout, inout, n);
}

void FilterBank(const BiquadTaps* taps, int count, const double* in, int n, double* const* out) {
    if (taps == nullptr || in == nullptr || out == nullptr || count <= 0 || n <= 0) return;
    const simdk::KernelTable& k = simdk::Table();
    double coef[4 * 5 * 8];  // [stage][tap][lane], the widest group
    int c = 0;
    while (c < count) {
        const int stages = taps[c].stages;
        // The widest group of neighbours with the same stage count.
        int lanes = k.lanes;
        while (lanes >= 2) {
            bool same = c + lanes <= count;
            for (int l = 1; same && l < lanes; ++l) same = taps[c + l].stages == stages;
            if (same) break;
            lanes /= 2;
        }
        if (lanes >= 2 && stages >= 1 && stages <= 4) {
            for (int s = 0; s < stages; ++s) {
                for (int l = 0; l < lanes; ++l) {
                    const BiquadStage& st = taps[c + l].stage[s];
                    double* at = coef + 5 * lanes * s + l;
                    at[0] = st.b0;
                    at[lanes] = st.b1;
                    at[2 * lanes] = st.b2;
                    at[3 * lanes] = st.a1;
                    at[4 * lanes] = st.a2;
                }
            }
            if (k.biquadLanes(lanes, stages, coef, in, n, out + c)) {
                c += lanes;
                continue;
            }
        }
        BiquadState state;
        Filter(taps[c], state, in, out[c], n);
        ++c;
    }
}

void FilterBank(const Iir4Taps* taps, Iir4State* states, int count, const double* in, int n,
                double* const* out) {
    if (taps == nullptr || states == nullptr || in == nullptr || out == nullptr || count <= 0 ||
        n <= 0)
        return;
    const simdk::KernelTable& k = simdk::Table();
    constexpr int kMaxVectors = 3;  // enough to overlap the recursions' latencies
    double coef[9 * 8 * kMaxVectors], z[4 * 8 * kMaxVectors];  // [vector][tap][lane]
    int c = 0;
    while (c < count) {
        // As many whole vectors of the widest lanes as there are sections, else narrower ones.
        int lanes = k.lanes;
        while (lanes >= 2 && c + lanes > count) lanes /= 2;
        if (lanes < 2) {
            Filter(taps[c], states[c], in, out[c], n);
            ++c;
            continue;
        }
        const int vectors = std::min(kMaxVectors, (count - c) / lanes);
        for (int v = 0; v < vectors; ++v) {
            for (int l = 0; l < lanes; ++l) {
                const Iir4Taps& t = taps[c + v * lanes + l];
                const Iir4State& st = states[c + v * lanes + l];
                double* at = coef + 9 * lanes * v + l;
                for (int i = 0; i < 5; ++i) at[i * lanes] = t.b[i];
                for (int i = 1; i < 5; ++i) at[(4 + i) * lanes] = t.a[i];
                for (int i = 0; i < 4; ++i) z[4 * lanes * v + i * lanes + l] = st.z[i];
            }
        }
        if (!k.iir4Lanes(lanes, vectors, coef, z, in, n, out + c)) {
            Filter(taps[c], states[c], in, out[c], n);
            ++c;
            continue;
        }
        for (int v = 0; v < vectors; ++v)
            for (int l = 0; l < lanes; ++l)
                for (int i = 0; i < 4; ++i)
                    states[c + v * lanes + l].z[i] = z[4 * lanes * v + i * lanes + l];
        c += vectors * lanes;
    }
}

int FilterBankLanes() { return simdk::Table().lanes; }

// ---- one design with one state ------------------------------------------------------------

Iir4::Iir4(const Iir4Taps& taps) : taps_(taps) {}

void Iir4::SetTaps(const double b[5], const double a[5]) { taps_.Set(b, a); }
void Iir4::Reset() { state_.Reset(); }
void Iir4::Filter(double* inout, int n) { dsp::Filter(taps_, state_, inout, inout, n); }
void Iir4::Filter(const double* in, double* out, int n) { dsp::Filter(taps_, state_, in, out, n); }
const double* Iir4::B() const { return taps_.b; }
const double* Iir4::A() const { return taps_.a; }
const Iir4Taps& Iir4::Taps() const { return taps_; }

BiquadCascade::BiquadCascade(const BiquadTaps& taps) : taps_(taps) {}

void BiquadCascade::SetTaps(const double* taps, int stages) {
    const int before = taps_.stages;
    taps_.Set(taps, stages);
    if (taps_.stages != before) state_.Reset();
}

void BiquadCascade::Reset() { state_.Reset(); }
void BiquadCascade::Filter(double* inout, int n) { dsp::Filter(taps_, state_, inout, inout, n); }
void BiquadCascade::Filter(const double* in, double* out, int n) {
    dsp::Filter(taps_, state_, in, out, n);
}
int BiquadCascade::Stages() const { return taps_.stages; }
const BiquadTaps& BiquadCascade::Taps() const { return taps_; }

}  // namespace rq::dsp
