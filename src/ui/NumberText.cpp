#include "ui/NumberText.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rq {

namespace {

enum class Conversion { Invalid, Floating, Signed, Unsigned };

Conversion Classify(const char* f) {
    if (!f) return Conversion::Invalid;
    Conversion found = Conversion::Invalid;
    int conversions = 0;
    for (const char* p = f; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ 0#", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        if (*p == 'l' && p[1] && std::strchr("feEgGaAF", p[1])) ++p;  // "%lf" means double too
        if (!*p) return Conversion::Invalid;
        if (std::strchr("feEgGaAF", *p))
            found = Conversion::Floating;
        else if (*p == 'd' || *p == 'i')
            found = Conversion::Signed;
        else if (std::strchr("uxXo", *p))
            found = Conversion::Unsigned;
        else
            return Conversion::Invalid;
        ++conversions;
    }
    return conversions == 1 ? found : Conversion::Invalid;
}

long long Rounded(double v, long long lo, long long hi) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r <= static_cast<double>(lo)) return lo;
    if (r >= static_cast<double>(hi)) return hi;
    return static_cast<long long>(r);
}

}  // namespace

int FormatNumber(char* out, std::size_t size, const char* format, double value) {
    if (!out || size == 0) return 0;
    Conversion c = Classify(format);
    if (c == Conversion::Invalid) {
        format = kDefaultNumberFormat;
        c = Conversion::Floating;
    }
    int n = 0;
    switch (c) {
        case Conversion::Floating: n = std::snprintf(out, size, format, value); break;
        case Conversion::Signed:
            n = std::snprintf(out, size, format,
                              static_cast<int>(Rounded(value, INT_MIN, INT_MAX)));
            break;
        default:
            n = std::snprintf(out, size, format,
                              static_cast<unsigned>(Rounded(value, 0, UINT_MAX)));
            break;
    }
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    return static_cast<std::size_t>(n) < size ? n : static_cast<int>(size - 1);
}

std::string FormatNumber(const char* format, double value) {
    char buf[128];
    const int n = FormatNumber(buf, sizeof buf, format, value);
    return std::string(buf, static_cast<std::size_t>(n));
}

double ParseNumber(const char* text) {
    if (!text) return 0.0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end == text ? 0.0 : v;
}

double StepBase(double stored, const char* shownText, const char* format) {
    if (shownText && FormatNumber(format, stored) == shownText) return stored;
    return ParseNumber(shownText);
}

}  // namespace rq
