// DecayAssessment: range, truncation, fit quality and window checks of a decay, and the
// noise-compensated decay curves (Lundeby's iteration, noise subtraction).
//
// Sections: squared signal and interval means; where the response stops; floor, range and
// tail; Lundeby; the curves; fits and flags; the energy set's flag; window figures; the
// channel kernel.
#include "analysis/DecayAssessment.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

#include "analysis/SafeScale.h"
#include "dsp/Parallel.h"

namespace rq {

namespace {

constexpr double kEps = 1e-15;  // as the reverberation kernel's levels: 10 log10(v + eps)

double Db(double ratio) { return 10.0 * std::log10(ratio); }

// ---- squared signal and interval means ----------------------------------------------------

// Mean of e over [a, b); 0 for an empty interval.
double MeanOf(const double* e, int a, int b) {
    if (b <= a) return 0.0;
    double s = 0.0;
    for (int i = a; i < b; ++i) s += e[i];
    return s / (b - a);
}

// Means of e over consecutive intervals of `len` samples (the last one may be shorter).
struct Intervals {
    int len = 1;
    std::vector<double> mean;  // per interval
    // Centre of interval k, in samples.
    double Centre(int k, int m) const {
        const int a = k * len, b = std::min(m, a + len);
        return 0.5 * (a + b - 1);
    }
};

Intervals MeansOver(const double* e, int m, int len) {
    Intervals iv;
    iv.len = std::max(len, 1);
    iv.mean.reserve(static_cast<size_t>(m / iv.len + 1));
    for (int a = 0; a < m; a += iv.len) iv.mean.push_back(MeanOf(e, a, std::min(m, a + iv.len)));
    return iv;
}

int PeakIndex(const std::vector<double>& v) {
    return static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin());
}

// ---- where the response stops -------------------------------------------------------------

// The number of samples before a cut: the first 1 ms block boundary after the peak from which
// every later block lies kCutDropDb or more under the louder of the two blocks before it
// (digital silence, or a floor far below the decay, follows). m when there is none. The
// returned end is the sample after the last one louder than that step.
int CutEnd(const double* e, int m, int fs) {
    const int len = std::max(4, static_cast<int>(std::lround(fs * 0.001)));
    const int blocks = m / len;
    if (blocks < 4) return m;
    std::vector<double> level(static_cast<size_t>(blocks));
    int peakSample = 0;
    for (int i = 1; i < m; ++i)
        if (e[i] > e[peakSample]) peakSample = i;
    for (int k = 0; k < blocks; ++k) level[k] = MeanOf(e, k * len, (k + 1) * len);
    // after[k]: the loudest block from k on (the samples past the last full block count).
    std::vector<double> after(static_cast<size_t>(blocks) + 1);
    after[blocks] = MeanOf(e, blocks * len, m);
    for (int k = blocks - 1; k >= 0; --k) after[k] = std::max(level[k], after[k + 1]);
    const double drop = std::pow(10.0, kCutDropDb / 10.0);
    // The two blocks before a candidate lie wholly after the peak's block: the fall from a
    // direct sound into its reverberation is no cut.
    for (int k = std::max(2, peakSample / len + 3); k < blocks; ++k) {
        const double before = std::max(level[k - 1], level[k - 2]);
        if (!(before > 0.0) || after[k] * drop > before) continue;
        const double threshold = after[k] * drop;
        int end = k * len;
        while (end > (k - 2) * len && !(e[end - 1] > threshold)) --end;
        return end;
    }
    return m;
}

// ---- floor, range and tail ----------------------------------------------------------------

struct Floor {
    double peak = 0.0;    // highest 10 ms mean square
    double noise = 0.0;   // mean square of the last tenth
    double fallDb = 0.0;  // fall of the last fifth (TailFall)
    double fallSe = 0.0;  // its standard error
};

// How far the last fifth of e falls from its start to its end, dB: a line through the levels
// of twenty equal blocks (fewer for a short signal), with the standard error of that fall
// from the line's residuals. A floor gives about 0; a response that ends inside its decay,
// the decay over that fifth. Blocks of digital silence after sound count as a fall of
// kMaxRangeDb.
void TailFall(const double* e, int m, Floor& f) {
    const int tail = m / 5;
    const int blocks = std::min(20, tail);
    if (blocks < 4) return;
    const int len = tail / blocks, start = m - blocks * len;
    double ks[20], ls[20];
    int n = 0;
    bool silentAfterSound = false, sound = false;
    for (int k = 0; k < blocks; ++k) {
        const double v = MeanOf(e, start + k * len, start + (k + 1) * len);
        if (!(v > 0.0)) {
            silentAfterSound = silentAfterSound || sound;
            continue;
        }
        sound = true;
        ks[n] = k;
        ls[n] = Db(v);
        ++n;
    }
    if (silentAfterSound && n < blocks) {
        f.fallDb = kMaxRangeDb;
        return;
    }
    if (n < 4) return;
    double km = 0, lm = 0;
    for (int i = 0; i < n; ++i) km += ks[i], lm += ls[i];
    km /= n, lm /= n;
    double sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) sxx += (ks[i] - km) * (ks[i] - km), sxy += (ks[i] - km) * (ls[i] - lm);
    if (!(sxx > 0.0)) return;
    const double slope = sxy / sxx;  // dB per block
    double rss = 0;
    for (int i = 0; i < n; ++i) {
        const double r = ls[i] - lm - slope * (ks[i] - km);
        rss += r * r;
    }
    f.fallDb = -slope * blocks;
    f.fallSe = std::sqrt(rss / (n - 2) / sxx) * blocks;
}

