// TextOut: the buffer and the "%.9g" digits.
#include "tools/cli/TextOut.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace rqcli {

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
