// TextOut: the buffer and the "%.9g" digits.
#include "tools/cli/TextOut.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace rqcli {

namespace {

// "%.9g" of a double from 1e-19 up to 1e9 (the values of every curve), in integers: |v| =
// f 2^q exactly, so |v| 10^k = f 5^k 2^(q+k), a 117-bit product shifted right, and its rounding
// to nine digits (half to even on an exact tie, as printf) is read off the bits shifted out.
// Returns nullptr outside that range, where to_chars takes over.
char* FastG9(double v, char* out) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 && (bits << 1) == 0) {  // zero keeps its sign
        if (negative) *out++ = '-';
        *out++ = '0';
        return out;
    }
    if (biased == 0) return nullptr;  // subnormal: far below the range
    const uint64_t f = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int q = biased - 1075;  // |v| = f 2^q
    // 10^e <= |v| < 10^(e+1): floor(log10 2^(q+52)) is e or e - 1.
    const int e2 = q + 52;
    int e = (e2 * 78913) >> 18;  // floor(e2 log10 2) for |e2| < 2^10
    constexpr int kMaxK = 27;    // 5^27 < 2^63
    static constexpr uint64_t kPow5[kMaxK + 1] = {1ull,
                                                  5ull,
                                                  25ull,
                                                  125ull,
                                                  625ull,
                                                  3125ull,
                                                  15625ull,
                                                  78125ull,
                                                  390625ull,
                                                  1953125ull,
                                                  9765625ull,
                                                  48828125ull,
                                                  244140625ull,
                                                  1220703125ull,
                                                  6103515625ull,
                                                  30517578125ull,
                                                  152587890625ull,
                                                  762939453125ull,
                                                  3814697265625ull,
                                                  19073486328125ull,
                                                  95367431640625ull,
                                                  476837158203125ull,
                                                  2384185791015625ull,
                                                  11920928955078125ull,
                                                  59604644775390625ull,
                                                  298023223876953125ull,
                                                  1490116119384765625ull,
                                                  7450580596923828125ull};
    const int k = 8 - e;
    if (k < 0 || k > kMaxK) return nullptr;
    const int s = -(q + k);  // the product is shifted right by s bits
    if (s < 22 || s > 100) return nullptr;
    // p = f 5^k in 128 bits; whole = floor(p / 2^s), rest = p mod 2^s against 2^(s-1).
    const uint64_t b = kPow5[k];
    const uint64_t a0 = f & 0xFFFFFFFFu, a1 = f >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    const uint64_t lo = (mid << 32) | (p00 & 0xFFFFFFFFu);
    const uint64_t hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    uint64_t whole, restHi, restLo, halfHi, halfLo;
    if (s < 64) {
        if ((hi >> s) != 0) return nullptr;  // cannot happen in range
        whole = (hi << (64 - s)) | (lo >> s);
        restHi = 0, restLo = lo & ((uint64_t{1} << s) - 1);
        halfHi = 0, halfLo = uint64_t{1} << (s - 1);
    } else {
        whole = hi >> (s - 64);
        restHi = s == 64 ? 0 : hi & ((uint64_t{1} << (s - 64)) - 1);
        restLo = lo;
        halfHi = s == 64 ? 0 : uint64_t{1} << (s - 65);
        halfLo = s == 64 ? uint64_t{1} << 63 : 0;
    }
    bool up;
    if (whole >= 1000000000u) {
        // e was one too low: one digit more is shifted out, the bits below it only say
        // whether it is an exact tie.
        const unsigned dropped = static_cast<unsigned>(whole % 10);
        whole /= 10;
        ++e;
        const bool exact = restHi == 0 && restLo == 0;
        up = dropped > 5 || (dropped == 5 && (!exact || (whole & 1) != 0));
    } else {
        const int cmpHalf = restHi != halfHi ? (restHi < halfHi ? -1 : 1)
                                             : (restLo != halfLo ? (restLo < halfLo ? -1 : 1) : 0);
        up = cmpHalf > 0 || (cmpHalf == 0 && (whole & 1) != 0);
    }
    if (whole < 100000000u || whole >= 1000000000u) return nullptr;
    uint32_t n = static_cast<uint32_t>(whole) + (up ? 1 : 0);
    if (n == 1000000000u) n = 100000000u, ++e;  // rounded up to the next power of ten
    // The nine digits, two at a time from a table (the divisions by constants do not wait on
    // each other).
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[10];
    const uint32_t top = n / 100000000u, rest8 = n % 100000000u;
    const uint32_t upper = rest8 / 10000u, lower = rest8 % 10000u;
    digits[0] = static_cast<char>('0' + top);
    std::memcpy(digits + 1, kPairs + 2 * (upper / 100u), 2);
    std::memcpy(digits + 3, kPairs + 2 * (upper % 100u), 2);
    std::memcpy(digits + 5, kPairs + 2 * (lower / 100u), 2);
    std::memcpy(digits + 7, kPairs + 2 * (lower % 100u), 2);
    int used = 9;  // significant digits once the trailing zeros go
    while (used > 1 && digits[used - 1] == '0') --used;
    if (negative) *out++ = '-';
    if (e >= -4 && e < 9) {
        if (e >= 0) {
            for (int i = 0; i <= e; ++i) *out++ = digits[i];
            if (used > e + 1) {
                *out++ = '.';
                for (int i = e + 1; i < used; ++i) *out++ = digits[i];
            }
        } else {
            *out++ = '0';
            *out++ = '.';
            for (int i = 0; i < -e - 1; ++i) *out++ = '0';
            for (int i = 0; i < used; ++i) *out++ = digits[i];
        }
        return out;
    }
    *out++ = digits[0];
    if (used > 1) {
        *out++ = '.';
        for (int i = 1; i < used; ++i) *out++ = digits[i];
    }
    *out++ = 'e';
    *out++ = e < 0 ? '-' : '+';
    const int x = e < 0 ? -e : e;  // two digits in this range
    *out++ = static_cast<char>('0' + x / 10);
    *out++ = static_cast<char>('0' + x % 10);
    return out;
}

}  // namespace

char* FormatG9(double v, char* out) {
    // to_chars with a precision is specified as printf's "%.*g" in the C locale: the same
    // digits, exponent form and signed zero. Infinities and NaNs, which runtimes spell each
    // their own way, still go through the C library, so they read as they always did.
    if (!std::isfinite(v)) {
        char text[kG9Chars];
        const int n = std::snprintf(text, sizeof text, "%.9g", v);
        const std::size_t len = n > 0 ? std::min(static_cast<std::size_t>(n), sizeof text - 1) : 0;
        std::memcpy(out, text, len);
        return out + len;
    }
    if (char* end = FastG9(v, out)) return end;
    return std::to_chars(out, out + kG9Chars, v, std::chars_format::general, 9).ptr;
}

void TextOut::Put(std::string_view text) {
    while (!text.empty()) {
        if (used_ == sizeof buffer_) Flush();
        const std::size_t n = std::min(text.size(), sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void TextOut::Flush() {
    if (used_ > 0) std::fwrite(buffer_, 1, used_, file_);
    used_ = 0;
}

}  // namespace rqcli
