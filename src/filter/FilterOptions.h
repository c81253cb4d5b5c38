// FilterOptions: the filter chain as command-line options, one to one onto FilterSettings.
//
//   --dc-reject                 dcReject on
//   --lowpass F                 IIR low-pass at F Hz
//   --highpass F                IIR high-pass at F Hz
//   --bandpass F1,F2            IIR band-pass from F1 to F2 Hz
//   --prototype NAME            butterworth | linkwitz-riley | bessel
//   --slope DB                  6, 12, 18, 24, 36 or 48 dB/oct (as the prototype offers)
//   --notch F[,Q]               notch at F Hz, quality Q (default 5)
//   --gain V[dB]                gain, linear or with "dB"
//   --delay V[ms|samples]       delay, msec unless "samples" follows; negative advances
//
// A program that takes these options runs the settings through FilterChain, the very code
// of the filter window. Nothing here prints: errors come back as text.
#pragma once

#include <string>

#include "filter/FilterSettings.h"

namespace rq {

enum class FilterOption { NotOne, Taken, Error };

// The settings the options build, and whether a slope was asked for (without one, the
// prototype gets the slope its list chooses for the default, as in the window).
struct FilterOptions {
    FilterSettings settings;
    bool slopeGiven = false;
};

// Looks at argv[i]; when it is a filter option, takes it (and its value, argv[i + 1]), sets
// `o` and moves i to the last argument taken. Error: `error` says why.
FilterOption TakeFilterOption(int argc, char** argv, int& i, FilterOptions& o, std::string& error);
// After the options, once the rate is known: the slope must be one the prototype offers, and
// the values are held in range as the window holds them. False with `error` set.
bool FinishFilterOptions(FilterOptions& o, int fs, std::string& error);

// The option lines for a program's help text.
extern const char* const kFilterOptionsHelp;

}  // namespace rq