Floor TailFloor(const double* e, int m, int fs) {
    Floor f;
    const Intervals iv = MeansOver(e, m, static_cast<int>(std::lround(0.01 * fs)));
    for (double v : iv.mean) f.peak = std::max(f.peak, v);
    const int tail = std::max(m / 10, 1);
    f.noise = MeanOf(e, m - tail, m);
    TailFall(e, m, f);
    return f;
}

double RangeDb(double peak, double noise) {
    if (!(peak > 0.0)) return 0.0;
    if (!(noise > 0.0)) return kMaxRangeDb;
    return std::clamp(Db(peak / noise), 0.0, kMaxRangeDb);
}

// ---- Lundeby ------------------------------------------------------------------------------

// Least-squares line level = a + b * t (dB, t in samples) through the interval means k0 ..
// k1-1 in dB relative to `ref`. False with fewer than two usable points or no fall.
bool FitIntervals(const Intervals& iv, int k0, int k1, double ref, int m, double& a, double& b) {
    double st = 0, sl = 0, stt = 0, stl = 0;
    int n = 0;
    for (int k = std::max(k0, 0); k < std::min<int>(k1, static_cast<int>(iv.mean.size())); ++k) {
        if (!(iv.mean[k] > 0.0)) continue;
        const double t = iv.Centre(k, m), l = Db(iv.mean[k] / ref);
        st += t, sl += l, stt += t * t, stl += t * l;
        ++n;
    }
    if (n < 2) return false;
    const double den = n * stt - st * st;
    if (den == 0.0) return false;
    b = (n * stl - st * sl) / den;
    a = (sl - b * st) / n;
    return b < 0.0;
}

// First interval at or after k0 whose level (dB re ref) lies below `level`; size when none.
int FirstBelow(const Intervals& iv, int k0, double ref, double level) {
    const int count = static_cast<int>(iv.mean.size());
    for (int k = std::max(k0, 0); k < count; ++k)
        if (!(iv.mean[k] > 0.0) || Db(iv.mean[k] / ref) < level) return k;
    return count;
}

struct LundebyEstimate {
    double noise = 0.0;       // mean square of the floor
    int crossing = 0;         // samples: where the late decay line meets the floor
    double slope = 0.0;       // dB per sample of the late decay line (0: none found)
    double firstSlope = 0.0;  // dB per sample of the first line, peak to 10 dB above the floor
    double tail = 0.0;        // energy the decay would carry after the crossing (sum of squares)
};

