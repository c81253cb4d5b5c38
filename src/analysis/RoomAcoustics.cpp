// RoomAcoustics: energy set and reverberation set of one channel.
//
// Sections: range and limits; energy sums; decay fit and search; the two kernels.
#include "analysis/RoomAcoustics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/Parallel.h"
#include "dsp/Simd.h"

#include "analysis/SafeScale.h"

namespace rq {

namespace {

constexpr double kEps = 1e-15;  // guards divisions and the logarithm of a silent tail

// ---- range and limits -------------------------------------------------------------------

// X and n of a channel; n <= 0 when nothing is analysable. selEnd is held inside the
// channel so that no read can run past its samples.
struct Range {
    int start = 0;  // X
    int count = 0;  // n
};

Range AnalysisRange(const ChannelRange& ch) {
    Range r;
    const int size = static_cast<int>(ch.samples.size());
    const int selEnd = std::min(ch.selEnd, size - 1);
    r.start = std::max({ch.arrivalIndex, ch.selStart, 0});
    r.count = selEnd - r.start;
    return r;
}

int LimitSamples(double fs, double seconds) {
    return static_cast<int>(std::floor(fs * seconds + 0.5));
}

void Release(std::vector<double>& v) {
    v.clear();
    v.shrink_to_fit();
}

void Zeroed(std::vector<double>& v, int count) { v.assign(static_cast<size_t>(count), 0.0); }

// ---- decay search -----------------------------------------------------------------------

struct DecayIndices {
    int i5 = -1, i10 = -1, i25 = -1, i35 = -1;
};

// Scans i = 1 .. m-1 for the first levels below -5, -10, -25 and -35 dB and stops at the
// last. dbAt(i) yields the level of sample i; step() false aborts (returns false).
template <class DbAt, class StepFn>
bool SearchDecay(int m, DbAt dbAt, StepFn step, DecayIndices& idx) {
    for (int i = 1; i < m; ++i) {
        const double d = dbAt(i);
        if (idx.i5 < 0 && d < -5.0) idx.i5 = i;
        if (idx.i10 < 0 && d < -10.0) idx.i10 = i;
        if (idx.i25 < 0 && d < -25.0) idx.i25 = i;
        const bool last = d < -35.0;
        if (last) idx.i35 = i;
        if (!step()) return false;
        if (last) break;
    }
    return true;
}

double TimeFromFit(std::span<const double> db, int start, int end, int m, int fs, LineFit* fit) {
    double slope = 0, intercept = 0;
    const int status = FitDecayLine(db, end, start, m, slope, intercept, fs);
    if (fit) *fit = LineFit{status, true, slope};
    if (status != 0 || slope == 0.0) return 0.0;
    return -60.0 / slope;  // seconds for 60 dB at the fitted rate
}

DecayTimes TimesFrom(std::span<const double> db, int m, const DecayIndices& idx, int fs,
                     DecaySearch* fits = nullptr) {
    DecayTimes t;
    if (idx.i10 >= 1) t.edt = TimeFromFit(db, 0, idx.i10, m, fs, fits ? &fits->edt : nullptr);
    if (idx.i5 >= 1 && idx.i5 < m) {
        if (idx.i25 >= 1)
            t.t20 = TimeFromFit(db, idx.i5, idx.i25, m, fs, fits ? &fits->t20 : nullptr);
        if (idx.i35 >= 1)
            t.t30 = TimeFromFit(db, idx.i5, idx.i35, m, fs, fits ? &fits->t30 : nullptr);
    }
    return t;
}

// Normalised backward integral of x^2 into out (x.size() values). Summed from the end so
// the tail stays exact and never goes negative.
void BackwardIntegral(std::span<const double> x, double* out) {
    const int m = static_cast<int>(x.size());
    double acc = 0.0;
    for (int i = m - 1; i >= 0; --i) {
        acc += x[i] * x[i];
        out[i] = acc;
    }
    if (acc == 0.0) return;  // all zero already
    const double inv = 1.0 / acc;
    for (int i = 0; i < m; ++i) out[i] *= inv;
}

// The levels and times of a normalised decay curve lin (m values); db gets the levels up to
// the last crossing scanned. With progress, each scanned sample is a step and may cancel.
bool SearchCurve(const double* lin, int m, int fs, double* db, Progress* progress,
                 DecayIndices& idx, DecayTimes& out, DecaySearch* fits = nullptr) {
    db[0] = 10.0 * std::log10(lin[0] + kEps);
    auto dbAt = [&](int i) { return db[i] = 10.0 * std::log10(lin[i] + kEps); };
    bool go = progress ? SearchDecay(
                             m, dbAt, [&] { return progress->Step(); }, idx)
                       : SearchDecay(
                             m, dbAt, [] { return true; }, idx);
    if (!go) return false;
    out = TimesFrom(std::span<const double>(db, static_cast<size_t>(m)), m, idx, fs, fits);
    return true;
}

// Decay times of x (a band or the broadband range). lin and db are work buffers of at
// least x.size() values. With progress, each scanned sample is a step and may cancel.
bool DecayTimesOf(std::span<const double> x, int fs, double* lin, double* db, Progress* progress,
                  DecayTimes& out) {
    const int m = static_cast<int>(x.size());
    BackwardIntegral(x, lin);
    DecayIndices idx;
    return SearchCurve(lin, m, fs, db, progress, idx, out);
}

// One band of the channel from a zero delay line. Denormals are flushed meanwhile: a
// response with a silent tail rings down into them, and there each operation costs tens of
// cycles; values that small square to zero in every sum made of them.
void FilterBandSamples(const dsp::Iir4Taps& taps, const double* in, double* out, int n) {
    const dsp::DenormalsFlushed flush;
    dsp::Iir4State state;
    dsp::Filter(taps, state, in, out, n);
}

void StoreEnergy(const EnergyValues& v, RoomParams& p) {
    p.d50 = v.d50;
    p.d80 = v.d80;
    p.c50 = v.c50;
    p.c80 = v.c80;
    p.l50 = v.l50;
    p.l80 = v.l80;
    p.ts = v.ts;
    p.st1 = v.st1;
    p.st2 = v.st2;
}

void StoreEnergyBand(const EnergyValues& v, RoomParams& p, int b) {
    p.d50Band[b] = v.d50;
    p.d80Band[b] = v.d80;
    p.c50Band[b] = v.c50;
    p.c80Band[b] = v.c80;
    p.l50Band[b] = v.l50;
    p.l80Band[b] = v.l80;
    p.tsBand[b] = v.ts;
    p.st1Band[b] = v.st1;
    p.st2Band[b] = v.st2;
}

std::vector<double>* EnergyBands(RoomParams& p, int i) {
    std::vector<double>* all[9] = {&p.c50Band, &p.c80Band, &p.d50Band, &p.d80Band, &p.l50Band,
                                   &p.l80Band, &p.tsBand,  &p.st1Band, &p.st2Band};
    return all[i];
}

}  // namespace

// ---- limits and sums --------------------------------------------------------------------

TimeLimits TimeLimitsFor(int sampleRate) {
    const double fs = sampleRate;
    return {LimitSamples(fs, 0.01), LimitSamples(fs, 0.02), LimitSamples(fs, 0.05),
            LimitSamples(fs, 0.08), LimitSamples(fs, 0.1),  LimitSamples(fs, 0.2)};
}

EnergySums SumEnergies(std::span<const double> x, const TimeLimits& lim, int sampleRate) {
    EnergySums s;
    const int m = static_cast<int>(x.size());
    const int n10 = std::clamp(lim.s10, 0, m), n50 = std::clamp(lim.s50, 0, m),
              n80 = std::clamp(lim.s80, 0, m);
    double moment = 0.0;
    for (int i = 0; i < m; ++i) {
        const double r = x[i] * x[i];
        s.e += r;
        moment += i * r;
        if (i < n10) s.e10 += r;
        if (i < n50) s.e50 += r;
        if (i < n80) s.e80 += r;
    }
    if (lim.s20 >= 0 && lim.s20 < m) {
        const int end100 = std::clamp(lim.s100, lim.s20, m),
                  end200 = std::clamp(lim.s200, lim.s20, m);
        for (int i = lim.s20; i < end200; ++i) {
            const double r = x[i] * x[i];
            if (i < end100) s.e20_100 += r;
            s.e20_200 += r;
        }
    }
    s.m1 = sampleRate > 0 ? moment / sampleRate : 0.0;
    return s;
}

EnergyValues EnergyValuesFrom(const EnergySums& s) {
    EnergyValues v{};
    v.ts = s.m1 / (s.e + kEps);
    v.d50 = s.e50 / (s.e + kEps);
    v.d80 = s.e80 / (s.e + kEps);
    v.c50 = v.d50 == 1.0 ? v.d50 / kEps : v.d50 / (1.0 - v.d50);
    v.c80 = v.d80 == 1.0 ? v.d80 / kEps : v.d80 / (1.0 - v.d80);
    v.l50 = s.e50;
    v.l80 = s.e80;
    if (s.e10 != 0.0) {
        v.st1 = s.e20_100 / s.e10;
        v.st2 = s.e20_200 / s.e10;
    }
    return v;
}

// ---- decay fit --------------------------------------------------------------------------

int FitDecayLine(std::span<const double> values, int end, int start, int total, double& slope,
                 double& intercept, int sampleRate) {
    slope = intercept = 0.0;
    if (end >= total || start > end || start < 0 || end > static_cast<int>(values.size()) ||
        sampleRate <= 0)
        return -1;
    const int k = end - start;
    if (k < 2) return -1;
    // Centred on the mean index of the fitted points: an off-centre abscissa would add
    // k/4 to Sxx and flatten the slope of short fits.
    const double xm = start + (k - 1) * 0.5;
    double ym = 0.0;
    for (int i = start; i < end; ++i) ym += values[i];
    ym /= k;
    double sxx = 0.0, sxy = 0.0;
    for (int i = start; i < end; ++i) {
        const double dx = i - xm;
        sxx += dx * dx;
        sxy += (values[i] - ym) * dx;
    }
    const double fs = sampleRate;
    const double sxxSec = sxx / (fs * fs);
    if (sxxSec == 0.0) return -1;
    slope = (sxy / fs) / sxxSec;
    intercept = ym - slope * xm / fs;
    return 0;
}

DecayTimes DecayTimesFromCurve(std::span<const double> decayDb, int sampleRate) {
    const int m = static_cast<int>(decayDb.size());
    DecayIndices idx;
    SearchDecay(
        m, [&](int i) { return decayDb[i]; }, [] { return true; }, idx);
    return TimesFrom(decayDb, m, idx, sampleRate);
}

void NormalisedBackwardIntegral(std::span<const double> x, double* out) {
    BackwardIntegral(x, out);
}

DecayTimes SearchDecayCurve(std::span<const double> lin, int sampleRate, double* db,
                            DecaySearch* found) {
    DecayTimes t;
    DecayIndices idx;
    const int m = static_cast<int>(lin.size());
    if (found) *found = DecaySearch{};
    if (m > 0) SearchCurve(lin.data(), m, sampleRate, db, nullptr, idx, t, found);
    if (found) {
        found->i5 = idx.i5, found->i10 = idx.i10, found->i25 = idx.i25, found->i35 = idx.i35;
        // The scan stops at -35 dB or at the end.
        found->levels = m == 0 ? 0 : (idx.i35 >= 0 ? idx.i35 + 1 : m);
    }
    return t;
}

void FilterBandRange(const dsp::Iir4Taps& taps, const double* in, double* out, int n) {
    FilterBandSamples(taps, in, out, n);
}

// ---- bands of a bank, a group at a time --------------------------------------------------

// A group's bands lie in one block, a few cache lines more than their length apart: rows a
// whole number of pages apart would put the filters' stores of one sample on the same cache
// sets, and each on the same set as the next sample's load (the filter then runs at a third of
// its speed).
constexpr size_t kBandGap = 40;

struct BandSignals::Group {
    std::once_flag filtered;
    std::unique_ptr<double[]> block;  // the group's bands, stride_ apart, under mutex_
    int held = 0;                     // bands not dropped yet, under mutex_
};

BandSignals::BandSignals(const BandBank& bank, int bands, const double* in, int n,
                         int vectorsPerGroup)
    : bank_(bank),
      in_(in),
      n_(std::max(n, 0)),
      bands_(std::clamp(bands, 0, static_cast<int>(bank.bandFilters.size()))),
      // Two vectors of lanes a group by default (at least four bands, at most eight): the
      // recursions of the group's filters then overlap, and there are still groups for several
      // threads.
      size_(std::clamp(std::clamp(vectorsPerGroup, 1, 2) * dsp::FilterBankLanes(), 4, 8)),
      stride_((static_cast<size_t>(n_) + 7) / 8 * 8 + kBandGap),
      groups_(std::make_unique<Group[]>(static_cast<size_t>((bands_ + size_ - 1) / size_))) {
    const int groups = (bands_ + size_ - 1) / size_;
    if (dsp::WorkerCount() > 1) {
        for (int j = 0; j < size_; ++j)
            for (int g = 0; g < groups; ++g)
                if (g * size_ + j < bands_) order_.push_back(g * size_ + j);
    } else {
        for (int b = 0; b < bands_; ++b) order_.push_back(b);
    }
}

BandSignals::~BandSignals() = default;

void BandSignals::Filter(Group& group, int first, int count) {
    std::unique_ptr<double[]> block;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_.empty()) {
            block = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // Every value is written before it is read: no need to clear new memory.
    if (!block) block = std::make_unique_for_overwrite<double[]>(stride_ * size_);
    double* rows[8];
    for (int k = 0; k < count; ++k) rows[k] = block.get() + stride_ * k;
    {
        dsp::Iir4State states[8];
        const dsp::DenormalsFlushed flush;
        dsp::FilterBank(bank_.bandFilters.data() + first, states, count, in_, n_, rows);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    group.block = std::move(block);
    group.held = count;
}

const double* BandSignals::Get(int band) {
    const int g = band / size_;
    Group& group = groups_[static_cast<size_t>(g)];
    std::call_once(group.filtered,
                   [&] { Filter(group, g * size_, std::min(size_, bands_ - g * size_)); });
    std::lock_guard<std::mutex> lock(mutex_);
    return group.block.get() + stride_ * static_cast<size_t>(band - g * size_);
}

void BandSignals::Drop(int band) {
    Group& group = groups_[static_cast<size_t>(band / size_)];
    std::lock_guard<std::mutex> lock(mutex_);
    if (group.block && --group.held == 0) spare_.push_back(std::move(group.block));
}

// ---- kernels ----------------------------------------------------------------------------

int ComputeEnergyParameters(const ChannelRange& ch, const BandBank& bank, RoomParams& out,
                            Progress* progress) {
    // Samples whose squares would overflow (or vanish) are analysed scaled; the ratios stay,
    // and the energies L50 and L80 go back to the samples' units (where they may not fit).
    if (const double s = SafeScale(ch.samples); s != 1.0) {
        const std::vector<double> scaled = ScaledCopy(ch.samples, s);
        ChannelRange sc = ch;
        sc.samples = scaled;
        const int status = ComputeEnergyParameters(sc, bank, out, progress);
        const double back = 1.0 / s;
        auto restore = [&](double& v) { v = v * back * back; };
        restore(out.l50);
        restore(out.l80);
        for (double& v : out.l50Band) restore(v);
        for (double& v : out.l80Band) restore(v);
        return status;
    }
    const int bands = std::clamp(bank.bandCount, 0, static_cast<int>(bank.bandFilters.size()));
    for (int i = 0; i < 9; ++i) Zeroed(*EnergyBands(out, i), bands);
    StoreEnergy(EnergyValues{}, out);
    out.energyParamsValid = true;

    const Range r = AnalysisRange(ch);
    if (r.count < 1) return kStatusNothing;
    const TimeLimits lim = TimeLimitsFor(ch.sampleRate);
    StoreEnergy(
        EnergyValuesFrom(SumEnergies(ch.samples.subspan(r.start, r.count), lim, ch.sampleRate)),
        out);
    if (progress) progress->Step();  // broadband pass is short: no cancel here

    const int m = r.count - 4;
    if (m < 1) return kStatusNothing;
    // Causal filters: the samples up to the end of the range are all a band needs.
    const int filtered = r.start + r.count;
    // The bands are independent: spread over the cores.
    // The sums are light beside the filters, so the groups are one vector of lanes: for the
    // octaves two groups filtered at once instead of one group before any sum can start.
    BandSignals signals(bank, bands, ch.samples.data(), filtered, 1);
    auto work = [&](int item) {
        const int b = signals.Order()[static_cast<size_t>(item)];
        const std::span<const double> band(signals.Get(b) + r.start + 4, static_cast<size_t>(m));
        StoreEnergyBand(EnergyValuesFrom(SumEnergies(band, lim, ch.sampleRate)), out, b);
        signals.Drop(b);
    };
    // About 4 ns a sample: the filter and the sums.
    if (!dsp::ParallelFor(
            bands, work, [&](int) { return progress == nullptr || progress->Step(); },
            4.0 * filtered)) {
        for (int i = 0; i < 9; ++i) Release(*EnergyBands(out, i));
        StoreEnergy(EnergyValues{}, out);
        out.energyParamsValid = false;
        return kStatusCancelled;
    }
    return kStatusDone;
}

int ComputeReverberation(const ChannelRange& ch, const BandBank& bank, RoomParams& out,
                         Progress* progress) {
    if (const double s = SafeScale(ch.samples); s != 1.0) {
        const std::vector<double> scaled = ScaledCopy(ch.samples, s);
        ChannelRange sc = ch;
        sc.samples = scaled;
        return ComputeReverberation(sc, bank, out, progress);
    }
    const int bands = std::clamp(bank.bandCount, 0, static_cast<int>(bank.bandFilters.size()));
    Zeroed(out.edtBand, bands);
    Zeroed(out.t20Band, bands);
    Zeroed(out.t30Band, bands);
    out.edt = out.t20 = out.t30 = 0.0;
    out.reverbValid = true;

    auto cancel = [&] {
        Release(out.edtBand);
        Release(out.t20Band);
        Release(out.t30Band);
        out.edt = out.t20 = out.t30 = 0.0;
        out.reverbValid = false;
        return kStatusCancelled;
    };

    const Range r = AnalysisRange(ch);
    if (r.count <= 0) return kStatusNothing;
    const int fs = ch.sampleRate;
    // Work buffers of the broadband pass: the linear decay and its levels.
    const int filtered = r.start + r.count;
    std::vector<double> lin(static_cast<size_t>(r.count)), db(static_cast<size_t>(r.count));

    DecayTimes t;
    if (!DecayTimesOf(ch.samples.subspan(r.start, r.count), fs, lin.data(), db.data(), progress, t))
        return cancel();
    out.edt = t.edt;
    out.t20 = t.t20;
    out.t30 = t.t30;

    const int m = r.count - 4;
    if (m < 1) return kStatusNothing;
    // The bands are independent: spread over the cores, each with its own work buffers (the
    // linear decay and its levels).
    BandSignals signals(bank, bands, ch.samples.data(), filtered);
    struct DecayWork {
        std::vector<double> lin, db;
    };
    dsp::WorkPool<DecayWork> pool;
    auto work = [&](int item) {
        const int b = signals.Order()[static_cast<size_t>(item)];
        std::unique_ptr<DecayWork> w = pool.Take();
        w->lin.resize(static_cast<size_t>(r.count));
        w->db.resize(static_cast<size_t>(r.count));
        DecayTimes bt;
        DecayTimesOf(std::span<const double>(signals.Get(b) + r.start + 4, static_cast<size_t>(m)),
                     fs, w->lin.data(), w->db.data(), nullptr, bt);
        signals.Drop(b);
        pool.Give(std::move(w));
        out.edtBand[b] = bt.edt;
        out.t20Band[b] = bt.t20;
        out.t30Band[b] = bt.t30;
    };
    // About 8 ns a sample: the filter, the backward integral, the levels and the fits.
    if (!dsp::ParallelFor(
            bands, work, [&](int) { return progress == nullptr || progress->Step(); },
            8.0 * filtered))
        return cancel();
    return kStatusDone;
}

// ---- steps ------------------------------------------------------------------------------

namespace {

class StepCounter final : public Progress {
public:
    void Begin(int) override {}
    bool Step() override {
        ++steps;
        return true;
    }
    void End(int) override {}
    int steps = 0;
};

int BandsOf(const BandBank& bank) {
    return std::clamp(bank.bandCount, 0, static_cast<int>(bank.bandFilters.size()));
}

}  // namespace

int EnergyParameterSteps(const ChannelRange& ch, const BandBank& bank) {
    const Range r = AnalysisRange(ch);
    if (r.count < 1) return 0;
    return 1 + (r.count - 4 >= 1 ? BandsOf(bank) : 0);
}

int ReverberationSteps(const ChannelRange& ch, const BandBank& bank) {
    if (const double s = SafeScale(ch.samples); s != 1.0) {
        const std::vector<double> scaled = ScaledCopy(ch.samples, s);
        ChannelRange sc = ch;
        sc.samples = scaled;
        return ReverberationSteps(sc, bank);
    }
    const Range r = AnalysisRange(ch);
    if (r.count <= 0) return 0;
    // The broadband scan as the kernel runs it, counted.
    std::vector<double> lin(static_cast<size_t>(r.count)), db(static_cast<size_t>(r.count));
    StepCounter counter;
    DecayTimes t;
    DecayTimesOf(ch.samples.subspan(r.start, r.count), ch.sampleRate, lin.data(), db.data(),
                 &counter, t);
    return counter.steps + (r.count - 4 >= 1 ? BandsOf(bank) : 0);
}

}  // namespace rq
