// Signal.h - windows, analytic signal, correlation, convolution and saturating conversions.
//
// AnalyticSignal: out[i] = x[i] + j H{x}[i] for any n >= 1, computed through a DFT of length
//   n (the discrete Hilbert transform: positive frequencies doubled, negative ones zeroed,
//   DC and for even n the Nyquist bin kept once). Re out == x within float rounding. Returns
//   false for n < 1 or null pointers. x and out must not overlap.
// Windows multiply x[0..n-1] in place by w[i] with the period n-1 (symmetric windows, both
//   ends sampled). n == 1 keeps the single sample (w = 1); n <= 0 does nothing.
// CrossCorrelate: out[i] = sum_k a[k] b[k + lowLag + i], i = 0 .. lagCount-1, terms whose
//   index falls outside either signal count as zero. Short lag ranges are summed directly,
//   long ones through FFT; both agree within rounding. out must not overlap a or b.
// Convolve: out[0 .. na+nb-2] = sum_k a[k] b[i-k]; na or nb < 1 writes nothing. out must not
//   overlap a or b.
// PhasorSums: for signals b < count and frequencies f < freqs, c[b freqs + f] += e[b][i] Re p_f
//   and s[b freqs + f] += e[b][i] Im p_f for i = 0 .. n-1 in order, the phasor p_f starting at
//   pc[f] + j ps[f] and turned by rc[f] + j rs[f] after every sample, p' = (Re p Re r -
//   Im p Im r) + j (Re p Im r + Im p Re r): the sums sum e[i] exp(j w i) of a DFT at any
//   frequency, made by rotation, with every product and sum rounded as that loop rounds it.
//   Several frequencies run in the lanes of one vector, and the signals share their phasors.
// To*Sat: nearest representable value with saturation at the type's limits. The integer
//   forms truncate toward zero and map NaN to 0; ToFloatSat keeps NaN and infinities of the
//   input's sign become +-FLT_MAX.
//
// All functions are reentrant; the FFT-based paths use the thread-safe transforms of Fft.h.
#pragma once

#include <complex>
#include <cstdint>

namespace rq::dsp {

bool AnalyticSignal(const float* x, int n, std::complex<float>* out);

void HannWindow(double* x, int n);      // 0.5 - 0.5 cos(2 pi i/(n-1))
void HammingWindow(double* x, int n);   // 0.54 - 0.46 cos(2 pi i/(n-1))
void BlackmanWindow(double* x, int n);  // 0.42 - 0.5 cos(2 pi i/(n-1)) + 0.08 cos(4 pi i/(n-1))

void CrossCorrelate(const double* a, int na, const double* b, int nb, int lowLag, int lagCount,
                    double* out);
void Convolve(const double* a, int na, const double* b, int nb, double* out);  // na+nb-1

// The two ways the functions above may take, for callers (and tests) that want one of them.
// The FFT forms fall back to the direct sums when na + nb - 1 exceeds kMaxRealFftSize.
void CrossCorrelateDirect(const double* a, int na, const double* b, int nb, int lowLag,
                          int lagCount, double* out);
void CrossCorrelateFft(const double* a, int na, const double* b, int nb, int lowLag, int lagCount,
                       double* out);
void ConvolveDirect(const double* a, int na, const double* b, int nb, double* out);
void ConvolveFft(const double* a, int na, const double* b, int nb, double* out);

void PhasorSums(const double* const* e, int count, int n, int freqs, const double* rc,
                const double* rs, const double* pc, const double* ps, double* c, double* s);

float ToFloatSat(double v);  // saturates at +-FLT_MAX, NaN stays NaN
int8_t ToInt8Sat(double v);  // truncation toward zero, saturating
int16_t ToInt16Sat(double v);
int32_t ToInt32Sat(double v);

}  // namespace rq::dsp
