// WaterfallKernels: the matrices of the 3D waterfall, one row at a time.
//
// Short-time spectra (ComputeWaterfallDb for "FFT", ComputeWaterfallDbSpl for "FFT SPL"):
//   x is the selection (R samples), S the hop, N the FFT size (a power of two, 2 .. 65536).
//   Row k (K = ceil(R / S) rows, at least 1) is the spectrum of the slice starting at k S:
//   N >= S: one block of min(R - kS, N) samples and zeros, windowed over all N values;
//   N < S: the floor(S / N) blocks of N samples from kS on (what remains of the selection,
//   zeros after it), their magnitudes averaged. Magnitudes |X[j]|, j = 0 .. N/2, times 1/N,
//   then SmoothFractionalOctave over the 1/n-octave band (n > 0), then decibels:
//   "FFT" 20 log10(v) (a row that sums to 0 reads -200), "FFT SPL" 20 log10(v / reference) +
//   offset held at 0 or above (a silent row reads 0).
// Band curves (ComputeBandEtc, ComputeBandSchroeder): row b is EnergyTimeCurve or
//   SchroederCurve of x filtered through gammatone channel b (from a zero delay line, 8
//   zeros appended, the first 8 outputs dropped), as 10 log10(v + 1e-15).
// Interaural curves (ComputeBandIacc, ComputeBandItd): row b is NormalisedCrossCorrelation or
//   PhaseTransformCorrelation, lags -L .. L, of both ears filtered the same way.
//
// The matrix must arrive sized (rows x columns as above; ComputeData allocates it). Every
// kernel steps `progress` once per row on the calling thread; a false answer stops the work,
// zeroes the whole matrix and returns kStatusCancelled. Rows are independent, so they are
// spread over worker threads (`threads`, 0: one per core the caller may use, dsp::WorkerCount,
// up to 8); the bank is only read.
// The per-row analysis is the analysis layer's own kernels: a row equals what those give
// for the same filtered signal.
#pragma once

#include <span>
#include <vector>

#include "analysis/BandFilters.h"
#include "analysis/Progress.h"

namespace rq {

struct WaterfallMatrix {
    int rows = 0, columns = 0;
    std::vector<double> values;  // rows * columns, row-major
    double* Row(int r) { return values.data() + static_cast<size_t>(r) * columns; }
    const double* Row(int r) const { return values.data() + static_cast<size_t>(r) * columns; }
    bool Sized(int r, int c) const {
        return rows == r && columns == c && values.size() == static_cast<size_t>(r) * c;
    }
};

// Decibel floor and SPL calibration of the short-time spectra.
constexpr double kSilentRowDb = -200.0;
constexpr double kLn2Db = 8.685889638065035;  // 20 / ln 10

// Rows of the short-time spectra: ceil(R / S), at least 1.
int WaterfallSlices(int samples, int steps);

int ComputeWaterfallDb(std::span<const double> x, int steps, int fftSize, int windowType,
                       int smoothing, WaterfallMatrix& out, Progress* progress, int threads = 0);
int ComputeWaterfallDbSpl(std::span<const double> x, int steps, int fftSize, int windowType,
                          int smoothing, double splReference, double splOffsetDb,
                          WaterfallMatrix& out, Progress* progress, int threads = 0);

// Rows: min(out.rows, the bank's designed channels); columns x.size().
int ComputeBandEtc(const ErbBank& bank, std::span<const double> x, WaterfallMatrix& out,
                   Progress* progress, int threads = 0);
int ComputeBandSchroeder(const ErbBank& bank, std::span<const double> x, WaterfallMatrix& out,
                         Progress* progress, int threads = 0);
// Columns 2L + 1.
int ComputeBandIacc(const ErbBank& bank, std::span<const double> left,
                    std::span<const double> right, int maxLag, WaterfallMatrix& out,
                    Progress* progress, int threads = 0);
int ComputeBandItd(const ErbBank& bank, std::span<const double> left, std::span<const double> right,
                   int maxLag, WaterfallMatrix& out, Progress* progress, int threads = 0);

// x filtered through gammatone channel `channel` the waterfall's way: x and 8 zeros through
// the design from a zero delay line, the first 8 outputs dropped (x.size() values).
void FilterErbPadded(const ErbBank& bank, int channel, std::span<const double> x,
                     std::vector<double>& work, std::span<const double>& filtered);

}  // namespace rq