LundebyEstimate Lundeby(const double* e, int m, int fs, const Floor& initial) {
    LundebyEstimate est;
    est.noise = initial.noise;
    est.crossing = m;
    if (!(initial.noise > 0.0) || !(initial.peak > 0.0) || m < 4) return est;

    // 1 - 4: 10 ms means; a first line from the peak down to 10 dB above the floor, and
    // where it meets the floor.
    const Intervals coarse = MeansOver(e, m, static_cast<int>(std::lround(0.01 * fs)));
    const double ref = initial.peak;
    const int peakK = PeakIndex(coarse.mean);
    double noiseDb = Db(initial.noise / ref);
    double a = 0, b = 0;
    int end = FirstBelow(coarse, peakK, ref, noiseDb + 10.0);
    if (!FitIntervals(coarse, peakK, end, ref, m, a, b)) return est;
    est.firstSlope = b;
    double crossing = (noiseDb - a) / b;

    // 5: intervals that give five points per 10 dB of that decay.
    const int len = std::max(1, static_cast<int>(std::lround(-10.0 / b / 5.0)));
    const Intervals fine = MeansOver(e, m, len);
    const int finePeak = PeakIndex(fine.mean);
    double noise = initial.noise;
    for (int iteration = 0; iteration < 5; ++iteration) {
        // 7: the floor from the point where the line lies 10 dB under it, but at least the
        // last tenth of the response.
        const double from = crossing + (-10.0 / b);
        const int start = std::clamp(static_cast<int>(from), 0, m - std::max(m / 10, 1));
        const double n = MeanOf(e, start, m);
        if (!(n > 0.0)) break;
        noise = n;
        noiseDb = Db(noise / ref);
        // 8: the late decay, from 5 dB above the floor over 20 dB upward (never above the peak).
        const double low = noiseDb + 5.0, high = std::min(low + 20.0, 0.0);
        const int k0 = FirstBelow(fine, finePeak, ref, high);
        const int k1 = FirstBelow(fine, k0, ref, low);
        double a2 = 0, b2 = 0;
        if (!FitIntervals(fine, k0, k1, ref, m, a2, b2)) break;
        a = a2, b = b2;
        // 9, 10: the new crossing; done once it moves less than an interval.
        const double next = (noiseDb - a) / b;
        const bool converged = std::fabs(next - crossing) < len;
        crossing = next;
        if (converged) break;
    }
    est.noise = noise;
    est.crossing = std::clamp(static_cast<int>(std::lround(crossing)), 1, m);
    est.slope = b;
    // The decay line's energy per sample at the crossing, summed to infinity: the
    // compensation term (per sample the line falls by a factor exp(-k)).
    const double k = -b * std::log(10.0) / 10.0;
    const double atCrossing = ref * std::pow(10.0, (a + b * est.crossing) / 10.0);
    est.tail = k > 0.0 ? atCrossing / k : 0.0;
    if (!std::isfinite(est.tail)) est.tail = 0.0;
    return est;
}

// ---- the curves ---------------------------------------------------------------------------

// Normalised decay curve into lin: backward sums of e (minus `minus` per sample) over
// [i, length) plus `tail`, over the value at 0. Returns the curve's length: `length`, or where
// a curve with something taken out first reaches zero. Plain (minus = tail = 0): the
// reverberation kernel's arithmetic.
int DecayCurve(const double* e, int length, double minus, double tail, std::vector<double>& lin) {
    lin.resize(static_cast<size_t>(std::max(length, 0)));
    double acc = 0.0;
    for (int i = length - 1; i >= 0; --i) {
        acc += minus != 0.0 ? e[i] - minus : e[i];
        lin[i] = tail != 0.0 ? acc + tail : acc;
    }
    if (length <= 0) return 0;
    const double total = lin[0];
    if (!(total > 0.0)) return 0;
    const double inv = 1.0 / total;
    if (minus == 0.0 && tail == 0.0) {
        for (int i = 0; i < length; ++i) lin[i] *= inv;
        return length;
    }
    for (int i = 0; i < length; ++i) {
        lin[i] *= inv;
        if (minus != 0.0 && !(lin[i] > 0.0)) return i;  // the compensated curve has run out
    }
    return length;
}

// ---- fits and flags -----------------------------------------------------------------------

double Correlation(const double* db, int start, int end) {
    const int k = end - start;
    if (k < 2) return 0.0;
    double mx = 0, my = 0;
    for (int i = start; i < end; ++i) mx += i, my += db[i];
    mx /= k, my /= k;
    double sxx = 0, syy = 0, sxy = 0;
    for (int i = start; i < end; ++i) {
        const double dx = i - mx, dy = db[i] - my;
        sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
    }
    return sxx > 0.0 && syy > 0.0 ? sxy / std::sqrt(sxx * syy) : 0.0;
}

// A time's needs: range for its lower level plus 10 dB (ISO 3382-1), and a plateau at least
// `clear` dB under that level.
struct Need {
    double range, plateau;
};
constexpr Need kEdtNeed{kEdtRangeDb, kEdtPlateauDb}, kT20Need{kT20RangeDb, kT20PlateauDb},
    kT30Need{kT30RangeDb, kT30PlateauDb};

