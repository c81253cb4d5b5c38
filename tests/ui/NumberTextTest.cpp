#include "ui/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FormatNumber, PrintsWithTheGivenFormatOrFallsBackSafely) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        const char* format;
        double value;
        const char* expected;
    } rows[] = {
        {"%.3f", 3.14159, "3.142"},
        {"%.1f", -2.26, "-2.3"},
        {"%5.1f", 2.0, "  2.0"},
        {"%.0f Hz", 48000.0, "48000 Hz"},
        {"100%% %.1f", 5.0, "100% 5.0"},
        {"%lf", 0.5, "0.500000"},
        {"%g", 1e-7, "1e-07"},
        // Integer conversions get an int, rounded and saturated, never the raw double.
        {"%d", 47999.6, "48000"},
        {"%d", -2.5, "-3"},
        {"%d", 1e20, "2147483647"},
        {"%d", nan, "0"},
        {"%x", 255.0, "ff"},
        {"%u", -7.0, "0"},
        // Formats that would read a missing or wrong argument.
        {"%s", 1.0, "1.000"},
        {"%n", 1.0, "1.000"},
        {"%f %f", 1.0, "1.000"},
        {"%*d", 1.0, "1.000"},
        {"%.2", 1.0, "1.000"},
        {"plain", 1.0, "1.000"},
        {"", 1.0, "1.000"},
        {nullptr, 1.0, "1.000"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(rq::FormatNumber(r.format, r.value), r.expected)
            << (r.format ? r.format : "(null)") << " " << r.value;
}

TEST(FormatNumber, TruncatesToTheBuffer) {
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(rq::FormatNumber(buf, sizeof buf, "%.3f", 123.456), 3);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(rq::FormatNumber(buf, 0, "%.3f", 1.0), 0);
    EXPECT_EQ(rq::FormatNumber(nullptr, 10, "%.3f", 1.0), 0);
}

TEST(ParseNumber, ReadsTheLeadingNumberOrZero) {
    struct {
        const char* text;
        double expected;
    } rows[] = {
        {"3.5", 3.5}, {"  -2e3xyz", -2000.0}, {"48000", 48000.0}, {"abc", 0.0}, {"", 0.0},
        {"-", 0.0},   {nullptr, 0.0},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(rq::ParseNumber(r.text), r.expected) << (r.text ? r.text : "(null)");
}

// The wheel's steps of a box add up from the stored value while the box shows it; what the user
// typed over it counts instead.
TEST(StepBase, StoredValueWhileShownElseTheText) {
    struct {
        double stored;
        const char* shown;
        const char* format;
        double expected;
    } rows[] = {
        {0.05, "0.1", "%.1f", 0.05},       {0.15, "0.1", "%.1f", 0.15},  // rounded either way
        {440.04, "440.0", "%.1f", 440.04}, {48.0, "48", "%.0f", 48.0},
        {0.05, "2.5", "%.1f", 2.5},        {1.0, "abc", "%.3f", 0.0},  // typed over it
        {1.0, nullptr, "%.3f", 0.0},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(rq::StepBase(r.stored, r.shown, r.format), r.expected)
            << r.stored << " shown as " << (r.shown ? r.shown : "(null)");

    // Eight 0.05 msec steps from 0.0 reach 0.4, whatever the box rounds in between.
    double delay = 0.0;
    for (int i = 0; i < 8; ++i) {
        const std::string shown = rq::FormatNumber("%.1f", delay);
        const double next = rq::StepBase(delay, shown.c_str(), "%.1f") + 0.05;
        EXPECT_GT(next, delay) << "step " << i;
        delay = next;
    }
    EXPECT_NEAR(delay, 0.4, 1e-12);
}

}  // namespace
