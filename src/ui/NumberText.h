// Number <-> text for the numeric boxes (portable).
//
// FormatNumber prints one value with a printf format that the caller supplies. The format
// must hold exactly one numeric conversion (f e g a, upper case too, or d i u x X o) with
// optional flags, width and precision; "%%" is allowed around it. Integer conversions get
// the value rounded to the nearest int (saturated), never the raw double, so "%d" is safe.
// Anything else ("%s", "%n", "*", two conversions, none) falls back to "%.3f".
#pragma once
#include <cstddef>
#include <string>

namespace rq {

inline constexpr const char* kDefaultNumberFormat = "%.3f";

// Writes at most size - 1 characters and a terminating zero; returns the length written.
int FormatNumber(char* out, std::size_t size, const char* format, double value);
std::string FormatNumber(const char* format, double value);
// The leading number of `text` (leading blanks skipped, trailing text ignored); 0 when the
// text does not start with a number or is null.
double ParseNumber(const char* text);
// The number a wheel step starts from in a box that shows `stored` with `format`: the stored
// value itself while the box still shows it, so that steps finer than the format's last
// digit add up (0.05 msec steps in a "%.1f" box); the number in the text once the user has
// typed something else there.
double StepBase(double stored, const char* shownText, const char* format);

}  // namespace rq
