// The curves' numbers: FormatG9 must write exactly what printf("%.9g") writes, for every kind
// of double (the output of `curves` stays byte for byte what it was), and TextOut must put
// out what it was given in order, across its buffer's end.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "CliRun.h"
#include "tools/cli/TextOut.h"

namespace {

std::string Printf(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string G9(double v) {
    char text[rqcli::kG9Chars + 8];
    std::memset(text, '#', sizeof text);
    char* end = rqcli::FormatG9(v, text);
    EXPECT_LE(end - text, static_cast<long>(rqcli::kG9Chars));
    return std::string(text, end);
}

uint64_t Bits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

TEST(FormatG9, WritesWhatPrintfWrites) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 1.0 / 3.0, -2.0 / 3.0, 3.141592653589793, 48000.0,
        1.0 / 48000.0,
        // subnormals and the ends of the range
        FromBits(1), -FromBits(1), FromBits(0x000FFFFFFFFFFFFFull), DBL_MIN, -DBL_MIN, DBL_MAX,
        -DBL_MAX, DBL_EPSILON, 1e-300, 1e300, 1e-15, -150.0, -300.0,
        // where %g turns from fixed to exponent form: exponents -5 / -4 and 8 / 9
        1e-5, 9.99999999e-5, 9.999999994e-5, 9.999999995e-5, 9.9999999951e-5, 1e-4, 1.00000001e-4,
        0.000123456789, 999999999.0, 999999999.4, 999999999.5, 999999999.6, 1e9, 123456789.0,
        1234567890.0, 99999999.95, 1e21, 1e22, 9.999999995e20, 1e-7, 12345.678949999,
        // exact ties at the ninth digit go to even, at several scales of the integer path
        123456788.5, 123456789.5, 0.125, 1.00000000500000000001, 2.5e-9, 4.0000000005, 12345678.25,
        12345678.75, 1234567.125, 1234567.375, 123456.0625, 123456.1875, 99999999.5, 9999999.95,
        0.30000000000000004, 1e-19, 9.99999999e-20, 1.0000000001e-19, 999999999.49999994,
        999999999.50000006, 5e-324, 1e9 - 0.5, 1e8, 99999999.999999985,
        // not a number, infinities: as the C library has always spelt them
        inf, -inf, nan, -nan};
    for (int e = -330; e <= 310; ++e) {
        values.push_back(std::pow(10.0, e));
        values.push_back(-std::pow(10.0, e) * 0.9999999995);
        values.push_back(std::pow(10.0, e) * 1.0000000005);
    }
    for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));
    // Every binary exponent the curves' values have, with their neighbours of one ulp.
    std::mt19937_64 scatter(7);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int e = -70; e <= 35; ++e)
        for (int i = 0; i < 300; ++i) {
            const double v = std::ldexp(mantissa(scatter), e);
            values.push_back(v);
            values.push_back(-std::nextafter(v, 0.0));
            values.push_back(std::nextafter(v, 1e300));
        }
    std::mt19937_64 random(20260101);
    for (int i = 0; i < 200000; ++i) values.push_back(FromBits(random()));  // any bit pattern
    std::uniform_real_distribution<double> level(-200.0, 20.0), unit(0.0, 1.0);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(level(random));  // decibels
        values.push_back(unit(random));   // linear values
        values.push_back(i / 48000.0);    // times
    }
    int wrong = 0;
    for (double v : values) {
        const std::string want = Printf(v), got = G9(v);
        if (got != want && ++wrong <= 10)
            ADD_FAILURE() << "bits " << std::hex << Bits(v) << ": printf \"" << want
                          << "\", FormatG9 \"" << got << "\"";
    }
    EXPECT_EQ(wrong, 0) << "of " << values.size();
}

TEST(TextOut, PutsEverythingOutInOrderAcrossItsBuffer) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string expected;
    {
        rqcli::TextOut out(file);
        std::string longText(70000, 'x');  // longer than the buffer
        longText[0] = '<';
        longText.back() = '>';
        for (int i = 0; i < 30000; ++i) {
            const double v = std::sin(i) * std::pow(10.0, i % 40 - 20);
            out.PutG9(v);
            out.Put('\t');
            expected += Printf(v) + "\t";
            if (i % 10000 == 5) {
                out.Put(longText);
                expected += longText;
            }
            out.Put("end\n");
            expected += "end\n";
        }
    }  // the rest goes out as the writer ends
    EXPECT_EQ(rqtest::Drain(file), expected);
}

}  // namespace
