// Waterfall: what the 3D window computes and shows, without the window.
//
// The data kinds, the computation parameters and their lists, the validity rules with their
// messages, the computed matrix (ComputeData), the view ranges (ResetRanges, SetLogScale,
// SetRange) and the cut-and-reduce of the matrix into the plotted set (UpdatePlot). The 3D
// window (view3d/Dlg3DType.h) holds one Waterfall, turns its controls into these calls and
// shows their results; tests and the command-line tool use it alone.
//
// Index: 1. kinds  2. parameter lists  3. ranges  4. Waterfall (state, rules, computation,
// ranges, plot)
//
// Inputs: the channels (selection, sample count, calibration) come from the channel store,
// the gammatone designs from the results engine (ResultsEngine::Erb), read only, and the lag
// range from the plug-in state. Messages go through the Messages seam; long work reports to
// a Progress (one step per matrix row; per row and column while reducing).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analysis/BandFilters.h"
#include "analysis/Progress.h"
#include "engine/ChannelStore.h"
#include "engine/Messages.h"
#include "view3d/Graph3DSet.h"
#include "view3d/PlotModel.h"
#include "view3d/WaterfallKernels.h"

namespace rq {

// ---------------------------------------------------------------- 1. kinds

enum WaterfallKind : int {
    kKindFft = 0,
    kKindEtc = 1,
    kKindSchroeder = 2,
    kKindIacc = 3,
    kKindItd = 4,
    kKindFftSpl = 5,
};

struct WaterfallKindInfo {
    WaterfallKind kind;
    const char* text;      // the "3Dgraph" list's entry
    const char* cli;       // the command-line name
    bool needsPair;        // both channels: "IACC" and "ITD"
    bool spectral;         // rows are time slices, columns FFT bins
    const char* units[3];  // X, Y, Z units of the plot's axes
};
// In list order: "FFT", "FFT SPL", "ETC", "Schroeder", "IACC", "ITD".
const std::array<WaterfallKindInfo, 6>& WaterfallKinds();
const WaterfallKindInfo& KindInfo(int kind);  // an unknown id gives "FFT"
inline bool IsSpectralKind(int kind) { return kind == kKindFft || kind == kKindFftSpl; }
// The reduction to the plotted grid keeps peaks. For the kinds in decibels (FFT, ETC,
// Schroeder; mostly negative) a peak is the largest value; for the others (FFT SPL, held at
// 0 and above, IACC and ITD, signed correlations) the value of largest magnitude.
inline bool ReducesToLargestValue(int kind) {
    return kind == kKindFft || kind == kKindEtc || kind == kKindSchroeder;
}

// ---------------------------------------------------------------- 2. parameter lists

struct ListEntry {
    std::string text;
    int data = 0;
};
struct ParameterList {
    std::vector<ListEntry> entries;
    int selected = 0;  // index into entries
};

// Labels of the four lists, and their list windows' names.
inline constexpr const char* kParameterLabels[4] = {"Steps", "Window", "FFT Size", "Smoothing"};
inline constexpr const char* kParameterListNames[4] = {"Window Length", "Window", "FFT Length",
                                                       "Smooth"};
// The smoothing fractions the list offers after "None".
inline constexpr int kWaterfallSmoothing[7] = {1, 3, 6, 12, 24, 48, 96};
inline constexpr int kMinFftSize = 64, kMaxFftSize = 65536;

// Steps 2^i for i = 0 .. ceil(log2 C) (one entry when C is 0), "%d (%.3f ms)".
std::vector<ListEntry> StepsEntries(int sampleCount, int sampleRate);
// 2^6 .. 2^16, "%d (%.1f Hz)".
std::vector<ListEntry> FftSizeEntries(int sampleRate);
// The nine windows by name and code.
std::vector<ListEntry> WindowEntries();
// "None" (0), then "1/%d" for each fraction.
std::vector<ListEntry> SmoothingEntries();
// ceil(log2 C) + 1 (1 for C <= 1).
int StepsEntryCount(int sampleCount);

// ---------------------------------------------------------------- 3. ranges

enum Axis : int { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };

struct AxisRange {
    double min = 0, max = 0;      // shown
    double lower = 0, upper = 0;  // limits of min and max
    double step = 1;              // a wheel step in the range boxes
    char format[5] = "%.0f";      // "%.Nf", N one digit
};

// What the plot side offers the waterfall: its model under its lock, and a redraw request
// that reaches the render loop without a direct call.
class PlotPort {
public:
    virtual ~PlotPort() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual PlotModel& Model() = 0;  // only between Lock and Unlock
    virtual void RequestRedraw() = 0;
};

// ---------------------------------------------------------------- 4. Waterfall

// The three "Warning" texts.
inline constexpr const char* kBadStepsText =
    "Not a valid Steps value for FFT Size = %d.\nReduce FFT points or Steps value";
inline constexpr const char* kBadFftSizeText =
    "Not a valid FFT Size for Steps value = %d.\nReduce FFT points or Steps value";
inline constexpr const char* kBadMatrixText =
    "Not a valid Steps value or FFT Size.\nReduce FFT points or Steps value";
// A matrix stays below this many bytes, and ComputeData takes at most kMaxMatrixElements.
inline constexpr long long kMaxMatrixBytes = 2147483647LL;  // 2^31 - 1
inline constexpr long long kMaxMatrixElements = 2147483646LL;

// What a parameter change did.
enum class ParameterChange { Refused, Unchanged, Changed };

class Waterfall {
public:
    // --- computation state
    int kind = kKindFft;
    int channel = 0;  // 0 left or mono, 1 right; the pair kinds take both
    int steps = 32;   // hop between slices, samples, a power of two
    int windowType = 0;
    int fftSize = 2048;
    int smoothing = 0;  // octave fraction denominator, 0 none
    bool logScale = false;
    int sampleRate = 48000;
    int maxGridRows = 1, maxGridColumns = 1;  // the plotted set's largest size
    int threads = 0;                          // workers of the computation; 0: one per core