DecayFit Fit(std::span<const double> db, int m, bool reached, int start, int end, int fs,
             const DecayQuality& q, Need need) {
    DecayFit f;
    f.reached = reached;
    double slope = 0, intercept = 0;
    if (reached && FitDecayLine(db, end, start, m, slope, intercept, fs) == 0 && slope != 0.0) {
        f.seconds = -60.0 / slope;
        f.r = Correlation(db.data(), start, end);
        f.xi = 1000.0 * (1.0 - f.r * f.r);
        f.failure = kFitDone;
    } else {
        f.failure = reached ? kFitTooFewPoints : kFitNeverFell;
    }
    if (f.failure != kFitDone)
        f.flag = kDecayNotReached;
    else if (q.rangeDb < need.range || q.plateauDb < need.plateau)
        f.flag = q.tailDecaying ? kDecayTruncated : kDecayLowRange;
    else if (f.xi > kPoorFitXi)
        f.flag = kDecayPoorFit;
    else
        f.flag = kDecayOk;
    return f;
}

// ---- the energy set's flag ----------------------------------------------------------------

// The energy sums C50, C80 and Ts are made of, over a squared signal.
struct Sums {
    double e = 0, e50 = 0, e80 = 0, m1 = 0;  // total, first 50 / 80 ms, sum of i * e[i]
};

Sums SumsOf(const double* e, int m, const TimeLimits& lim) {
    Sums s;
    const int n50 = std::clamp(lim.s50, 0, m), n80 = std::clamp(lim.s80, 0, m);
    for (int i = 0; i < m; ++i) {
        s.e += e[i];
        s.m1 += static_cast<double>(i) * e[i];
        if (i < n50) s.e50 += e[i];
        if (i < n80) s.e80 += e[i];
    }
    return s;
}

// C50 and C80 in dB and Ts in samples; false when a part is not positive.
bool Figures(const Sums& s, double& c50, double& c80, double& ts) {
    if (!(s.e50 > 0.0) || !(s.e80 > 0.0) || !(s.e - s.e50 > 0.0) || !(s.e - s.e80 > 0.0) ||
        !(s.e > 0.0))
        return false;
    c50 = Db(s.e50 / (s.e - s.e50));
    c80 = Db(s.e80 / (s.e - s.e80));
    ts = s.m1 / s.e;
    return true;
}

// Whether going from sums a to sums b moves C50 or C80 by more than kWindowShiftDb or Ts by
// more than kWindowShiftTs (either side unmeasurable counts as moved).
bool Moves(const Sums& a, const Sums& b) {
    double c50a = 0, c80a = 0, tsa = 0, c50b = 0, c80b = 0, tsb = 0;
    const bool ga = Figures(a, c50a, c80a, tsa), gb = Figures(b, c50b, c80b, tsb);
    if (!ga || !gb) return ga != gb;
    return std::fabs(c50a - c50b) > kWindowShiftDb || std::fabs(c80a - c80b) > kWindowShiftDb ||
           std::fabs(tsa - tsb) > kWindowShiftTs * std::max(tsa, tsb);
}

// The energy kernel sums a decay that ends at `end`; the decay line carried on past it (level
// `level` there, falling by `rate` dB a sample) adds the tail it lacks.
Sums WithMissingTail(Sums s, int end, double level, double rate, const TimeLimits& lim) {
    const double k = -rate * std::log(10.0) / 10.0;  // per sample
    if (!(k > 0.0) || !(level > 0.0)) return s;
    // Energy of the line over [from, to) (to < 0: to infinity) and its first moment.
    auto energy = [&](double from, double to) {
        const double head = std::exp(-k * (from - end));
        const double rest = to < 0 ? 0.0 : std::exp(-k * (to - end));
        return level * (head - rest) / k;
    };
    s.e += energy(end, -1);
    s.m1 += level * (end / k + 1.0 / (k * k));
    if (lim.s50 > end) s.e50 += energy(end, lim.s50);
    if (lim.s80 > end) s.e80 += energy(end, lim.s80);
    return s;
}

// The same sums with a floor of mean square `noise` under the first `end` samples taken out,
// and what follows a cut (no decay of the room) too.
Sums WithoutFloor(Sums s, const double* e, int m, int end, double noise, const TimeLimits& lim) {
    const double n50 = std::min(lim.s50, end), n80 = std::min(lim.s80, end);
    const double ne = end;
    s.e -= noise * ne;
    s.e50 -= noise * std::max(n50, 0.0);
    s.e80 -= noise * std::max(n80, 0.0);
    s.m1 -= noise * ne * (ne - 1.0) * 0.5;
    for (int i = end; i < m; ++i) {
        s.e -= e[i];
        s.m1 -= static_cast<double>(i) * e[i];
        if (i < lim.s50) s.e50 -= e[i];
        if (i < lim.s80) s.e80 -= e[i];
    }
    return s;
}

// ---- one signal ---------------------------------------------------------------------------

// Work buffers of one assessment, reused across the bands one thread takes.
struct AssessWork {
    std::vector<double> e, lin, db;
};

