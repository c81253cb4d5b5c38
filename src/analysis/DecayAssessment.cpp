// DecayAssessment: range, truncation and fit quality of a decay, and the noise-compensated
// decay curves (Lundeby's iteration, noise subtraction).
//
// Sections: squared signal and interval means; floor and range; Lundeby; the curves; fits
// and flags; the channel kernel.
#include "analysis/DecayAssessment.h"

#include <algorithm>
#include <cmath>

#include "analysis/SafeScale.h"
#include "dsp/Iir.h"

namespace rq {

namespace {

constexpr double kEps = 1e-15;  // as the reverberation kernel's levels: 10 log10(v + eps)

double Db(double ratio) { return 10.0 * std::log10(ratio); }

// ---- squared signal and interval means ----------------------------------------------------

// Mean of e over [a, b); 0 for an empty interval.
double MeanOf(const std::vector<double>& e, int a, int b) {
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

Intervals MeansOver(const std::vector<double>& e, int len) {
    Intervals iv;
    iv.len = std::max(len, 1);
    const int m = static_cast<int>(e.size());
    for (int a = 0; a < m; a += iv.len) iv.mean.push_back(MeanOf(e, a, std::min(m, a + iv.len)));
    return iv;
}

// ---- floor and range ---------------------------------------------------------------------

struct Floor {
    double peak = 0.0;        // highest 10 ms mean square
    double noise = 0.0;       // mean square of the floor
    double tailFallDb = 0.0;  // TailFallDb of the signal
};

// How far the last fifth of e falls from its start to its end, dB: a line through the levels
// of twenty equal blocks (fewer for a short signal). A floor gives about 0; a response that
// ends inside its decay, the decay over that fifth. Blocks of digital silence after sound
// count as a fall of kMaxRangeDb.
double TailFallDb(const std::vector<double>& e) {
    const int m = static_cast<int>(e.size());
    const int tail = m / 5;
    const int blocks = std::min(20, tail);
    if (blocks < 4) return 0.0;
    const int len = tail / blocks, start = m - blocks * len;
    double st = 0, sl = 0, stt = 0, stl = 0;
    int n = 0;
    bool silentAfterSound = false, sound = false;
    for (int k = 0; k < blocks; ++k) {
        const double v = MeanOf(e, start + k * len, start + (k + 1) * len);
        if (!(v > 0.0)) {
            silentAfterSound = silentAfterSound || sound;
            continue;
        }
        sound = true;
        const double l = Db(v);
        st += k, sl += l, stt += static_cast<double>(k) * k, stl += k * l;
        ++n;
    }
    if (silentAfterSound && n < blocks) return kMaxRangeDb;
    const double den = n * stt - st * st;
    if (n < 4 || den == 0.0) return 0.0;
    const double slope = (n * stl - st * sl) / den;  // dB per block
    return -slope * blocks;
}

Floor TailFloor(const std::vector<double>& e, int fs) {
    Floor f;
    const int m = static_cast<int>(e.size());
    const Intervals iv = MeansOver(e, static_cast<int>(std::lround(0.01 * fs)));
    for (double v : iv.mean) f.peak = std::max(f.peak, v);
    const int tail = std::max(m / 10, 1);
    const int start = m - tail;
    f.noise = MeanOf(e, start, m);
    f.tailFallDb = TailFallDb(e);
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
    double noise = 0.0;  // mean square of the floor
    int crossing = 0;    // samples: where the late decay line meets the floor
    double slope = 0.0;  // dB per sample of the late decay line (0: none found)
    double tail = 0.0;   // energy the decay would carry after the crossing (sum of squares)
};

LundebyEstimate Lundeby(const std::vector<double>& e, int fs, const Floor& initial) {
    const int m = static_cast<int>(e.size());
    LundebyEstimate est;
    est.noise = initial.noise;
    est.crossing = m;
    if (!(initial.noise > 0.0) || !(initial.peak > 0.0) || m < 4) return est;

    // 1 - 4: 10 ms means; a first line from the peak down to 10 dB above the floor, and
    // where it meets the floor.
    const Intervals coarse = MeansOver(e, static_cast<int>(std::lround(0.01 * fs)));
    const double ref = initial.peak;
    const int peakK = static_cast<int>(std::max_element(coarse.mean.begin(), coarse.mean.end()) -
                                       coarse.mean.begin());
    double noiseDb = Db(initial.noise / ref);
    double a = 0, b = 0;
    int end = FirstBelow(coarse, peakK, ref, noiseDb + 10.0);
    if (!FitIntervals(coarse, peakK, end, ref, m, a, b)) return est;
    double crossing = (noiseDb - a) / b;

    // 5: intervals that give five points per 10 dB of that decay.
    const int len = std::max(1, static_cast<int>(std::lround(-10.0 / b / 5.0)));
    const Intervals fine = MeansOver(e, len);
    const int finePeak =
        static_cast<int>(std::max_element(fine.mean.begin(), fine.mean.end()) - fine.mean.begin());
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

// Decay curve in dB of length curveLength: backward sums of e (minus `minus` per sample)
// over [i, curveLength) plus `tail`, relative to the value at 0. A curve that reaches zero
// ends there. Plain: minus = tail = 0, the reverberation kernel's arithmetic.
std::vector<double> DecayCurveDb(const std::vector<double>& e, int curveLength, double minus,
                                 double tail) {
    const int m = std::clamp(curveLength, 0, static_cast<int>(e.size()));
    std::vector<double> lin(static_cast<size_t>(m));
    double acc = 0.0;
    for (int i = m - 1; i >= 0; --i) {
        acc += minus != 0.0 ? e[i] - minus : e[i];
        lin[i] = acc;
    }
    std::vector<double> db;
    if (m == 0) return db;
    const double total = lin[0] + tail;
    if (!(total > 0.0)) return db;
    const double inv = 1.0 / total;
    db.reserve(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        const double v = (tail != 0.0 ? lin[i] + tail : lin[i]) * inv;
        if (minus != 0.0 && !(v > 0.0)) break;  // the subtracted curve has run out
        db.push_back(10.0 * std::log10(v + kEps));
    }
    return db;
}

// ---- fits and flags -----------------------------------------------------------------------

struct Crossings {
    int i5 = -1, i10 = -1, i25 = -1, i35 = -1;
};

Crossings FindCrossings(const std::vector<double>& db) {
    Crossings c;
    const int m = static_cast<int>(db.size());
    for (int i = 1; i < m; ++i) {
        const double d = db[i];
        if (c.i5 < 0 && d < -5.0) c.i5 = i;
        if (c.i10 < 0 && d < -10.0) c.i10 = i;
        if (c.i25 < 0 && d < -25.0) c.i25 = i;
        if (d < -35.0) {
            c.i35 = i;
            break;
        }
    }
    return c;
}

double Correlation(const std::vector<double>& db, int start, int end) {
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

DecayFit Fit(const std::vector<double>& db, bool allowed, int start, int end, int fs,
             double rangeDb, double need, bool tailDecaying) {
    DecayFit f;
    const int m = static_cast<int>(db.size());
    double slope = 0, intercept = 0;
    if (allowed && FitDecayLine(db, end, start, m, slope, intercept, fs) == 0 && slope != 0.0) {
        f.seconds = -60.0 / slope;
        f.reached = true;
        f.r = Correlation(db, start, end);
    }
    if (!f.reached)
        f.flag = kDecayNotReached;
    else if (rangeDb < need)
        f.flag = tailDecaying ? kDecayTruncated : kDecayLowRange;
    else
        f.flag = kDecayOk;
    return f;
}

void Release(std::vector<DecayQuality>& v) {
    v.clear();
    v.shrink_to_fit();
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
        default: return "not-reached";
    }
}

DecayQuality AssessDecay(std::span<const double> x, int fs, int method) {
    DecayQuality q;
    const int m = static_cast<int>(x.size());
    const double s = SafeScale(x);
    std::vector<double> e(static_cast<size_t>(m));
    double total = 0.0;
    for (int i = 0; i < m; ++i) {
        const double v = s != 1.0 ? x[i] * s : x[i];
        e[i] = v * v;
        total += e[i];
    }
    if (!(total > 0.0) || fs <= 0) {
        q.silent = !(total > 0.0);
        return q;
    }

    const Floor floor = TailFloor(e, fs);
    std::vector<double> db;
    const LundebyEstimate est = Lundeby(e, fs, floor);
    // Still decaying at the end: the last fifth falls by more than kTailFallDb, and at a rate
    // of at least half the decay's (a slow wobble of the floor falls more slowly than that).
    const double tailSamples = static_cast<double>(m / 5);
    q.tailDecaying = floor.tailFallDb > kTailFallDb &&
                     (est.slope == 0.0 || floor.tailFallDb / tailSamples > -0.5 * est.slope);
    if (method == kDecayLundeby) {
        q.rangeDb = RangeDb(floor.peak, est.noise);
        db = DecayCurveDb(e, est.crossing, 0.0, est.tail);
    } else if (method == kDecaySubtract) {
        q.rangeDb = RangeDb(floor.peak, floor.noise);
        db = DecayCurveDb(e, m, floor.noise, 0.0);
    } else {
        q.rangeDb = RangeDb(floor.peak, floor.noise);
        db = DecayCurveDb(e, m, 0.0, 0.0);
    }
    q.curveLength = static_cast<int>(db.size());
    // The plain curve integrates the floor too: its share of the curve's start is a plateau
    // the curve bends into. A level 5 dB above it is lifted by 1.2 dB, which is as much bend
    // as a fit may take (the times then stay within a few per cent).
    q.usableDb = q.rangeDb;
    if (method == kDecayPlain) {
        const double share = floor.noise * m / total;
        if (share > 0.0) q.usableDb = std::min(q.rangeDb, -Db(share) + kPlateauMarginDb);
    }

    // The reverberation kernel's conditions for each time (its fits need end < length).
    const Crossings c = FindCrossings(db);
    const int n = q.curveLength;
    const bool from5 = c.i5 >= 1 && c.i5 < n;
    q.edt = Fit(db, c.i10 >= 1, 0, c.i10, fs, q.usableDb, kEdtRangeDb, q.tailDecaying);
    q.t20 = Fit(db, from5 && c.i25 >= 1, c.i5, c.i25, fs, q.usableDb, kT20RangeDb, q.tailDecaying);
    q.t30 = Fit(db, from5 && c.i35 >= 1, c.i5, c.i35, fs, q.usableDb, kT30RangeDb, q.tailDecaying);
    return q;
}

int ComputeDecayReport(const ChannelRange& ch, const BandBank& bank, int method, DecayReport& out,
                       Progress* progress) {
    if (const double s = SafeScale(ch.samples); s != 1.0) {
        const std::vector<double> scaled = ScaledCopy(ch.samples, s);
        ChannelRange sc = ch;
        sc.samples = scaled;
        return ComputeDecayReport(sc, bank, method, out, progress);
    }
    const int bands = std::clamp(bank.bandCount, 0, static_cast<int>(bank.bandFilters.size()));
    out = DecayReport{};
    out.method = method;
    out.valid = true;
    out.bands.assign(static_cast<size_t>(bands), DecayQuality{});

    const int size = static_cast<int>(ch.samples.size());
    const int start = std::max({ch.arrivalIndex, ch.selStart, 0});
    const int count = std::min(ch.selEnd, size - 1) - start;
    if (count <= 0) return kStatusNothing;
    const int fs = ch.sampleRate;
    out.broadband = AssessDecay(ch.samples.subspan(start, count), fs, method);

    const int m = count - 4;
    if (m < 1) return kStatusNothing;
    const int filtered = start + count;
    std::vector<double> work(static_cast<size_t>(filtered));
    for (int b = 0; b < bands; ++b) {
        dsp::Iir4State state;
        dsp::Filter(bank.bandFilters[b], state, ch.samples.data(), work.data(), filtered);
        out.bands[b] = AssessDecay(
            std::span<const double>(work.data() + start + 4, static_cast<size_t>(m)), fs, method);
        if (progress && !progress->Step()) {
            Release(out.bands);
            out.broadband = DecayQuality{};
            out.valid = false;
            return kStatusCancelled;
        }
    }
    return kStatusDone;
}

}  // namespace rq
