// FastMath.h - a base-10 logarithm that does not depend on the C runtime's.
//
// Log10(x): for finite x > 0 (denormals included) the logarithm within three units in the
// last place of the result (at most 6e-14 absolute, at the far end of the denormals, so a
// level of 10 or 20 log10 is within 1e-12 dB of the exact one); for 0, negative numbers,
// NaN and infinities the same result as std::log10. It costs about the same everywhere: the
// Windows runtime's log10 takes several times as long as glibc's, and the dB conversions of
// 65536-point curves call it once a point. Pure, reentrant, no tables.
#pragma once

namespace rq::dsp {

double Log10(double x);

}  // namespace rq::dsp