DecayQuality Assess(std::span<const double> x, int fs, int method, AssessWork& w) {
    DecayQuality q;
    const int m = static_cast<int>(x.size());
    q.end = m;
    q.computed = m > 0;
    const TimeLimits lim = TimeLimitsFor(fs);
    if (fs > 0 && m > 0) q.energy = EnergyValuesFrom(SumEnergies(x, lim, fs));
    const double s = SafeScale(x);
    w.e.resize(static_cast<size_t>(m));
    double* e = w.e.data();
    double total = 0.0;
    for (int i = 0; i < m; ++i) {
        const double v = s != 1.0 ? x[i] * s : x[i];
        e[i] = v * v;
        total += e[i];
    }
    if (!(total > 0.0) || fs <= 0) {
        q.silent = !(total > 0.0);
        for (DecayFit* f : {&q.edt, &q.t20, &q.t30}) f->failure = q.silent ? kFitSilent : kFitNeverFell;
        return q;
    }

    // The response proper: up to a cut, if there is one.
    q.end = CutEnd(e, m, fs);
    q.cut = q.end < m;
    const int live = q.end;
    const Floor floor = TailFloor(e, live, fs);
    const LundebyEstimate est = Lundeby(e, live, fs, floor);
    // Still decaying at the end: the last fifth falls clearly (more than kTailFallDb and three
    // standard errors), at a rate of at least half the decay's (a drifting floor falls more
    // slowly than that).
    const double tailSamples = static_cast<double>(live / 5);
    q.tailDecaying = floor.fallDb > kTailFallDb && floor.fallDb > 3.0 * floor.fallSe &&
                     (est.firstSlope == 0.0 ||
                      floor.fallDb / tailSamples > -0.5 * est.firstSlope);
    q.rangeDb = RangeDb(floor.peak, method == kDecayLundeby ? est.noise : floor.noise);
    // The floor's mean square under the decay: Lundeby's estimate, from the longer stretch
    // past the decay, where there is one.
    const double floorNoise = est.slope != 0.0 ? est.noise : floor.noise;

    std::vector<double>& lin = w.lin;
    int length = 0;
    if (method == kDecayLundeby) {
        length = DecayCurve(e, est.crossing, est.noise, est.tail, lin);
    } else if (method == kDecaySubtract) {
        length = DecayCurve(e, live, floor.noise, 0.0, lin);
    } else {
        length = DecayCurve(e, m, 0.0, 0.0, lin);
    }
    q.curveLength = length;
    // The plateau the curve bends into: the plain curve integrates the floor and whatever
    // follows a cut along with the decay; the subtracted curve keeps what its floor estimate
    // (the last tenth) misses of the floor's mean square over its longer stretch (a floor that
    // drifts). Lundeby's curve takes that longer estimate out.
    double left = 0.0;
    if (method == kDecayPlain) {
        for (int i = live; i < m; ++i) left += e[i];
        left += floorNoise * live;
    } else if (method == kDecaySubtract) {
        left = std::fabs(floorNoise - floor.noise) * live;
    }
    q.plateauDb = left > 0.0 ? std::min(-Db(left / total), kMaxRangeDb) : kMaxRangeDb;
    q.usableDb = std::min(q.rangeDb, q.plateauDb);

    // The reverberation kernel's search and conditions for each time (its fits need end <
    // length).
    w.db.resize(static_cast<size_t>(std::max(length, 1)));
    DecaySearch c;
    SearchDecayCurve(std::span<const double>(lin.data(), static_cast<size_t>(length)), fs,
                     w.db.data(), &c);
    const std::span<const double> db(w.db.data(), static_cast<size_t>(c.levels));
    const bool from5 = c.i5 >= 1 && c.i5 < length;
    q.edt = Fit(db, length, c.i10 >= 1, 0, c.i10, fs, q, kEdtNeed);
    q.t20 = Fit(db, length, from5 && c.i25 >= 1, c.i5, c.i25, fs, q, kT20Need);
    q.t30 = Fit(db, length, from5 && c.i35 >= 1, c.i5, c.i35, fs, q, kT30Need);

    // The energy set: what the missing tail or the floor would change.
    const Sums sums = SumsOf(e, m, lim);
    if (q.tailDecaying) {
        if (Moves(sums, WithMissingTail(sums, live, floor.noise, est.firstSlope, lim)))
            q.energyFlag = kDecayTruncated;
    } else if (Moves(sums, WithoutFloor(sums, e, m, live, floorNoise, lim))) {
        q.energyFlag = kDecayLowRange;
    }
    return q;
}

