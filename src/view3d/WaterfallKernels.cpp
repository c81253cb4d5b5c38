// WaterfallKernels: short-time spectra and per-gammatone-channel curves, rows spread over
// worker threads. Sections: row scheduler, short-time spectra, band curves.
#include "view3d/WaterfallKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "analysis/Binaural.h"
#include "analysis/Decay.h"
#include "analysis/Spectrum.h"
#include "dsp/Fft.h"
#include "dsp/Parallel.h"

namespace rq {

namespace {

constexpr int kErbPad = 8;      // zeros appended before the gammatone filter, outputs dropped
constexpr int kMaxThreads = 8;  // beyond this the rows wait for memory, not for cores

// ---------------------------------------------------------------- row scheduler

// The default is the cores the calling thread may use (dsp::WorkerCount: the machine, or its
// share of it in a pool of jobs), at most kMaxThreads.
int ThreadCount(int requested, int rows) {
    const int n = requested > 0 ? requested : std::min(dsp::WorkerCount(), kMaxThreads);
    return std::clamp(n, 1, std::max(1, rows));
}

// Runs work(worker, row) for every row, on `threads` workers; the calling thread steps the
// progress once per finished row and stops the workers when it answers false. Returns
// false when cancelled. Each worker index is used by one thread only, so work may keep
// per-worker buffers.
bool ForEachRow(int rows, int threads, Progress* progress,
                const std::function<void(int worker, int row)>& work) {
    if (rows <= 0) return true;
    if (threads <= 1) {
        for (int r = 0; r < rows; ++r) {
            work(0, r);
            if (progress && !progress->Step()) return false;
        }
        return true;
    }
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable cv;
    int finished = 0, running = 0;  // under m
    auto body = [&](int worker) {
        // A row's own kernels stay on this thread: the rows already fill the cores.
        const dsp::ThreadBudget one(1);
        for (;;) {
            const int r = next.fetch_add(1);
            if (r >= rows || stop.load()) break;
            work(worker, r);
            std::lock_guard<std::mutex> lock(m);
            ++finished;
            cv.notify_one();
        }
        std::lock_guard<std::mutex> lock(m);
        if (running > 0) --running;
        cv.notify_one();
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(threads));
    for (int w = 0; w < threads; ++w) {
        try {
            std::lock_guard<std::mutex> lock(m);
            pool.push_back(dsp::StartThread([&body, w] { body(w); }));
            ++running;
        } catch (...) {
            break;  // no more threads to be had: those started share the rows
        }
    }
    bool go = true;
    int stepped = 0;
    if (pool.empty()) {
        // Not even one thread: the caller does the work, then moves the bar.
        body(0);
        for (; stepped < rows && go; ++stepped) go = !progress || progress->Step();
    } else {
        // The calling thread only moves the bar (the progress window is its own).
        std::unique_lock<std::mutex> lock(m);
        while (stepped < rows) {
            cv.wait(lock, [&] { return finished > stepped || running == 0; });
            if (finished == stepped) break;
            const int now = finished;
            lock.unlock();
            for (; stepped < now && go; ++stepped) go = !progress || progress->Step();
            lock.lock();
            if (!go) {
                stop.store(true);
                break;
            }
        }
    }
    for (std::thread& t : pool) t.join();
    return go;
}

void Zero(WaterfallMatrix& out) { std::fill(out.values.begin(), out.values.end(), 0.0); }

// ---------------------------------------------------------------- short-time spectra

struct SpectrumWork {
    std::vector<double> block, row, smooth;
};

// Magnitudes |X[j]|, j = 0 .. N/2, of a packed spectrum added into row.
void AddMagnitudes(const double* s, int n, double* row) {
    row[0] += std::fabs(s[0]);
    for (int j = 1; j < n / 2; ++j) row[j] += std::hypot(s[2 * j - 1], s[2 * j]);
    row[n / 2] += std::fabs(s[n - 1]);
}

struct DbLaw {
    bool spl = false;
    double reference = 1.0, offset = 0.0;
};

int ShortTimeSpectra(std::span<const double> x, int steps, int n, int windowType, int smoothing,
                     const DbLaw& law, WaterfallMatrix& out, Progress* progress, int threads) {
    const int r = static_cast<int>(x.size());
    const int k = WaterfallSlices(r, steps);
    const int cols = n / 2 + 1;
    if (steps < 1 || !dsp::IsRealFftSize(n) || !out.Sized(k, cols)) return kStatusNothing;
    // The window once, through the analysis layer's own definition (its factor included).
    std::vector<double> window(static_cast<size_t>(n), 1.0);
    ApplyWindow(window, windowType);
    const int blocks = n >= steps ? 1 : steps / n;
    const double lowFactor = smoothing > 0 ? std::exp2(-1.0 / (2.0 * smoothing)) : 1.0;
    const double highFactor = smoothing > 0 ? std::exp2(1.0 / (2.0 * smoothing)) : 1.0;

    const int workers = ThreadCount(threads, k);
    std::vector<SpectrumWork> work(static_cast<size_t>(workers));
    auto doRow = [&](int w, int slice) {
        SpectrumWork& ws = work[static_cast<size_t>(w)];
        ws.block.resize(static_cast<size_t>(n));
        ws.row.assign(static_cast<size_t>(cols), 0.0);
        for (int b = 0; b < blocks; ++b) {
            const long long start =
                static_cast<long long>(slice) * steps + static_cast<long long>(b) * n;
            const long long left = std::max<long long>(0, r - start);
            const int take = static_cast<int>(std::min<long long>(left, n));
            for (int i = 0; i < take; ++i)
                ws.block[static_cast<size_t>(i)] = x[static_cast<size_t>(start + i)] * window[i];
            std::fill(ws.block.begin() + take, ws.block.end(), 0.0);
            dsp::RealFft(ws.block.data(), n);
            AddMagnitudes(ws.block.data(), n, ws.row.data());
        }
        const double scale = 1.0 / (static_cast<double>(n) * blocks);
        for (double& v : ws.row) v *= scale;
        if (smoothing > 0) {
            ws.smooth.resize(ws.row.size());
            SmoothFractionalOctave(ws.row, ws.smooth, lowFactor, highFactor);
            ws.row.swap(ws.smooth);
        }
        double sum = 0.0;
        for (double v : ws.row) sum += v;
        double* o = out.Row(slice);
        if (!law.spl) {
            for (int j = 0; j < cols; ++j)
                o[j] =
                    sum != 0.0 ? std::log(ws.row[static_cast<size_t>(j)]) * kLn2Db : kSilentRowDb;
        } else {
            for (int j = 0; j < cols; ++j) {
                double v = sum != 0.0
                               ? std::log(ws.row[static_cast<size_t>(j)] / law.reference) * kLn2Db +
                                     law.offset
                               : 0.0;
                // Below the calibration's zero nothing is shown (a zero bin too).
                o[j] = v > 0.0 ? v : 0.0;
            }
        }
    };
    if (!ForEachRow(k, workers, progress, doRow)) {
        Zero(out);
        return kStatusCancelled;
    }
    return kStatusDone;
}

// ---------------------------------------------------------------- band curves

struct BandWork {
    std::vector<double> a, b, curve;
};

int BandRows(const ErbBank& bank, const WaterfallMatrix& out) {
    return std::clamp(std::min(out.rows, bank.erbChannelCount), 0,
                      static_cast<int>(bank.erbFilters.size()));
}

using DecayKernel = int (*)(std::span<const double>, std::vector<double>&);

int BandDecay(const ErbBank& bank, std::span<const double> x, DecayKernel kernel,
              WaterfallMatrix& out, Progress* progress, int threads) {
    const int c = static_cast<int>(x.size());
    if (c < 1 || out.columns != c || out.values.size() != static_cast<size_t>(out.rows) * c)
        return kStatusNothing;
    const int rows = BandRows(bank, out);
    const int workers = ThreadCount(threads, rows);
    std::vector<BandWork> work(static_cast<size_t>(workers));
    auto doRow = [&](int w, int b) {
        BandWork& ws = work[static_cast<size_t>(w)];
        std::span<const double> filtered;
        FilterErbPadded(bank, b, x, ws.a, filtered);
        kernel(filtered, ws.curve);
        double* o = out.Row(b);
        for (int i = 0; i < c; ++i) {
            const double v = i < static_cast<int>(ws.curve.size()) ? ws.curve[i] : 0.0;
            o[i] = 10.0 * std::log10(v + 1e-15);
        }
    };
    if (!ForEachRow(rows, workers, progress, doRow)) {
        Zero(out);
        return kStatusCancelled;
    }
    return kStatusDone;
}

enum class PairKind { Iacc, Itd };

int BandPair(const ErbBank& bank, std::span<const double> left, std::span<const double> right,
             int maxLag, PairKind kind, WaterfallMatrix& out, Progress* progress, int threads) {
    const int lag = std::max(maxLag, 0);
    const int cols = 2 * lag + 1;
    if (left.empty() || right.empty() || out.columns != cols ||
        out.values.size() != static_cast<size_t>(out.rows) * cols)
        return kStatusNothing;
    const int rows = BandRows(bank, out);
    const int workers = ThreadCount(threads, rows);
    std::vector<BandWork> work(static_cast<size_t>(workers));
    auto doRow = [&](int w, int b) {
        BandWork& ws = work[static_cast<size_t>(w)];
        std::span<const double> fl, fr;
        FilterErbPadded(bank, b, left, ws.a, fl);
        FilterErbPadded(bank, b, right, ws.b, fr);
        if (kind == PairKind::Iacc)
            NormalisedCrossCorrelation(lag, fl, fr, ws.curve);
        else
            PhaseTransformCorrelation(fl, fr, ws.curve, lag);
        double* o = out.Row(b);
        for (int i = 0; i < cols; ++i)
            o[i] = i < static_cast<int>(ws.curve.size()) ? ws.curve[static_cast<size_t>(i)] : 0.0;
    };
    if (!ForEachRow(rows, workers, progress, doRow)) {
        Zero(out);
        return kStatusCancelled;
    }
    return kStatusDone;
}

}  // namespace

int WaterfallSlices(int samples, int steps) {
    if (steps < 1 || samples <= 0) return 1;
    return std::max(1, static_cast<int>((static_cast<long long>(samples) + steps - 1) / steps));
}

void FilterErbPadded(const ErbBank& bank, int channel, std::span<const double> x,
                     std::vector<double>& work, std::span<const double>& filtered) {
    const size_t n = x.size();
    work.resize(n + kErbPad);
    std::copy(x.begin(), x.end(), work.begin());
    std::fill(work.begin() + static_cast<std::ptrdiff_t>(n), work.end(), 0.0);
    if (channel >= 0 && channel < static_cast<int>(bank.erbFilters.size())) {
        dsp::BiquadState state;
        dsp::Filter(bank.erbFilters[static_cast<size_t>(channel)], state, work.data(),
                    static_cast<int>(work.size()));
    }
    filtered = std::span<const double>(work.data() + kErbPad, n);
}

int ComputeWaterfallDb(std::span<const double> x, int steps, int fftSize, int windowType,
                       int smoothing, WaterfallMatrix& out, Progress* progress, int threads) {
    return ShortTimeSpectra(x, steps, fftSize, windowType, smoothing, DbLaw{}, out, progress,
                            threads);
}

int ComputeWaterfallDbSpl(std::span<const double> x, int steps, int fftSize, int windowType,
                          int smoothing, double splReference, double splOffsetDb,
                          WaterfallMatrix& out, Progress* progress, int threads) {
    DbLaw law;
    law.spl = true;
    law.reference = splReference > 0.0 ? splReference : 1.0;  // no calibration: 1
    law.offset = splOffsetDb;
    return ShortTimeSpectra(x, steps, fftSize, windowType, smoothing, law, out, progress, threads);
}

int ComputeBandEtc(const ErbBank& bank, std::span<const double> x, WaterfallMatrix& out,
                   Progress* progress, int threads) {
    return BandDecay(bank, x, &EnergyTimeCurve, out, progress, threads);
}

int ComputeBandSchroeder(const ErbBank& bank, std::span<const double> x, WaterfallMatrix& out,
                         Progress* progress, int threads) {
    return BandDecay(bank, x, &SchroederCurve, out, progress, threads);
}

int ComputeBandIacc(const ErbBank& bank, std::span<const double> left,
                    std::span<const double> right, int maxLag, WaterfallMatrix& out,
                    Progress* progress, int threads) {
    return BandPair(bank, left, right, maxLag, PairKind::Iacc, out, progress, threads);
}

int ComputeBandItd(const ErbBank& bank, std::span<const double> left, std::span<const double> right,
                   int maxLag, WaterfallMatrix& out, Progress* progress, int threads) {
    return BandPair(bank, left, right, maxLag, PairKind::Itd, out, progress, threads);
}

}  // namespace rq
