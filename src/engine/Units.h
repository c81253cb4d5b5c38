// Units: the unit codes and the conversions between them. What each view's axes may be shown
// in is the view catalogue's (engine/ViewCatalogue.h).
//
// Unit codes: 0 linear, 1 "% normalize", 2 "dB", 3 "sec", 4 "msec", 5 "Samples", 6 "Hz",
// 7 "Degree", 8 "Radians", 9 "cm", 10 "dBSPL".
// Distances use the speed of sound 343.7 m/s (34370 cm/s).
// Logarithms add kUnitEps so that a zero gives -300 dB (20 log10) or -150 dB (10 log10)
// instead of minus infinity; the way back subtracts it again.
// Pure functions: no state, no allocation, thread safe.
#pragma once

namespace rq {

enum UnitCode : int {
    kUnitLinear = 0,
    kUnitPercent = 1,
    kUnitDb = 2,
    kUnitSec = 3,
    kUnitMsec = 4,
    kUnitSamples = 5,
    kUnitHz = 6,
    kUnitDegree = 7,
    kUnitRadians = 8,
    kUnitCm = 9,
    kUnitDbSpl = 10,
};

constexpr double kUnitEps = 1e-15;
constexpr double kSoundCmPerSec = 34370.0;
constexpr double kSecPerCm = 2.909514111143439e-05;  // 1 / 34370

// Factor that takes a time value from `source` to `target` among sec, msec, Samples and cm
// at sampleRate; 1 for any other pair (equal units included).
double TimeUnitFactor(int target, int source, int sampleRate);
// Factor from linear (0) to "% normalize" (1) or back. bothNormalized: every channel holding
// data has its Normalize box set (samples are then fractions of full scale already).
double NormalizeFactor(int source, bool bothNormalized, double fullScale);
// From Degree: pi/180; from Radians: 180/pi; otherwise 1.
double AngleFactor(int source);
// dBSPL with a channel's calibration (reference `ref`, offset `off` dB).
double DbToDbSpl(double db, double ref, double off);
double DbSplToLinear(double dbSpl, double ref, double off);
double DbSplToDb(double dbSpl, double ref, double off);
double LinearToDbSpl(double v, double ref, double off);

bool IsTimeUnit(int unit);   // 3, 4, 5, 9
bool IsLevelUnit(int unit);  // 0, 2, 10 (linear, dB, dBSPL)

// One level value from unit `from` to unit `to` among linear, dB and dBSPL. `law` is 10 for
// energy curves, 20 for amplitudes and ratios; dBSPL is an amplitude level (law 20) with the
// calibration ref / off. With clampNegative, values leaving linear for a logarithm count as
// 0 when negative (the floor, -300 or -150 dB) instead of giving NaN.
double ConvertLevel(double v, int from, int to, int law, double ref, double off,
                    bool clampNegative);

// Axis text of a unit: "", "% normalize", "dB", "sec", "msec", "Samples", "Hz", "degree",
// "rad", "cm", "dBSPL".
const char* UnitText(int unit);

}  // namespace rq