// ---- window figures -----------------------------------------------------------------------

// What a window start changes: the energy sums and EDT of a signal.
struct WindowFigures {
    Sums sums;
    double edt = 0.0;
};

WindowFigures FiguresOf(std::span<const double> x, int fs, std::vector<double>& lin) {
    WindowFigures f;
    const int m = static_cast<int>(x.size());
    const TimeLimits lim = TimeLimitsFor(fs);
    lin.resize(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) lin[i] = x[i] * x[i];
    f.sums = SumsOf(lin.data(), m, lim);
    if (m < 2) return f;
    // EDT: the curve from 0 to its first level under -10 dB.
    NormalisedBackwardIntegral(x, lin.data());
    int i10 = -1;
    for (int i = 1; i < m; ++i) {
        const double d = 10.0 * std::log10(lin[i] + kEps);
        lin[i] = d;
        if (d < -10.0) {
            i10 = i;
            break;
        }
    }
    lin[0] = 10.0 * std::log10(lin[0] + kEps);
    double slope = 0, intercept = 0;
    if (i10 >= 1 && FitDecayLine(lin, i10, 0, m, slope, intercept, fs) == 0 && slope != 0.0)
        f.edt = -60.0 / slope;
    return f;
}

bool WindowMoves(const WindowFigures& a, const WindowFigures& b) {
    if (Moves(a.sums, b.sums)) return true;
    if (a.edt > 0.0 && b.edt > 0.0)
        return std::fabs(a.edt - b.edt) > kWindowShiftEdt * std::max(a.edt, b.edt);
    return (a.edt > 0.0) != (b.edt > 0.0);
}

// ---- the channel kernel -------------------------------------------------------------------

void Release(std::vector<DecayQuality>& v) {
    v.clear();
    v.shrink_to_fit();
}

// The plug-in's reverberation times of a signal (ComputeReverberation's arithmetic).
DecayTimes PlainTimes(std::span<const double> x, int fs, AssessWork& w) {
    const int m = static_cast<int>(x.size());
    w.lin.resize(static_cast<size_t>(m));
    w.db.resize(static_cast<size_t>(std::max(m, 1)));
    NormalisedBackwardIntegral(x, w.lin.data());
    return SearchDecayCurve(w.lin, fs, w.db.data());
}

void PutEnergy(RoomParams& p, int b, const EnergyValues& v) {
    p.d50Band[b] = v.d50, p.d80Band[b] = v.d80, p.c50Band[b] = v.c50, p.c80Band[b] = v.c80;
    p.l50Band[b] = v.l50, p.l80Band[b] = v.l80, p.tsBand[b] = v.ts;
    p.st1Band[b] = v.st1, p.st2Band[b] = v.st2;
}

void PutEnergy(RoomParams& p, const EnergyValues& v) {
    p.d50 = v.d50, p.d80 = v.d80, p.c50 = v.c50, p.c80 = v.c80, p.l50 = v.l50, p.l80 = v.l80;
    p.ts = v.ts, p.st1 = v.st1, p.st2 = v.st2;
}

std::vector<double>* BandArrays(RoomParams& p, int i) {
    std::vector<double>* all[12] = {&p.edtBand, &p.t20Band, &p.t30Band, &p.c50Band,
                                    &p.c80Band, &p.d50Band, &p.d80Band, &p.l50Band,
                                    &p.l80Band, &p.tsBand,  &p.st1Band, &p.st2Band};
    return all[i];
}

// Work buffers of one band.
struct BandWork {
    std::vector<double> y;  // the filtered channel
    AssessWork assess;
    std::vector<double> figures;
};

}  // namespace

const char* DecayMethodName(int method) {
    switch (method) {
        case kDecayLundeby: return "lundeby";
        case kDecaySubtract: return "subtract";
        default: return "plain";
    }
}

const char* DecayFlagName(int flag) {
    switch (flag) {
        case kDecayOk: return "ok";
        case kDecayLowRange: return "low-range";
        case kDecayTruncated: return "truncated";
        case kDecayPoorFit: return "poor-fit";
        default: return "not-reached";
    }
}

const char* OnsetRuleName(int rule) { return rule == kOnsetIso ? "iso" : "plugin"; }

const char* OnsetFlagName(int flag) {
    switch (flag) {
        case kOnsetEarly: return "early-onset";
        case kOnsetBandDelay: return "band-delay";
        default: return "ok";
    }
}

