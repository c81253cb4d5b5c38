// Units: the conversion functions between the unit codes.
#include "engine/Units.h"

#include <cmath>

#include "dsp/FastMath.h"

namespace rq {

// ---- conversion functions ------------------------------------------------------------------

double TimeUnitFactor(int target, int source, int sampleRate) {
    const double fs = sampleRate;
    if (source == target) return 1.0;
    switch (source) {
        case kUnitSec:
            if (target == kUnitMsec) return 1000.0;
            if (target == kUnitSamples) return fs;
            if (target == kUnitCm) return kSoundCmPerSec;
            break;
        case kUnitMsec:
            if (target == kUnitSec) return 0.001;
            if (target == kUnitSamples) return fs * 0.001;
            if (target == kUnitCm) return 34.37;
            break;
        case kUnitSamples:
            if (fs <= 0) break;
            if (target == kUnitSec) return 1.0 / fs;
            if (target == kUnitMsec) return 1000.0 / fs;
            if (target == kUnitCm) return kSoundCmPerSec / fs;
            break;
        case kUnitCm:
            if (target == kUnitSec) return kSecPerCm;
            if (target == kUnitMsec) return 0.02909514111143439;
            if (target == kUnitSamples) return fs / kSoundCmPerSec;
            break;
        default: break;
    }
    return 1.0;
}

double NormalizeFactor(int source, bool bothNormalized, double fullScale) {
    if (source == kUnitLinear) return bothNormalized ? 100.0 : 100.0 / fullScale;
    if (source == kUnitPercent) return bothNormalized ? 0.01 : fullScale * 0.01;
    return 1.0;
}

double AngleFactor(int source) {
    if (source == kUnitDegree) return 0.017453292519943295;
    if (source == kUnitRadians) return 57.29577951308232;
    return 1.0;
}

double DbToDbSpl(double db, double ref, double off) {
    return 20.0 * std::log10((std::pow(10.0, db / 20.0) - kUnitEps) / ref + kUnitEps) + off;
}

double DbSplToLinear(double s, double ref, double off) {
    return (std::pow(10.0, (s - off) / 20.0) - kUnitEps) * ref;
}

double DbSplToDb(double s, double ref, double off) {
    return 20.0 * std::log10((std::pow(10.0, (s - off) / 20.0) - kUnitEps) * ref + kUnitEps);
}

double LinearToDbSpl(double v, double ref, double off) {
    return 20.0 * dsp::Log10(v / ref + kUnitEps) + off;
}

bool IsTimeUnit(int u) {
    return u == kUnitSec || u == kUnitMsec || u == kUnitSamples || u == kUnitCm;
}

bool IsLevelUnit(int u) { return u == kUnitLinear || u == kUnitDb || u == kUnitDbSpl; }

double ConvertLevel(double v, int from, int to, int law, double ref, double off,
                    bool clampNegative) {
    if (from == to) return v;
    const double k = law == 10 ? 10.0 : 20.0;
    if (from == kUnitLinear) {
        if (clampNegative && v < 0) v = 0;
        if (to == kUnitDb) return k * dsp::Log10(v + kUnitEps);  // once a point of a curve
        if (to == kUnitDbSpl) return LinearToDbSpl(v, ref, off);
    } else if (from == kUnitDb) {
        if (to == kUnitLinear) return std::pow(10.0, v / k) - kUnitEps;
        if (to == kUnitDbSpl) return DbToDbSpl(v, ref, off);
    } else if (from == kUnitDbSpl) {
        if (to == kUnitLinear) return DbSplToLinear(v, ref, off);
        if (to == kUnitDb) return DbSplToDb(v, ref, off);
    }
    return v;
}

const char* UnitText(int unit) {
    switch (unit) {
        case kUnitPercent: return "% normalize";
        case kUnitDb: return "dB";
        case kUnitSec: return "sec";
        case kUnitMsec: return "msec";
        case kUnitSamples: return "Samples";
        case kUnitHz: return "Hz";
        case kUnitDegree: return "degree";
        case kUnitRadians: return "rad";
        case kUnitCm: return "cm";
        case kUnitDbSpl: return "dBSPL";
        default: return "";
    }
}

}  // namespace rq
