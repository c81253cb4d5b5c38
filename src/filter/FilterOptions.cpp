// FilterOptions.cpp - command-line options of the filter chain.
#include "filter/FilterOptions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "filter/FilterChain.h"

namespace rq {

const char* const kFilterOptionsHelp =
    "  --dc-reject            remove a DC offset (8th-order high-pass at 10 Hz)\n"
    "  --lowpass F            IIR low-pass at F Hz\n"
    "  --highpass F           IIR high-pass at F Hz\n"
    "  --bandpass F1,F2       IIR band-pass from F1 to F2 Hz\n"
    "  --prototype NAME       butterworth (default), linkwitz-riley or bessel\n"
    "  --slope DB             dB/oct: 6 12 18 24 36 48 (Butterworth, default 48),\n"
    "                         12 24 36 48 (Linkwitz-Riley), 12 18 24 (Bessel)\n"
    "  --notch F[,Q]          notch at F Hz with quality Q (default 5)\n"
    "  --gain V[dB]           gain factor, or in dB with the suffix dB\n"
    "  --delay V[ms|samples]  delay in msec (default) or samples; negative values advance\n";

namespace {

// A whole number text (no trailing characters but `suffix`): false when it is not one.
bool Number(const char* text, double& v, const char** rest = nullptr) {
    if (!text || !*text) return false;
    char* end = nullptr;
    v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    if (rest)
        *rest = end;
    else if (*end)
        return false;
    return true;
}

// "A,B" or "A" (when `second` is optional).
bool Pair(const char* text, double& a, double& b, bool secondOptional) {
    const char* rest = nullptr;
    if (!Number(text, a, &rest)) return false;
    if (*rest == 0) return secondOptional;
    if (*rest != ',') return false;
    return Number(rest + 1, b);
}

}  // namespace

FilterOption TakeFilterOption(int argc, char** argv, int& i, FilterOptions& o, std::string& error) {
    FilterSettings& s = o.settings;
    if (i < 0 || i >= argc || !argv[i]) return FilterOption::NotOne;
    const std::string name = argv[i];
    if (name == "--dc-reject") {
        s.dcReject = 1;
        return FilterOption::Taken;
    }
    static const char* const withValue[] = {"--lowpass", "--highpass", "--bandpass", "--prototype",
                                            "--slope",   "--notch",    "--gain",     "--delay"};
    bool known = false;
    for (const char* w : withValue) known = known || name == w;
    if (!known) return FilterOption::NotOne;
    if (i + 1 >= argc || !argv[i + 1]) {
        error = name + " needs a value";
        return FilterOption::Error;
    }
    const char* v = argv[++i];
    const std::string bad = "invalid value '" + std::string(v) + "' for " + name;
    double a = 0.0, b = 0.0;
    if (name == "--lowpass" || name == "--highpass") {
        if (!Number(v, a) || a < 0) return error = bad, FilterOption::Error;
        s.iirOn = 1;
        s.iirKind = name == "--lowpass" ? kLowPass : kHighPass;
        (name == "--lowpass" ? s.highFreq : s.lowFreq) = a;
    } else if (name == "--bandpass") {
        if (!Pair(v, a, b, false) || a < 0 || b < a) return error = bad, FilterOption::Error;
        s.iirOn = 1;
        s.iirKind = kBandPass;
        s.lowFreq = a;
        s.highFreq = b;
    } else if (name == "--prototype") {
        const std::string p = v;
        if (p == "butterworth")
            s.prototype = kButterworth;
        else if (p == "linkwitz-riley")
            s.prototype = kLinkwitzRiley;
        else if (p == "bessel")
            s.prototype = kBessel;
        else
            return error = bad, FilterOption::Error;
    } else if (name == "--slope") {
        if (!Number(v, a) || a <= 0 || std::fmod(a, 6.0) != 0.0 || a > 48)
            return error = bad, FilterOption::Error;
        s.order = static_cast<int>(a / 6.0);
        o.slopeGiven = true;
    } else if (name == "--notch") {
        b = s.notchQ;
        if (!Pair(v, a, b, true) || a < 0 || b <= 0) return error = bad, FilterOption::Error;
        s.notchOn = 1;
        s.notchFreq = a;
        s.notchQ = b;
    } else if (name == "--gain") {
        const char* rest = nullptr;
        if (!Number(v, a, &rest)) return error = bad, FilterOption::Error;
        if (*rest && std::strcmp(rest, "dB") != 0 && std::strcmp(rest, "db") != 0)
            return error = bad, FilterOption::Error;
        s.gain = a;
        s.gainUnit = *rest ? kGainDb : kGainLinear;
    } else {  // --delay
        const char* rest = nullptr;
        if (!Number(v, a, &rest)) return error = bad, FilterOption::Error;
        if (*rest && std::strcmp(rest, "ms") != 0 && std::strcmp(rest, "samples") != 0)
            return error = bad, FilterOption::Error;
        s.delay = a;
        s.delayUnit = std::strcmp(rest, "samples") == 0 ? kDelaySamples : kDelayMsec;
    }
    return FilterOption::Taken;
}

bool FinishFilterOptions(FilterOptions& o, int fs, std::string& error) {
    FilterSettings& s = o.settings;
    if (!o.slopeGiven) s.order = ChooseSlope(s.prototype, s.order);
    int count = 0;
    const SlopeEntry* e = SlopesOf(s.prototype, count);
    bool offered = false;
    for (int k = 0; k < count; ++k) offered = offered || e[k].order == s.order;
    if (!offered) {
        error = "no slope of " + std::to_string(6 * s.order) + " dB/oct for this prototype";
        return false;
    }
    s.gain = HoldGain(s.gain, s.gainUnit);
    s.delay = HoldDelay(s.delay, s.delayUnit, fs);
    s.highFreq = HoldHighFreq(s.highFreq, s, fs);
    s.lowFreq = HoldLowFreq(s.lowFreq, s);
    s.notchFreq = HoldNotchFreq(s.notchFreq, fs);
    s.notchQ = HoldNotchQ(s.notchQ);
    return true;
}

}  // namespace rq