int IsoOnset(std::span<const double> x) {
    double peak = 0.0;
    for (double v : x) peak = std::max(peak, std::fabs(v));
    if (!(peak > 0.0)) return static_cast<int>(x.size());
    // |x| against a tenth of the peak: the squares' -20 dB without squaring (no overflow).
    const double gate = 0.1 * peak;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) >= gate) return static_cast<int>(i);
    return static_cast<int>(x.size());
}

double GroupDelaySamples(const dsp::Iir4Taps& taps, double frequencyNorm) {
    // tau = Re(sum k b_k z^-k / sum b_k z^-k) - the same for a, at z = exp(j w).
    const double w = 2.0 * 3.14159265358979323846 * frequencyNorm;
    std::complex<double> b0, b1, a0, a1;
    for (int k = 0; k < 5; ++k) {
        const std::complex<double> z = std::polar(1.0, -w * k);
        b0 += taps.b[k] * z, b1 += static_cast<double>(k) * taps.b[k] * z;
        a0 += taps.a[k] * z, a1 += static_cast<double>(k) * taps.a[k] * z;
    }
    if (std::abs(b0) == 0.0 || std::abs(a0) == 0.0) return 0.0;
    return (b1 / b0).real() - (a1 / a0).real();
}

DecayQuality AssessDecay(std::span<const double> x, int fs, int method) {
    AssessWork w;
    return Assess(x, fs, method, w);
}

int ComputeDecayReport(const ChannelRange& ch, const BandBank& bank, int method,
                       DecayReport& out, Progress* progress) {
    TrustSettings s;
    s.method = method;
    return ComputeDecayReport(ch, bank, s, out, progress);
}

