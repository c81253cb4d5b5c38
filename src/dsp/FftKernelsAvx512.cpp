// FftKernelsAvx512.cpp - the FFT stage kernels built for AVX-512: eight doubles a vector.
// src/dsp/sources.cmake gives this file its instruction-set flags; Fft.cpp calls it only
// when the processor has them. Other architectures get no such kernels.
#if defined(__x86_64__) || defined(__i386__)
#define RQ_FFTK_LANES 8
#define RQ_FFTK_ENTRY KernelsAvx512
#include "dsp/FftKernels.inc"
#else
#include "dsp/FftKernels.h"
const rq::dsp::fftk::KernelTable* rq::dsp::fftk::KernelsAvx512() { return nullptr; }
#endif