    WaterfallMatrix data;  // the computed matrix
    AxisRange ranges[3];   // X (rows), Y (columns), Z (values)
    // The matrix's axis values as computed: per row, and the column step and offset.
    std::vector<double> rowValues;
    double columnStep = 1.0;
    int columnOffset = 0;
    bool explicitRows = false;  // rows carry ERB centres (not computed values)

    // --- the lists
    ParameterList stepsList, windowList, fftList, smoothingList;
    // Fills the four lists for the current kind and the channel's sample count C (the
    // spectral kinds only; the others get empty lists) and selects the current values:
    // steps and FFT size fall back to the largest entry, window and smoothing to the first
    // (and are stored).
    void BuildParameterLists(int sampleCount);
    // The Steps list again when its entry count no longer fits C; true when rebuilt.
    bool RebuildStepsList(int sampleCount);
    // The list texts for a new rate, entries and selections kept.
    void RetextLists(int sampleCount);
    // Units, directions and the log flags of the current kind, into the plot (under its lock).
    void ApplyKindToPlot(PlotPort& plot) const;

    // --- validity rules. C is the selected channel's sampleCount. A refusal shows its
    // "Warning" and leaves the value as it was.
    ParameterChange SetSteps(int value, int sampleCount, Messages& messages);
    ParameterChange SetFftSize(int value, int sampleCount, Messages& messages);
    ParameterChange SetWindowType(int value);
    ParameterChange SetSmoothing(int value);
    // The largest ceil(C / S) a FFT size N admits and the largest N a slice count admits,
    // as the rules compute them (exclusive bounds).
    static long long StepsLimit(int fftSize);
    static long long FftSizeLimit(int slices);

    // --- computation
    // The matrix of the current kind: 0, or -1 when its size was refused ("Warning"). The
    // progress is begun with the row count, stepped per row and ended; a cancel leaves an
    // all-zero matrix. ERB rows come from `erb` (read only), the lag range is +-maxLag.
    int ComputeData(const ChannelStore& store, const ErbBank& erb, int maxLag, Progress& progress,
                    Messages& messages);
    // Rows and columns the current kind gives for these channels (before any allocation).
    void MatrixSize(const ChannelStore& store, const ErbBank& erb, int maxLag, long long& rows,
                    long long& columns) const;

    // --- ranges
    // The view ranges of the current kind (and the log-scale rule of the frequency axis).
    // C is the selected channel's sampleCount, L the lag range.
    void ResetRanges(int sampleCount, int maxLag);
    // The range setter: a minimum becomes max(lower, min(v, maximum)), a maximum
    // max(minimum, min(v, upper)). False (nothing stored) when v equals the present bound.
    bool SetRange(int axis, bool maximum, double v);
    // Stores the flag and moves the frequency axis' limits (and range) as log scale needs;
    // then the ranges go to the plot. Range boxes to rewrite: see FrequencyAxis.
    void SetLogScale(bool on, PlotPort* plot);
    int FrequencyAxis() const { return IsSpectralKind(kind) ? kAxisY : kAxisX; }
    // The ranges into the plot (under its lock) and a redraw request.
    void SendRanges(PlotPort& plot) const;

    // --- plot
    // Steps 2 to 8 of the cut and reduction: the shown part of the matrix, reduced to the
    // maximum grid keeping the peaks (ReducesToLargestValue), held inside the Z range.
    std::unique_ptr<Graph3DSet> BuildPlotSet(Progress* progress) const;
    // BuildPlotSet, then under the plot's lock: the set, the formats and the ranges replace
    // the plot's, and a redraw is requested.
    void UpdatePlot(PlotPort& plot, Progress* progress) const;
    // The first and last row and column (relative to the offset) the ranges show.
    void ShownRows(int& first, int& last) const;
    void ShownColumns(int& first, int& last) const;

private:
    void SelectSteps(int sampleCount);
    void ComputeAxisValues(const ChannelStore& store, const ErbBank& erb, int maxLag);
};

}  // namespace rq
