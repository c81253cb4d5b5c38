// FftKernelsSse2.cpp - the FFT stage kernels built for SSE2: two doubles a vector (every processor
// the product runs on).
#define RQ_FFTK_LANES 2
#define RQ_FFTK_ENTRY KernelsSse2
#include "dsp/FftKernels.inc"