int ComputeDecayReport(const ChannelRange& ch, const BandBank& bank, const TrustSettings& set,
                       DecayReport& out, Progress* progress, RoomParams* plugIn,
                       int* plugInStatus) {
    // As the room-acoustic kernels: samples whose squares would not fit are analysed scaled,
    // and the energies L50, L80 go back to the samples' units.
    if (const double s = SafeScale(ch.samples); s != 1.0) {
        const std::vector<double> scaled = ScaledCopy(ch.samples, s);
        ChannelRange sc = ch;
        sc.samples = scaled;
        const int status = ComputeDecayReport(sc, bank, set, out, progress, plugIn, plugInStatus);
        const double back = 1.0 / s;
        auto restore = [&](double& v) { v = v * back * back; };
        restore(out.broadband.energy.l50);
        restore(out.broadband.energy.l80);
        for (DecayQuality& q : out.bands) {
            restore(q.energy.l50);
            restore(q.energy.l80);
        }
        if (plugIn) {
            restore(plugIn->l50);
            restore(plugIn->l80);
            for (double& v : plugIn->l50Band) restore(v);
            for (double& v : plugIn->l80Band) restore(v);
        }
        out.scaled = true;
        return status;
    }
    const int bands = std::clamp(bank.bandCount, 0, static_cast<int>(bank.bandFilters.size()));
    const int fs = ch.sampleRate;
    out = DecayReport{};
    out.method = set.method;
    out.settings = set;
    out.valid = true;
    out.bands.assign(static_cast<size_t>(bands), DecayQuality{});
    out.bandDelay.assign(static_cast<size_t>(bands), 4);
    for (int b = 0; b < bands && fs > 0 && b < static_cast<int>(bank.bandCentres.size()); ++b) {
        const double d = GroupDelaySamples(bank.bandFilters[b], bank.bandCentres[b] / fs);
        out.bandDelay[b] = std::isfinite(d) ? static_cast<int>(std::lround(std::clamp(d, 0.0, 1e8)))
                                            : 4;
    }
    if (plugIn) {
        *plugIn = RoomParams{};
        for (int i = 0; i < 12; ++i) BandArrays(*plugIn, i)->assign(static_cast<size_t>(bands), 0.0);
        plugIn->energyParamsValid = plugIn->reverbValid = true;
    }

    const int size = static_cast<int>(ch.samples.size());
    const int selEnd = std::min(ch.selEnd, size - 1);
    const int selStart = std::max(ch.selStart, 0);
    const int arrival = std::max({ch.arrivalIndex, selStart, 0});
    const int n = selEnd - arrival;  // the plug-in's range
    out.isoOnset = selEnd >= selStart
                       ? selStart + IsoOnset(ch.samples.subspan(
                                        static_cast<size_t>(selStart),
                                        static_cast<size_t>(selEnd - selStart + 1)))
                       : selStart;
    const int isoStart = std::max(out.isoOnset, selStart);
    const int t0 = set.onset == kOnsetIso ? isoStart : arrival;
    const int count = selEnd - t0;
    // Onset checks with the plug-in's windows: the ISO onset inside the range and elsewhere.
    const bool checkOnset = set.onset == kOnsetPlugin && isoStart != arrival && isoStart < selEnd;
    if (plugInStatus)
        *plugInStatus = n >= 1 && n - 4 >= 1 ? kStatusDone : kStatusNothing;

    auto span = [&](const double* base, int from, int len) {
        return std::span<const double>(base + from, static_cast<size_t>(std::max(len, 0)));
    };
    const double* x = ch.samples.data();
    {
        AssessWork w;
        if (plugIn && n >= 1) {
            const std::span<const double> r = span(x, arrival, n);
            PutEnergy(*plugIn, EnergyValuesFrom(SumEnergies(r, TimeLimitsFor(fs), fs)));
            const DecayTimes t = PlainTimes(r, fs, w);
            plugIn->edt = t.edt, plugIn->t20 = t.t20, plugIn->t30 = t.t30;
        }
        if (count >= 1) {
            out.broadband = Assess(span(x, t0, count), fs, set.method, w);
            out.broadband.start = t0;
            if (checkOnset && n >= 1) {
                std::vector<double> buf;
                const WindowFigures a = FiguresOf(span(x, arrival, n), fs, buf);
                const WindowFigures b = FiguresOf(span(x, isoStart, selEnd - isoStart), fs, buf);
                if (WindowMoves(a, b)) out.broadband.onsetFlag = kOnsetEarly;
            }
        }
    }
    if (count < 1 && n < 1) return kStatusNothing;
    if (count - 4 < 1 && n - 4 < 1) return kStatusNothing;

    // Causal filters: the samples up to the end of the range are all a band needs.
    const int filtered = selEnd;
    dsp::WorkPool<BandWork> pool;
    auto work = [&](int b) {
        std::unique_ptr<BandWork> w = pool.Take();
        w->y.resize(static_cast<size_t>(filtered));
        FilterBandRange(bank.bandFilters[b], x, w->y.data(), filtered);
        const double* y = w->y.data();
        const int delay = out.bandDelay[b];
        const int shift = set.compensateBandDelay ? delay : 4;
        const int from = t0 + shift, len = count - shift;
        DecayQuality q;
        if (len >= 1) {
            q = Assess(span(y, from, len), fs, set.method, w->assess);
            q.start = from;
            // Would another window start move this row's numbers? The ISO onset (with the
            // plug-in's), then the band's group delay (without compensation).
            const bool early = checkOnset && isoStart + shift < selEnd;
            const bool delayed = !set.compensateBandDelay && delay != shift && t0 + delay < selEnd;
            if (early || delayed) {
                const WindowFigures mine = FiguresOf(span(y, from, len), fs, w->figures);
                auto movesAt = [&](int other) {
                    return WindowMoves(mine,
                                       FiguresOf(span(y, other, selEnd - other), fs, w->figures));
                };
                if (early && movesAt(isoStart + shift))
                    q.onsetFlag = kOnsetEarly;
                else if (delayed && movesAt(t0 + delay))
                    q.onsetFlag = kOnsetBandDelay;
            }
        }
        if (plugIn && n - 4 >= 1) {
            const std::span<const double> r = span(y, arrival + 4, n - 4);
            if (from == arrival + 4 && len == n - 4 && q.computed) {
                PutEnergy(*plugIn, b, q.energy);
            } else {
                PutEnergy(*plugIn, b, EnergyValuesFrom(SumEnergies(r, TimeLimitsFor(fs), fs)));
            }
            DecayTimes t;
            if (from == arrival + 4 && len == n - 4 && q.computed && set.method == kDecayPlain)
                t = {q.edt.seconds, q.t20.seconds, q.t30.seconds};
            else
                t = PlainTimes(r, fs, w->assess);
            plugIn->edtBand[b] = t.edt, plugIn->t20Band[b] = t.t20, plugIn->t30Band[b] = t.t30;
        }
        out.bands[b] = q;
        pool.Give(std::move(w));
    };
    // About 30 ns a sample: the filter, the decay curves and the assessment.
    if (!dsp::ParallelFor(
            bands, work, [&](int) { return progress == nullptr || progress->Step(); },
            30.0 * filtered)) {
        Release(out.bands);
        out.broadband = DecayQuality{};
        out.valid = false;
        if (plugIn) {
            *plugIn = RoomParams{};
            if (plugInStatus) *plugInStatus = kStatusCancelled;
        }
        return kStatusCancelled;
    }
    return count - 4 >= 1 ? kStatusDone : kStatusNothing;
}

}  // namespace rq
