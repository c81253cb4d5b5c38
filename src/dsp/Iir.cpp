// Iir.cpp - order-4 section and biquad cascade, transposed direct form II.
//
// Transposed form II keeps one state value per order and adds the products closest to the
// output last, which keeps rounding noise low for the narrow low-frequency bands the
// analysis filters are made of. State is copied into locals for the loop and written back.
#include "dsp/Iir.h"

#include <cmath>

namespace rq::dsp {
namespace {

bool AllFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) return false;
    }
    return true;
}

}  // namespace

Iir4::Iir4() : b_{1, 0, 0, 0, 0}, a_{1, 0, 0, 0, 0}, z_{0, 0, 0, 0} {}

void Iir4::SetTaps(const double b[5], const double a[5]) {
    if (b == nullptr || a == nullptr || a[0] == 0.0 || !AllFinite(b, 5) || !AllFinite(a, 5)) {
        return;  // no usable normalisation: keep what there is
    }
    const double g = 1.0 / a[0];
    for (int i = 0; i < 5; ++i) {
        b_[i] = b[i] * g;
        a_[i] = a[i] * g;
    }
    a_[0] = 1.0;
}

void Iir4::Reset() {
    for (double& z : z_) z = 0.0;
}

void Iir4::Filter(double* inout, int n) { Filter(inout, inout, n); }

void Iir4::Filter(const double* in, double* out, int n) {
    if (in == nullptr || out == nullptr || n <= 0) return;
    const double b0 = b_[0], b1 = b_[1], b2 = b_[2], b3 = b_[3], b4 = b_[4];
    const double a1 = a_[1], a2 = a_[2], a3 = a_[3], a4 = a_[4];
    double z0 = z_[0], z1 = z_[1], z2 = z_[2], z3 = z_[3];
    for (int i = 0; i < n; ++i) {
        const double x = in[i];
        const double y = b0 * x + z0;
        z0 = b1 * x - a1 * y + z1;
        z1 = b2 * x - a2 * y + z2;
        z2 = b3 * x - a3 * y + z3;
        z3 = b4 * x - a4 * y;
        out[i] = y;
    }
    z_[0] = z0;
    z_[1] = z1;
    z_[2] = z2;
    z_[3] = z3;
}

const double* Iir4::B() const { return b_; }
const double* Iir4::A() const { return a_; }

void BiquadCascade::SetTaps(const double* taps, int stages) {
    if (stages < 0 || (stages > 0 && taps == nullptr)) stages = 0;
    const bool keep = stages == Stages();
    if (!keep) stages_.assign(static_cast<size_t>(stages), Stage{});
    for (int i = 0; i < stages; ++i) {
        const double* t = taps + 6 * i;
        Stage& st = stages_[i];
        if (t[3] == 0.0 || !AllFinite(t, 6)) {
            st.b0 = 1.0;  // unusable stage: pass through
            st.b1 = st.b2 = st.a1 = st.a2 = 0.0;
        } else {
            const double g = 1.0 / t[3];
            st.b0 = t[0] * g;
            st.b1 = t[1] * g;
            st.b2 = t[2] * g;
            st.a1 = t[4] * g;
            st.a2 = t[5] * g;
        }
        if (!keep) st.z1 = st.z2 = 0.0;
    }
}

void BiquadCascade::Reset() {
    for (Stage& st : stages_) st.z1 = st.z2 = 0.0;
}

void BiquadCascade::Filter(double* inout, int n) { Filter(inout, inout, n); }

void BiquadCascade::Filter(const double* in, double* out, int n) {
    if (in == nullptr || out == nullptr || n <= 0) return;
    if (stages_.empty()) {
        if (out != in) {
            for (int i = 0; i < n; ++i) out[i] = in[i];
        }
        return;
    }
    // Stage by stage over the whole block: the first reads in, the rest work on out.
    const double* src = in;
    for (Stage& st : stages_) {
        const double b0 = st.b0, b1 = st.b1, b2 = st.b2, a1 = st.a1, a2 = st.a2;
        double z1 = st.z1, z2 = st.z2;
        for (int i = 0; i < n; ++i) {
            const double x = src[i];
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            out[i] = y;
        }
        st.z1 = z1;
        st.z2 = z2;
        src = out;
    }
}

int BiquadCascade::Stages() const { return static_cast<int>(stages_.size()); }

}  // namespace rq::dsp
