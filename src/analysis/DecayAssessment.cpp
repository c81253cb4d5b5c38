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
#include <optional>

#include "analysis/SafeScale.h"
#include "dsp/Parallel.h"

namespace rq {

namespace {

double Db(double ratio) { return 10.0 * std::log10(ratio); }

// A work buffer that keeps its memory between uses and leaves new memory as it comes (every
// value is written before it is read): resizing a vector would clear it first.
class Buffer {
public:
    double* Get(size_t n) {
        if (n > size_) {
            data_ = std::make_unique_for_overwrite<double[]>(n);
            size_ = n;
        }
        return data_.get();
    }
    double* data() const { return data_.get(); }

private:
    std::unique_ptr<double[]> data_;
    size_t size_ = 0;
};

// ---- squared signal and interval means ----------------------------------------------------

// The squared signal e of m samples, seen through its normalised backward integral (the plain
// decay curve): lin[i] = (sum of e[j], j >= i) / total, lin[m] = 0. Every sum over an interval
// is a difference of two values, exact where the signal is quiet (the tail), where sums of
// the samples themselves would lose the floor against the decay's total.
struct Squares {
    const double* lin = nullptr;  // m + 1 values
    int m = 0;
    double total = 0.0;     // sum of e
    double curveSum = 0.0;  // sum of lin[j], j >= 1: the first moment of e over the total
    double Sum(int a, int b) const { return b > a ? (lin[a] - lin[b]) * total : 0.0; }
    double Mean(int a, int b) const { return b > a ? Sum(a, b) / (b - a) : 0.0; }
};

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

Intervals MeansOver(const Squares& e, int m, int len) {
    Intervals iv;
    iv.len = std::max(len, 1);
    iv.mean.reserve(static_cast<size_t>(m / iv.len + 1));
    for (int a = 0; a < m; a += iv.len) iv.mean.push_back(e.Mean(a, std::min(m, a + iv.len)));
    return iv;
}

int PeakIndex(const std::vector<double>& v) {
    return static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin());
}

// ---- where the response stops -------------------------------------------------------------

// The number of samples before a cut: the first 1 ms block boundary after the peak from which
// every later block lies kCutDropDb or more under the louder of the two blocks before it
// (digital silence, or a floor far below the decay, follows). m when there is none. The
// returned end is the sample after the last one (squares in `sq`) louder than that step.
template <class Square>
int CutEnd(const Squares& e, int peakSample, int fs, double ringDown, Square sq) {
    const int m = e.m;
    const int len = std::max(4, static_cast<int>(std::lround(fs * 0.001)));
    const int blocks = m / len;
    if (blocks < 4) return m;
    std::vector<double> level(static_cast<size_t>(blocks));
    for (int k = 0; k < blocks; ++k) level[k] = e.Mean(k * len, (k + 1) * len);
    // after[k]: the loudest block from k on (the samples past the last full block count).
    std::vector<double> after(static_cast<size_t>(blocks) + 1);
    after[blocks] = e.Mean(blocks * len, m);
    for (int k = blocks - 1; k >= 0; --k) after[k] = std::max(level[k], after[k + 1]);
    const double drop = std::pow(10.0, kCutDropDb / 10.0);
    // A band filter rings on past a cut: the step may take that long (blocks) to complete.
    const int gap = static_cast<int>(std::ceil(ringDown / len));
    // The two blocks before a candidate lie wholly after the peak's block: the fall from a
    // direct sound into its reverberation is no cut.
    for (int k = std::max(2, peakSample / len + 3); k < blocks; ++k) {
        const double before = std::max(level[k - 1], level[k - 2]);
        const double rest = after[std::min(k + gap, blocks)];
        if (!(before > 0.0) || rest * drop > before) continue;
        const double threshold = rest * drop;
        int end = k * len;
        while (end > (k - 2) * len && !(sq(end - 1) > threshold)) --end;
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
    int tail = 0;         // samples the fall was measured over
};

// How far the last `tail` of the first m samples falls from its start to its end, dB: a line
// through the levels of twenty equal blocks (fewer for a short signal), with the standard
// error of that fall from the line's residuals. A floor gives about 0; a response that ends
// inside its decay, the decay over that stretch. Blocks of digital silence after sound count
// as a fall of kMaxRangeDb.
void TailFall(const Squares& e, int m, int tail, Floor& f) {
    f.fallDb = f.fallSe = 0.0;
    f.tail = tail;
    const int blocks = std::min(20, tail);
    if (blocks < 4) return;
    const int len = tail / blocks, start = m - blocks * len;
    double ks[20], ls[20];
    int n = 0;
    bool silentAfterSound = false, sound = false;
    for (int k = 0; k < blocks; ++k) {
        const double v = e.Mean(start + k * len, start + (k + 1) * len);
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
    for (int i = 0; i < n; ++i)
        sxx += (ks[i] - km) * (ks[i] - km), sxy += (ks[i] - km) * (ls[i] - lm);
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

// The floor of the first m samples, and the 10 ms means it was judged from (coarse).
Floor TailFloor(const Squares& e, int m, int fs, Intervals& coarse) {
    Floor f;
    coarse = MeansOver(e, m, static_cast<int>(std::lround(0.01 * fs)));
    for (double v : coarse.mean) f.peak = std::max(f.peak, v);
    const int tail = std::max(m / 10, 1);
    f.noise = e.Mean(m - tail, m);
    TailFall(e, m, m / 5, f);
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
    const double below = ref * std::pow(10.0, level / 10.0);  // the level as a mean square
    for (int k = std::max(k0, 0); k < count; ++k)
        if (!(iv.mean[k] > 0.0) || iv.mean[k] < below) return k;
    return count;
}

struct LundebyEstimate {
    double noise = 0.0;       // mean square of the floor
    int crossing = 0;         // samples: where the late decay line meets the floor
    double slope = 0.0;       // dB per sample of the late decay line (0: none found)
    double firstSlope = 0.0;  // dB per sample of the first line, peak to 10 dB above the floor
    double tail = 0.0;        // energy the decay would carry after the crossing (sum of squares)
};

// Over the first m samples; `coarse` holds their 10 ms means.
LundebyEstimate Lundeby(const Squares& e, int m, const Intervals& coarse, const Floor& initial) {
    LundebyEstimate est;
    est.noise = initial.noise;
    est.crossing = m;
    if (!(initial.noise > 0.0) || !(initial.peak > 0.0) || m < 4) return est;

    // 1 - 4: 10 ms means; a first line from the peak down to 10 dB above the floor, and
    // where it meets the floor.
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
        const double n = e.Mean(start, m);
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

// A compensated decay curve into lin: the sums of e - minus over [i, length) plus `tail`,
// over the value at 0. Returns its length: `length`, or where it first reaches zero.
int CompensatedCurve(const Squares& e, int length, double minus, double tail, Buffer& buffer) {
    double* lin = buffer.Get(static_cast<size_t>(std::max(length, 1)));
    if (length <= 0) return 0;
    const double total = e.Sum(0, length) - minus * length + tail;
    if (!(total > 0.0)) return 0;
    const double inv = 1.0 / total;
    for (int i = 0; i < length; ++i) {
        lin[i] = (e.Sum(i, length) - minus * (length - i) + tail) * inv;
        if (!(lin[i] > 0.0)) return i;  // the compensated curve has run out
    }
    return length;
}

// ---- fits and flags -----------------------------------------------------------------------

// Correlation coefficient of db[i] against i over [start, end), in one pass: the moments of
// the indices are known, the levels are taken from their first value (they span tens of dB,
// so nothing cancels).
double Correlation(const double* db, int start, int end) {
    const int k = end - start;
    if (k < 2) return 0.0;
    const double y0 = db[start];
    double sy = 0, syy = 0, sjy = 0;
    for (int j = 0; j < k; ++j) {
        const double y = db[start + j] - y0;
        sy += y, syy += y * y, sjy += j * y;
    }
    const double n = k;
    const double sxx = n * (n * n - 1.0) / 12.0;    // sum of (j - mean j)^2
    const double sxy = sjy - 0.5 * (n - 1.0) * sy;  // sum of (j - mean j) y
    const double vyy = syy - sy * sy / n;
    return sxx > 0.0 && vyy > 0.0 ? sxy / std::sqrt(sxx * vyy) : 0.0;
}

// A time's needs: range for its lower level plus 10 dB (ISO 3382-1), and a plateau at least
// `clear` dB under that level.
struct Need {
    double range, plateau;
};
constexpr Need kEdtNeed{kEdtRangeDb, kEdtPlateauDb}, kT20Need{kT20RangeDb, kT20PlateauDb},
    kT30Need{kT30RangeDb, kT30PlateauDb};

// `known`: the same line as the decay search fitted it (the same levels, range and length),
// so it is not fitted twice.
DecayFit Fit(std::span<const double> db, int m, bool reached, int start, int end, int fs,
             const DecayQuality& q, Need need, double own, const LineFit& known) {
    DecayFit f;
    f.reached = reached;
    double slope = known.slope, intercept = 0;
    const auto line = [&] {
        return known.tried ? known.status : FitDecayLine(db, end, start, m, slope, intercept, fs);
    };
    if (reached && line() == 0 && slope != 0.0) {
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
    else if (own > 0.0 && f.seconds < kFilterLimit * own)
        f.flag = kDecayFilterLimited;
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
    // Energy of the line over [from, to) (to < 0: to infinity).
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

// Sum of i * e[i] over [a, m), from the curve: a * S(a) + sum of S(j), j > a, the latter
// from the sum over the whole curve (e.curveSum) less the part up to a.
double MomentFrom(const Squares& e, int a) {
    double head = 0.0;
    for (int j = 1; j <= a && j < e.m; ++j) head += e.lin[j];
    return (a * e.lin[a] + (e.curveSum - head)) * e.total;
}

// The sums of e starting `delta` samples in (the windows from there).
Sums SumsFrom(const Squares& e, int delta, const TimeLimits& lim) {
    Sums s;
    const int m = e.m;
    s.e = e.Sum(delta, m);
    s.e50 = e.Sum(delta, std::min(m, delta + std::max(lim.s50, 0)));
    s.e80 = e.Sum(delta, std::min(m, delta + std::max(lim.s80, 0)));
    s.m1 = MomentFrom(e, delta) - delta * s.e;
    return s;
}

// The same sums with a floor of mean square `noise` under the first `end` samples taken out,
// and what follows a cut (no decay of the room) too.
Sums WithoutFloor(Sums s, const Squares& e, int end, double noise, const TimeLimits& lim) {
    const double n50 = std::min(lim.s50, end), n80 = std::min(lim.s80, end);
    const double ne = end;
    s.e -= noise * ne;
    s.e50 -= noise * std::max(n50, 0.0);
    s.e80 -= noise * std::max(n80, 0.0);
    s.m1 -= noise * ne * (ne - 1.0) * 0.5;
    if (end < e.m) {
        s.e -= e.Sum(end, e.m);
        s.m1 -= MomentFrom(e, end);
        if (lim.s50 > end) s.e50 -= e.Sum(end, std::min(lim.s50, e.m));
        if (lim.s80 > end) s.e80 -= e.Sum(end, std::min(lim.s80, e.m));
    }
    return s;
}

// ---- one signal ---------------------------------------------------------------------------

// What a window start changes: the energy sums and EDT of a signal.
struct WindowFigures {
    Sums sums;
    double edt = 0.0;  // 0: none
};

// Work buffers of one assessment, reused across the bands one thread takes, and what the
// channel kernel reads further: the plain curve with its levels.
struct AssessWork {
    Buffer plain;  // normalised backward integral, m + 1 values (the last 0)
    Buffer db;     // levels of the plain curve, `levels` of them
    Buffer lin;    // a compensated curve
    Buffer cdb;    // its levels
    Squares squares;
    DecaySearch search;  // of the plain curve (levels 0: not searched yet)
    DecayTimes plainTimes;
    std::optional<WindowFigures> atStart;  // FiguresAt(0), once asked for
    int m = 0;
    int fs = 0;
};

// The plain curve's levels, crossings and times, searched once.
void SearchPlain(AssessWork& w) {
    if (w.search.levels > 0 || w.m == 0) return;
    w.plainTimes =
        SearchDecayCurve(std::span<const double>(w.plain.data(), static_cast<size_t>(w.m)), w.fs,
                         w.db.Get(static_cast<size_t>(w.m)), &w.search);
}

// What a band filter does to any response: its own decay (EDT, T20, T30 of its impulse
// response, seconds), how long it rings on for 20 dB once its input stops (samples), and how far
// its squared impulse response spreads around its group delay (samples).
struct FilterOwn {
    DecayTimes times;
    double ringDown = 0.0;
    int spread = 0;
};

// x: the analysed signal; s its scale (1, or a power of two that keeps its squares finite);
// own: the band filter it went through (none for the broadband range).
DecayQuality Assess(std::span<const double> x, double s, int fs, int method, AssessWork& w,
                    const FilterOwn* own = nullptr) {
    DecayQuality q;
    const int m = static_cast<int>(x.size());
    q.end = m;
    q.computed = m > 0;
    w.m = m;
    w.fs = fs;
    w.search = DecaySearch{};
    w.atStart.reset();
    const TimeLimits lim = TimeLimitsFor(fs);
    if (fs > 0 && m > 0) q.energy = EnergyValuesFrom(SumEnergies(x, lim, fs));

    // The plain curve: the reverberation kernel's backward integral, bit for bit.
    const auto square = [&](int i) {
        const double v = s != 1.0 ? x[i] * s : x[i];
        return v * v;
    };
    double* lin = w.plain.Get(static_cast<size_t>(m) + 1);
    double acc = 0.0;
    int peakSample = 0;
    double peakSquare = 0.0;
    lin[m] = 0.0;
    for (int i = m - 1; i >= 0; --i) {
        const double e = square(i);
        acc += e;
        lin[i] = acc;
        if (e >= peakSquare) peakSquare = e, peakSample = i;
    }
    const double total = acc;
    if (!(total > 0.0) || fs <= 0) {
        q.silent = !(total > 0.0);
        for (DecayFit* f : {&q.edt, &q.t20, &q.t30})
            f->failure = q.silent ? kFitSilent : kFitNeverFell;
        w.m = 0;
        return q;
    }
    const double inv = 1.0 / total;
    double curveSum = 0.0;
    lin[0] *= inv;
    for (int i = 1; i < m; ++i) {
        lin[i] *= inv;
        curveSum += lin[i];
    }
    w.squares = Squares{lin, m, total, curveSum};
    const Squares& e = w.squares;

    // The response proper: up to a cut, if there is one.
    q.end = CutEnd(e, peakSample, fs, own ? own->ringDown : 0.0, square);
    q.cut = q.end < m;
    const int live = q.end;
    Intervals coarse;
    const Floor floor = TailFloor(e, live, fs, coarse);
    const LundebyEstimate est = Lundeby(e, live, coarse, floor);
    // The decay's own rate, dB a sample: Lundeby's first line, or where the whole response is
    // decay (too short to leave a floor 10 dB under its start) a line through all its 10 ms
    // means from the peak on.
    double rate = est.firstSlope;
    if (rate == 0.0) {
        double a = 0.0;
        const int peakK = PeakIndex(coarse.mean);
        if (!FitIntervals(coarse, peakK, static_cast<int>(coarse.mean.size()), floor.peak, live, a,
                          rate))
            rate = 0.0;
    }
    // Still decaying at the end: the last fifth falls clearly (more than kTailFallDb and three
    // standard errors), at a rate of at least half the decay's (a drifting floor falls more
    // slowly than that). Where the last fifth is too short to tell half the decay's fall from
    // its scatter (a short file), the last half is judged, and failing that all of it from the
    // peak on.
    Floor tail = floor;
    auto inconclusive = [&] { return rate < 0.0 && 3.0 * tail.fallSe > 0.5 * -rate * tail.tail; };
    if (inconclusive()) TailFall(e, live, live / 2, tail);
    if (inconclusive()) TailFall(e, live, live - peakSample, tail);
    q.tailDecaying = tail.fallDb > kTailFallDb && tail.fallDb > 3.0 * tail.fallSe &&
                     (rate == 0.0 || tail.fallDb / std::max(tail.tail, 1) > -0.5 * rate);
    q.rangeDb = RangeDb(floor.peak, method == kDecayLundeby ? est.noise : floor.noise);
    // The floor's mean square under the decay: Lundeby's estimate, from the longer stretch
    // past the decay, where there is one.
    const double floorNoise = est.slope != 0.0 ? est.noise : floor.noise;

    // The plateau the curve bends into: the plain curve integrates the floor and whatever
    // follows a cut along with the decay; the subtracted curve keeps what its floor estimate
    // (the last tenth) misses of the floor's mean square over its longer stretch (a floor that
    // drifts). Lundeby's curve takes that longer estimate out.
    // A response that ends mid-decay has no floor under it: its "floor" is decay, which bends
    // the curve down at its end, not up, and the range alone says how deep a fit may go.
    double left = 0.0;
    if (method == kDecayPlain)
        left = e.Sum(live, m) + (q.tailDecaying ? 0.0 : floorNoise * live);
    else if (method == kDecaySubtract && !q.tailDecaying)
        left = std::fabs(floorNoise - floor.noise) * live;
    q.plateauDb = left > 0.0 ? std::min(-Db(left / total), kMaxRangeDb) : kMaxRangeDb;
    q.usableDb = std::min(q.rangeDb, q.plateauDb);

    // The method's curve, its levels and crossings (the reverberation kernel's search), and
    // the kernel's conditions for each time (its fits need end < length).
    int length = m;
    std::span<const double> db;
    DecaySearch c;
    if (method == kDecayPlain) {
        SearchPlain(w);
        c = w.search;
        db = std::span<const double>(w.db.data(), static_cast<size_t>(c.levels));
    } else {
        length = method == kDecayLundeby
                     ? CompensatedCurve(e, est.crossing, est.noise, est.tail, w.lin)
                     : CompensatedCurve(e, live, floor.noise, 0.0, w.lin);
        SearchDecayCurve(std::span<const double>(w.lin.data(), static_cast<size_t>(length)), fs,
                         w.cdb.Get(static_cast<size_t>(std::max(length, 1))), &c);
        db = std::span<const double>(w.cdb.data(), static_cast<size_t>(c.levels));
    }
    q.curveLength = length;
    const bool from5 = c.i5 >= 1 && c.i5 < length;
    const DecayTimes mine = own ? own->times : DecayTimes{};
    q.edt = Fit(db, length, c.i10 >= 1, 0, c.i10, fs, q, kEdtNeed, mine.edt, c.edt);
    q.t20 = Fit(db, length, from5 && c.i25 >= 1, c.i5, c.i25, fs, q, kT20Need, mine.t20, c.t20);
    q.t30 = Fit(db, length, from5 && c.i35 >= 1, c.i5, c.i35, fs, q, kT30Need, mine.t30, c.t30);

    // The energy set: what the missing tail or the floor would change.
    const Sums sums = SumsFrom(e, 0, lim);
    if (q.tailDecaying) {
        if (Moves(sums, WithMissingTail(sums, live, floor.noise, rate, lim)))
            q.energyFlag = kDecayTruncated;
    } else if (Moves(sums, WithoutFloor(sums, e, live, floorNoise, lim))) {
        q.energyFlag = kDecayLowRange;
    }
    return q;
}

// ---- window figures -----------------------------------------------------------------------

// The figures of the assessed signal from `delta` samples in (0 <= delta < m), from its plain
// curve: the sums are differences of it, EDT a fit to its levels from there to 10 dB under.
WindowFigures FiguresAt(AssessWork& w, int delta) {
    WindowFigures f;
    if (w.m == 0 || delta < 0 || delta >= w.m) return f;
    if (delta == 0 && w.atStart) return *w.atStart;
    f.sums = SumsFrom(w.squares, delta, TimeLimitsFor(w.fs));
    SearchPlain(w);
    if (delta == 0) {
        f.edt = w.plainTimes.edt;  // the plain curve's own EDT
        w.atStart = f;
        return f;
    }
    const int levels = w.search.levels;
    if (delta >= levels) return f;
    const double* db = w.db.data();
    const double below = db[delta] - 10.0;
    int i10 = -1;
    for (int i = delta + 1; i < levels; ++i)
        if (db[i] < below) {
            i10 = i;
            break;
        }
    double slope = 0, intercept = 0;
    if (i10 > delta &&
        FitDecayLine(std::span<const double>(db, static_cast<size_t>(levels)), i10, delta, w.m,
                     slope, intercept, w.fs) == 0 &&
        slope != 0.0)
        f.edt = -60.0 / slope;
    return f;
}

bool WindowMoves(const WindowFigures& a, const WindowFigures& b) {
    if (Moves(a.sums, b.sums)) return true;
    if (a.edt > 0.0 && b.edt > 0.0)
        return std::fabs(a.edt - b.edt) > kWindowShiftEdt * std::max(a.edt, b.edt);
    return (a.edt > 0.0) != (b.edt > 0.0);
}

// Would starting at `other` instead of at `mine` (both samples of `base`, the assessed signal
// starting at mine) move the row's figures? A later start reads the assessed signal's own
// curve; an earlier one is assessed (plain) for itself.
bool StartMoves(std::span<const double> base, int mine, int other, int end, int fs, AssessWork& w,
                AssessWork& spare, const FilterOwn* own) {
    if (other == mine) return false;
    if (other > mine) return WindowMoves(FiguresAt(w, 0), FiguresAt(w, other - mine));
    Assess(base.subspan(static_cast<size_t>(other), static_cast<size_t>(end - other)), 1.0, fs,
           kDecayPlain, spare, own);
    return WindowMoves(FiguresAt(w, 0), FiguresAt(spare, mine - other));
}

// ---- the channel kernel -------------------------------------------------------------------

// The plug-in's reverberation times of a signal (ComputeReverberation's arithmetic).
DecayTimes PlainTimes(std::span<const double> x, int fs, AssessWork& w) {
    const int m = static_cast<int>(x.size());
    double* lin = w.plain.Get(static_cast<size_t>(m) + 1);
    NormalisedBackwardIntegral(x, lin);
    return SearchDecayCurve(std::span<const double>(lin, static_cast<size_t>(m)), fs,
                            w.db.Get(static_cast<size_t>(std::max(m, 1))));
}

// A band filter's own response: its impulse response from a zero delay line, long enough to
// fall far under its start, read as the band kernels read a band (four samples in).
FilterOwn OwnResponse(const dsp::Iir4Taps& taps, int delay, int fs, AssessWork& w) {
    FilterOwn own;
    const int n = std::clamp(16 * std::max(delay, 4), 256, 1 << 20);
    std::vector<double> h(static_cast<size_t>(n), 0.0);
    h[0] = 1.0;
    FilterBandRange(taps, h.data(), h.data(), n);
    double e = 0.0, v = 0.0;
    for (int i = 0; i < n; ++i) {
        const double p = h[i] * h[i];
        e += p;
        v += (i - delay) * static_cast<double>(i - delay) * p;
    }
    own.spread = e > 0.0 ? static_cast<int>(std::lround(std::sqrt(v / e))) : 0;
    own.times = PlainTimes(std::span<const double>(h).subspan(4), fs, w);
    own.ringDown = own.times.t20 > 0.0 ? own.times.t20 / 3.0 * fs : 0.0;  // 20 of its 60 dB
    return own;
}

void Release(std::vector<DecayQuality>& v) {
    v.clear();
    v.shrink_to_fit();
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

// Work buffers of one signal's pass (a band or the broadband range).
struct SignalWork {
    AssessWork assess, spare;
};

// Everything one signal gives: the assessment at the chosen start, its window checks, and the
// plug-in's sets at the plug-in's start when asked for.
struct SignalJob {
    std::span<const double> base;  // the whole signal (channel or filtered band)
    int end = 0;                   // samples read: base[.. end)
    int chosen = 0;                // start of the assessment
    int plugIn = 0;                // the plug-in's start (-1: not wanted)
    int earlyAt = -1;              // the ISO onset's start to check against (-1: none)
    int delayedAt = -1;            // the group delay's start to check against (-1: none)
};

struct SignalResult {
    DecayQuality q;
    EnergyValues plugInEnergy{};
    DecayTimes plugInTimes;
};

SignalResult RunSignal(const SignalJob& job, int fs, int method, SignalWork& w,
                       const FilterOwn* own = nullptr) {
    SignalResult r;
    const auto part = [&](int from) {
        return job.base.subspan(static_cast<size_t>(from), static_cast<size_t>(job.end - from));
    };
    if (job.end - job.chosen >= 1) {
        r.q = Assess(part(job.chosen), 1.0, fs, method, w.assess, own);
        r.q.start = job.chosen;
        if (job.earlyAt >= 0 &&
            StartMoves(job.base, job.chosen, job.earlyAt, job.end, fs, w.assess, w.spare, own))
            r.q.onsetFlag = kOnsetEarly;
        else if (job.delayedAt >= 0 && StartMoves(job.base, job.chosen, job.delayedAt, job.end, fs,
                                                  w.assess, w.spare, own))
            r.q.onsetFlag = kOnsetBandDelay;
    }
    if (job.plugIn >= 0 && job.end - job.plugIn >= 1) {
        if (job.plugIn == job.chosen && r.q.computed) {
            r.plugInEnergy = r.q.energy;
            SearchPlain(w.assess);
            r.plugInTimes = w.assess.plainTimes;
        } else {
            const std::span<const double> p = part(job.plugIn);
            r.plugInEnergy = EnergyValuesFrom(SumEnergies(p, TimeLimitsFor(fs), fs));
            r.plugInTimes = PlainTimes(p, fs, w.spare);
        }
    }
    return r;
}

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
        case kDecayFilterLimited: return "filter-limited";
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
    return Assess(x, SafeScale(x), fs, method, w);
}

int ComputeDecayReport(const ChannelRange& ch, const BandBank& bank, int method, DecayReport& out,
                       Progress* progress) {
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
        out.bandDelay[b] =
            std::isfinite(d) ? static_cast<int>(std::lround(std::clamp(d, 0.0, 1e8))) : 4;
    }
    if (plugIn) {
        *plugIn = RoomParams{};
        for (int i = 0; i < 12; ++i)
            BandArrays(*plugIn, i)->assign(static_cast<size_t>(bands), 0.0);
        plugIn->energyParamsValid = plugIn->reverbValid = true;
    }

    const int size = static_cast<int>(ch.samples.size());
    const int selEnd = std::min(ch.selEnd, size - 1);
    const int selStart = std::max(ch.selStart, 0);
    const int arrival = std::max({ch.arrivalIndex, selStart, 0});
    const int n = selEnd - arrival;  // the plug-in's range
    out.isoOnset =
        selEnd >= selStart
            ? selStart + IsoOnset(ch.samples.subspan(static_cast<size_t>(selStart),
                                                     static_cast<size_t>(selEnd - selStart + 1)))
            : selStart;
    const int isoStart = std::max(out.isoOnset, selStart);
    const int t0 = set.onset == kOnsetIso ? isoStart : arrival;
    const int count = selEnd - t0;
    // Onset checks with the plug-in's windows: the ISO onset inside the range and elsewhere.
    const bool checkOnset = set.onset == kOnsetPlugin && isoStart != arrival && isoStart < selEnd;
    if (plugInStatus) *plugInStatus = n >= 1 && n - 4 >= 1 ? kStatusDone : kStatusNothing;

    const bool bandsToo = !(count < 1 && n < 1) && !(count - 4 < 1 && n - 4 < 1);
    // Causal filters: the samples up to the end of the range are all a band needs.
    const int filtered = selEnd;
    dsp::WorkPool<SignalWork> pool;
    BandSignals signals(bank, bandsToo ? bands : 0, ch.samples.data(), filtered);
    // Item 0 is the broadband range, the others the bands in the order the signals are
    // handed out in; each writes only its own entries.
    auto work = [&](int item) {
        std::unique_ptr<SignalWork> w = pool.Take();
        SignalJob job;
        if (item == 0) {
            job.base = ch.samples;
            job.end = std::max(selEnd, 0);
            job.chosen = count >= 1 ? t0 : job.end;
            job.plugIn = plugIn && n >= 1 ? arrival : -1;
            job.earlyAt = checkOnset ? isoStart : -1;
            SignalResult r = RunSignal(job, fs, set.method, *w);
            out.broadband = r.q;
            if (job.plugIn >= 0) {
                PutEnergy(*plugIn, r.plugInEnergy);
                plugIn->edt = r.plugInTimes.edt, plugIn->t20 = r.plugInTimes.t20;
                plugIn->t30 = r.plugInTimes.t30;
            }
            pool.Give(std::move(w));
            return;
        }
        const int b = signals.Order()[static_cast<size_t>(item - 1)];
        const int delay = out.bandDelay[b];
        const FilterOwn own = OwnResponse(bank.bandFilters[b], delay, fs, w->spare);
        const int shift = set.compensateBandDelay ? delay : 4;
        job.base = std::span<const double>(signals.Get(b), static_cast<size_t>(filtered));
        job.end = filtered;
        job.chosen = count - shift >= 1 ? t0 + shift : filtered;
        job.plugIn = plugIn && n - 4 >= 1 ? arrival + 4 : -1;
        // Would another window start move this row's numbers? The ISO onset (with the
        // plug-in's), then the band's group delay (without compensation), or with it the
        // spread of the filter's energy around that delay: its response smears the start.
        if (checkOnset && isoStart + shift < filtered) job.earlyAt = isoStart + shift;
        const int other = set.compensateBandDelay ? t0 + delay + own.spread : t0 + delay;
        if (other != t0 + shift && other < filtered) job.delayedAt = other;
        SignalResult r = RunSignal(job, fs, set.method, *w, &own);
        signals.Drop(b);
        out.bands[b] = r.q;
        if (job.plugIn >= 0) {
            PutEnergy(*plugIn, b, r.plugInEnergy);
            plugIn->edtBand[b] = r.plugInTimes.edt, plugIn->t20Band[b] = r.plugInTimes.t20;
            plugIn->t30Band[b] = r.plugInTimes.t30;
        }
        pool.Give(std::move(w));
    };
    // One step a band. About 25 ns a sample: the filter, the decay curves and the assessment.
    if (!dsp::ParallelFor(
            bandsToo ? bands + 1 : 1, work,
            [&](int item) { return item == 0 || progress == nullptr || progress->Step(); },
            25.0 * std::max(filtered, 1))) {
        Release(out.bands);
        out.broadband = DecayQuality{};
        out.valid = false;
        if (plugIn) {
            *plugIn = RoomParams{};
            if (plugInStatus) *plugInStatus = kStatusCancelled;
        }
        return kStatusCancelled;
    }
    if (!bandsToo) return kStatusNothing;
    return count - 4 >= 1 ? kStatusDone : kStatusNothing;
}

}  // namespace rq
