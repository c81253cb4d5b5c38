// FastMath.cpp - Log10 by exponent and mantissa.
//
// x = 2^e m with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s), s = (m - 1) / (m + 1), so
// |s| <= 0.1716 and the odd series of atanh converges by a factor s^2 <= 0.0295 a term:
// ten terms leave less than 1e-17. log10 x = e log10(2) + ln(m) log10(e), with log10(2)
// split so that e times its high part is exact.
#include "dsp/FastMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rq::dsp {

double Log10(double x) {
    if (!(x > 0.0) || !(x < HUGE_VAL)) return std::log10(x);  // 0, negative, NaN, +inf
    int e;
    double m;  // the mantissa, in [1, 2)
#if defined(__SSE2__)
    // The bits stay in a vector register: on 32-bit x86 a trip through the integer
    // registers goes by memory and stalls the load that reads them back.
    __m128i bits = _mm_castpd_si128(_mm_set_sd(x));
    e = _mm_cvtsi128_si32(_mm_srli_epi64(bits, 52));  // x > 0: no sign bit
    if (e == 0) {                                     // denormal: scale into the normal range first
        bits = _mm_castpd_si128(_mm_set_sd(x * 18014398509481984.0));  // 2^54
        e = _mm_cvtsi128_si32(_mm_srli_epi64(bits, 52)) - 54;
    }
    const __m128i fraction = _mm_set_epi32(0, 0, 0x000fffff, -1);
    const __m128i one = _mm_set_epi32(0, 0, 0x3ff00000, 0);
    m = _mm_cvtsd_f64(_mm_castsi128_pd(_mm_or_si128(_mm_and_si128(bits, fraction), one)));
#else
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    e = static_cast<int>((bits >> 52) & 0x7ff);
    if (e == 0) {                  // denormal: scale into the normal range first
        x *= 18014398509481984.0;  // 2^54
        std::memcpy(&bits, &x, sizeof bits);
        e = static_cast<int>((bits >> 52) & 0x7ff) - 54;
    }
    bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    std::memcpy(&m, &bits, sizeof m);
#endif
    e -= 1023;
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    // 2 atanh(s) = 2 s (1 + z/3 + z^2/5 + ... + z^9/19)
    double p = 1.0 / 19.0;
    p = p * z + 1.0 / 17.0;
    p = p * z + 1.0 / 15.0;
    p = p * z + 1.0 / 13.0;
    p = p * z + 1.0 / 11.0;
    p = p * z + 1.0 / 9.0;
    p = p * z + 1.0 / 7.0;
    p = p * z + 1.0 / 5.0;
    p = p * z + 1.0 / 3.0;
    const double lnM = 2.0 * s + 2.0 * s * z * p;
    constexpr double kLog10Of2Hi = 0.3010299955494702;      // 32 significant bits
    constexpr double kLog10Of2Lo = 1.1451100898021838e-10;  // log10(2) - kLog10Of2Hi
    constexpr double kLog10OfE = 0.4342944819032518;
    const double de = e;
    return de * kLog10Of2Hi + (de * kLog10Of2Lo + lnM * kLog10OfE);
}

}  // namespace rq::dsp
