// SimdKernelsSse2.cpp - the vector kernels (FFT stages, filter lanes) built for SSE2: two doubles a
// vector (every processor the product runs on).
#define RQ_SIMDK_LANES 2
#include "dsp/FftKernels.inc"
#include "dsp/IirKernels.inc"
#include "dsp/SignalKernels.inc"

namespace rq::dsp::simdk {
const KernelTable* KernelsSse2() {
    static const KernelTable table = {&RunStages, &BiquadLanes, &Iir4Lanes, &RealSplit,
                                      &RealJoin,  &Correlate,   &Interleave, &RunDif,
                                      &ModulationSums, RQ_SIMDK_LANES};
    return &table;
}
}  // namespace rq::dsp::simdk
