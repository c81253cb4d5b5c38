// SimdKernelsAvx512.cpp - the vector kernels (FFT stages, filter lanes) built for AVX-512: eight
// doubles a vector. src/dsp/sources.cmake gives this file its instruction-set flags; the callers
// use it only when the processor has them. Other architectures get no such kernels.
#if defined(__x86_64__) || defined(__i386__)
#define RQ_SIMDK_LANES 8
#include "dsp/FftKernels.inc"
#include "dsp/IirKernels.inc"
#include "dsp/SignalKernels.inc"

namespace rq::dsp::simdk {
const KernelTable* KernelsAvx512() {
    static const KernelTable table = {&RunStages, &BiquadLanes, &Iir4Lanes, &RealSplit,
                                      &RealJoin,  &Correlate,   &Interleave, &RunDif,
                                      &ModulationSums, RQ_SIMDK_LANES};
    return &table;
}
}  // namespace rq::dsp::simdk
#else
#include "dsp/SimdKernels.h"
const rq::dsp::simdk::KernelTable* rq::dsp::simdk::KernelsAvx512() { return nullptr; }
#endif
