// TextOut: text and numbers into a FILE through one buffer, for outputs of many lines (the
// 65536-point curves): the C library's formatted output costs several times what the digits
// cost. Numbers are formatted as "%.9g" formats them, byte for byte: in integers between 1e-19
// and 1e9 (the values of every curve), by std::to_chars elsewhere.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace rqcli {

// Characters "%.9g" can need for a double ("-1.23456789e-308"), with room to spare.
constexpr std::size_t kG9Chars = 24;

// Writes what printf("%.9g", v) writes into out (kG9Chars at least); returns its end. No
// terminator.
char* FormatG9(double v, char* out);

class TextOut {
public:
    explicit TextOut(FILE* file) : file_(file) {}
    ~TextOut() { Flush(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void Put(char c) {
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = c;
    }
    void Put(std::string_view text);
    void PutG9(double v) {
        if (sizeof buffer_ - used_ < kG9Chars) Flush();
        used_ = static_cast<std::size_t>(FormatG9(v, buffer_ + used_) - buffer_);
    }
    // Hands the buffer to the file (errors show in ferror, as for any write to it).
    void Flush();

private:
    FILE* file_;
    std::size_t used_ = 0;
    char buffer_[1 << 16];
};

}  // namespace rqcli
