// ViewUnits: the unit conversions of the 2D views and what each view's axes may be shown in.
//
// Unit codes (UnitCode in plugin/PlugInState.h): 0 linear, 1 "% normalize", 2 "dB",
// 3 "sec", 4 "msec", 5 "Samples", 6 "Hz", 7 "Degree", 8 "Radians", 9 "cm", 10 "dBSPL".
// Distances use the speed of sound 343.7 m/s (34370 cm/s).
// Logarithms add kUnitEps so that a zero gives -300 dB (20 log10) or -150 dB (10 log10)
// instead of minus infinity; the way back subtracts it again.
// Pure functions: no state, no allocation, thread safe.
#pragma once

namespace rq {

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

// The binaural bit (256) names a view only in the Other group (96): Time, FFT and Phase
// are the same views whichever family the Mono/Binaural list selects.
constexpr bool IsBinauralView(int viewCode) {
    return (viewCode & 256) != 0 && (viewCode & 96) == 96;
}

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

// How a view's y axis converts.
enum class YFamily { None, Normalize, Level, Angle, Time };
struct ViewAxes {
    bool xTime = false;           // x among sec / msec / Samples / cm
    bool xMsecOnly = false;       // x only between sec and msec (cepstrum)
    bool xDistanceLabel = false;  // x label becomes "Distance" for cm
    YFamily y = YFamily::None;
    int dbLaw = 20;                // 10 for energy curves and energy ratios
    bool referenceLevels = false;  // curves carry a broadband referenceLevel (band views)
};
ViewAxes AxesOfView(int viewCode, int phaseView);
// Whether `from` -> `to` is a conversion the view's x / y axis knows.
bool XConvertible(const ViewAxes& a, int from, int to);
bool YConvertible(const ViewAxes& a, int from, int to);

}  // namespace rq
