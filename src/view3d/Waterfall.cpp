// Waterfall: kinds, parameter lists, validity rules, the matrix, the view ranges and the cut
// and reduction into the plotted set. Sections follow the header's index.
#include "view3d/Waterfall.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "analysis/Spectrum.h"

namespace rq {

namespace {

constexpr int kMaxFftOrder = 16;

// 1000 / fs and fs / N stay finite for a window made before any rate is known.
double Rate(int sampleRate) { return sampleRate > 0 ? sampleRate : 1.0; }

long long CeilDiv(long long a, long long b) { return b > 0 ? (a + b - 1) / b : 0; }

void SetFormat(AxisRange& r, const char* f) { std::snprintf(r.format, sizeof r.format, "%s", f); }

int IndexOfData(const std::vector<ListEntry>& entries, int data) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].data == data) return static_cast<int>(i);
    return -1;
}

std::string StepsText(int value, int sampleRate) {
    char text[64];
    std::snprintf(text, sizeof text, "%d (%.3f ms)", value, value * 1000.0 / Rate(sampleRate));
    return text;
}

// trunc(x + 0.5), the index rounding of the reduction.
int Nearest(double x) { return static_cast<int>(std::trunc(x + 0.5)); }

// Reduces `count` values at `stride` apart (from `in`) to `outCount` values: output j takes,
// among inputs nearest(j c) .. nearest((j + 1) c) - 1, the peak (the first on ties): the
// largest value with `levels` (decibels, where the loudest bin is the largest, not the
// quietest one of largest magnitude), otherwise the one of largest magnitude, sign kept.
void ReducePeaks(const double* in, int count, int stride, double* out, int outCount, int outStride,
                 bool levels) {
    const double c = static_cast<double>(count) / outCount;
    for (int j = 0; j < outCount; ++j) {
        int a = std::min(Nearest(j * c), count - 1);
        int b = std::min(Nearest((j + 1) * c), count);
        if (b <= a) b = a + 1;
        double best = in[static_cast<size_t>(a) * stride];
        for (int i = a + 1; i < b; ++i) {
            const double v = in[static_cast<size_t>(i) * stride];
            if (levels ? v > best || std::isnan(best) : std::fabs(v) > std::fabs(best)) best = v;
        }
        out[static_cast<size_t>(j) * outStride] = best;
    }
}

// The axis values of a reduced axis: value trunc(i * shown / set + 0.5) of the shown ones.
std::vector<double> ReducedAxis(const std::vector<double>& shown, int setCount) {
    const int n = static_cast<int>(shown.size());
    if (setCount == n) return shown;
    std::vector<double> out(static_cast<size_t>(setCount));
    for (int i = 0; i < setCount; ++i) {
        const int k = std::clamp(Nearest(static_cast<double>(i) * n / setCount), 0, n - 1);
        out[static_cast<size_t>(i)] = shown[static_cast<size_t>(k)];
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- 1. kinds

const std::array<WaterfallKindInfo, 6>& WaterfallKinds() {
    static const std::array<WaterfallKindInfo, 6> kinds = {{
        {kKindFft, "FFT", "fft", false, true, {"ms", "Hz", "dB"}},
        {kKindFftSpl, "FFT SPL", "fft-spl", false, true, {"ms", "Hz", "dBSPL"}},
        {kKindEtc, "ETC", "etc", false, false, {"Hz", "ms", "dB"}},
        {kKindSchroeder, "Schroeder", "schroeder", false, false, {"Hz", "ms", "dB"}},
        {kKindIacc, "IACC", "iacc", true, false, {"Hz", "ms", ""}},
        {kKindItd, "ITD", "itd", true, false, {"Hz", "ms", ""}},
    }};
    return kinds;
}

const WaterfallKindInfo& KindInfo(int kind) {
    for (const WaterfallKindInfo& k : WaterfallKinds())
        if (k.kind == kind) return k;
    return WaterfallKinds()[0];
}

// ---------------------------------------------------------------- 2. parameter lists

int StepsEntryCount(int sampleCount) {
    int order = 0;
    while (order < 31 && (1LL << order) < sampleCount) ++order;
    return order + 1;
}

std::vector<ListEntry> StepsEntries(int sampleCount, int sampleRate) {
    std::vector<ListEntry> out;
    const int n = StepsEntryCount(sampleCount);
    for (int i = 0; i < n && i < 31; ++i) {
        const int v = 1 << i;
        out.push_back({StepsText(v, sampleRate), v});
    }
    return out;
}

std::vector<ListEntry> FftSizeEntries(int sampleRate) {
    std::vector<ListEntry> out;
    for (int order = 6; order <= kMaxFftOrder; ++order)
        out.push_back({FftLengthText(1 << order, sampleRate), 1 << order});
    return out;
}

std::vector<ListEntry> WindowEntries() {
    std::vector<ListEntry> out;
    for (int i = 0; i < kWindowCount; ++i) {
        char name[32];
        // The names are printf formats ("Tukey 25%%").
        std::snprintf(name, sizeof name, kWindowNames[i], 0);
        out.push_back({name, i});
    }
    return out;
}

std::vector<ListEntry> SmoothingEntries() {
    std::vector<ListEntry> out;
    out.push_back({"None", 0});
    for (int n : kWaterfallSmoothing) {
        char text[16];
        std::snprintf(text, sizeof text, "1/%d", n);
        out.push_back({text, n});
    }
    return out;
}

// ---------------------------------------------------------------- 4. Waterfall: lists

void Waterfall::SelectSteps(int sampleCount) {
    stepsList.entries = StepsEntries(sampleCount, sampleRate);
    int at = IndexOfData(stepsList.entries, steps);
    if (at < 0) {
        at = static_cast<int>(stepsList.entries.size()) - 1;
        // Without samples the list holds 1 alone: the hop the user chose waits for a
        // channel instead of turning into a one-sample hop (a matrix of one row per sample).
        if (sampleCount > 0) steps = stepsList.entries[static_cast<size_t>(at)].data;
    }
    stepsList.selected = at;
}

void Waterfall::BuildParameterLists(int sampleCount) {
    stepsList = {}, windowList = {}, fftList = {}, smoothingList = {};
    if (!IsSpectralKind(kind)) return;

    SelectSteps(sampleCount);

    windowList.entries = WindowEntries();
    int at = IndexOfData(windowList.entries, windowType);
    if (at < 0) {
        at = 0;
        windowType = windowList.entries[0].data;
    }
    windowList.selected = at;

    fftList.entries = FftSizeEntries(sampleRate);
    at = IndexOfData(fftList.entries, fftSize);
    if (at < 0) {
        at = static_cast<int>(fftList.entries.size()) - 1;
        fftSize = fftList.entries[static_cast<size_t>(at)].data;
    }
    fftList.selected = at;

    smoothingList.entries = SmoothingEntries();
    at = IndexOfData(smoothingList.entries, smoothing);
    if (at < 0) {
        at = 0;
        smoothing = 0;
    }
    smoothingList.selected = at;
}

bool Waterfall::RebuildStepsList(int sampleCount) {
    if (!IsSpectralKind(kind)) return false;
    if (static_cast<int>(stepsList.entries.size()) == StepsEntryCount(sampleCount)) return false;
    SelectSteps(sampleCount);
    return true;
}

void Waterfall::RetextLists(int) {
    for (ListEntry& e : stepsList.entries) e.text = StepsText(e.data, sampleRate);
    for (ListEntry& e : fftList.entries) e.text = FftLengthText(e.data, sampleRate);
}

void Waterfall::ApplyKindToPlot(PlotPort& plot) const {
    const WaterfallKindInfo& info = KindInfo(kind);
    plot.Lock();
    PlotModel& m = plot.Model();
    m.SetAxisUnits(info.units[0], info.units[1], info.units[2]);
    if (IsSpectralKind(kind)) {
        m.xDirection = 1;
        m.yDirection = -1;
        m.logX = false;
        m.logY = logScale;
    } else {
        m.xDirection = -1;
        m.yDirection = -1;
        m.logY = false;
        m.logX = logScale;
    }
    m.RefreshRanges();
    plot.Unlock();
}

// ---------------------------------------------------------------- 4. Waterfall: validity

long long Waterfall::StepsLimit(int n) {
    return n > 0 ? kMaxMatrixBytes / (static_cast<long long>(n) * 8) : 0;
}

long long Waterfall::FftSizeLimit(int slices) {
    return kMaxMatrixBytes / (static_cast<long long>(std::max(slices, 1)) * 8);
}

ParameterChange Waterfall::SetSteps(int value, int sampleCount, Messages& messages) {
    if (value < 1) return ParameterChange::Refused;
    if (CeilDiv(std::max(sampleCount, 0), value) >= StepsLimit(fftSize)) {
        char text[160];
        std::snprintf(text, sizeof text, kBadStepsText, fftSize);
        messages.Show(text, "Warning", MsgButtons::Ok);
        return ParameterChange::Refused;
    }
    if (value == steps) return ParameterChange::Unchanged;
    steps = value;
    const int at = IndexOfData(stepsList.entries, value);
    if (at >= 0) stepsList.selected = at;
    return ParameterChange::Changed;
}

ParameterChange Waterfall::SetFftSize(int value, int sampleCount, Messages& messages) {
    if (value < kMinFftSize || value > kMaxFftSize || (value & (value - 1)) != 0)
        return ParameterChange::Refused;
    const long long k = std::max<long long>(1, CeilDiv(std::max(sampleCount, 0), steps));
    if (value >= FftSizeLimit(static_cast<int>(std::min<long long>(k, 1LL << 30)))) {
        char text[160];
        std::snprintf(text, sizeof text, kBadFftSizeText, steps);
        messages.Show(text, "Warning", MsgButtons::Ok);
        return ParameterChange::Refused;
    }
    if (value == fftSize) return ParameterChange::Unchanged;
    fftSize = value;
    const int at = IndexOfData(fftList.entries, value);
    if (at >= 0) fftList.selected = at;
    return ParameterChange::Changed;
}

ParameterChange Waterfall::SetWindowType(int value) {
    if (value == windowType) return ParameterChange::Unchanged;
    windowType = value;
    const int at = IndexOfData(windowList.entries, value);
    if (at >= 0) windowList.selected = at;
    return ParameterChange::Changed;
}

ParameterChange Waterfall::SetSmoothing(int value) {
    if (value == smoothing) return ParameterChange::Unchanged;
    smoothing = std::max(value, 0);
    const int at = IndexOfData(smoothingList.entries, smoothing);
    if (at >= 0) smoothingList.selected = at;
    return ParameterChange::Changed;
}

// ---------------------------------------------------------------- 4. Waterfall: computation

void Waterfall::MatrixSize(const ChannelStore& store, const ErbBank& erb, int maxLag,
                           long long& rows, long long& columns) const {
    if (IsSpectralKind(kind)) {
        const long long r = static_cast<long long>(store[channel].Selection().size());
        rows = r > 0 && steps > 0 ? std::max<long long>(1, CeilDiv(r, steps)) : 1;
        columns = fftSize / 2 + 1;
    } else if (!KindInfo(kind).needsPair) {
        rows = erb.erbChannelCount;
        columns = std::max(store[channel].sampleCount, 1);
    } else {
        rows = erb.erbChannelCount;
        columns = 2LL * std::max(maxLag, 0) + 1;
    }
}

void Waterfall::ComputeAxisValues(const ChannelStore&, const ErbBank& erb, int maxLag) {
    const double fs = Rate(sampleRate);
    rowValues.assign(static_cast<size_t>(std::max(data.rows, 0)), 0.0);
    if (IsSpectralKind(kind)) {
        explicitRows = false;
        for (int k = 0; k < data.rows; ++k)
            rowValues[static_cast<size_t>(k)] = static_cast<double>(k) * steps * 1000.0 / fs;
        columnStep = fs / fftSize;
        columnOffset = 0;
        return;
    }
    explicitRows = true;
    for (int b = 0; b < data.rows; ++b)
        rowValues[static_cast<size_t>(b)] = b < static_cast<int>(erb.erbCentres.size())
                                                ? erb.erbCentres[static_cast<size_t>(b)]
                                                : 0.0;
    columnStep = 1000.0 / fs;
    columnOffset = KindInfo(kind).needsPair ? std::max(maxLag, 0) : 0;
}

int Waterfall::ComputeData(const ChannelStore& store, const ErbBank& erb, int maxLag,
                           Progress& progress, Messages& messages) {
    long long rows = 0, columns = 0;
    MatrixSize(store, erb, maxLag, rows, columns);
    const long long count = rows * columns;
    // The element rule, and the byte rule the parameter lists keep, here too: a new, longer
    // impulse response can reach this without passing through the lists.
    bool refused = count > kMaxMatrixElements || count * 8 > kMaxMatrixBytes;
    if (!refused) {
        try {
            if (data.values.size() != static_cast<size_t>(count)) {
                // The old matrix goes first: a 32-bit process seldom holds two large ones.
                FreeVector(data.values);
                data.rows = data.columns = 0;
                rowValues.clear();
                data.values.assign(static_cast<size_t>(count), 0.0);
            } else {
                std::fill(data.values.begin(), data.values.end(), 0.0);
            }
        } catch (const std::bad_alloc&) {
            refused = true;
        }
    }
    if (refused) {
        messages.Show(kBadMatrixText, "Warning", MsgButtons::Ok);
        return kStatusNothing;
    }
    data.rows = static_cast<int>(rows);
    data.columns = static_cast<int>(columns);
    ComputeAxisValues(store, erb, maxLag);

    progress.Begin(data.rows);
    int status = kStatusDone;
    const ChannelData& ch = store[channel];
    switch (kind) {
        case kKindFft:
        case kKindFftSpl:
            if (ch.sampleCount <= 0) break;
            status = kind == kKindFft
                         ? ComputeWaterfallDb(ch.Selection(), steps, fftSize, windowType, smoothing,
                                              data, &progress, threads)
                         : ComputeWaterfallDbSpl(ch.Selection(), steps, fftSize, windowType,
                                                 smoothing, ch.splReference, ch.splOffsetDb, data,
                                                 &progress, threads);
            break;
        case kKindEtc:
        case kKindSchroeder:
            if (ch.sampleCount < 1 || ch.sampleCount > kMaxSamples) break;
            status = kind == kKindEtc
                         ? ComputeBandEtc(erb, ch.All(), data, &progress, threads)
                         : ComputeBandSchroeder(erb, ch.All(), data, &progress, threads);
            break;
        case kKindIacc:
        case kKindItd:
            if (store[0].sampleCount <= 0 || store[1].sampleCount <= 0) break;
            status = kind == kKindIacc
                         ? ComputeBandIacc(erb, store[0].Selection(), store[1].Selection(), maxLag,
                                           data, &progress, threads)
                         : ComputeBandItd(erb, store[0].Selection(), store[1].Selection(), maxLag,
                                          data, &progress, threads);
            break;
        default: break;
    }
    if (status == kStatusCancelled)
        std::fill(data.values.begin(), data.values.end(), 0.0);
    else
        status = kStatusDone;  // nothing computable leaves the zeros: not a failure
    progress.End(status);
    return status;
}

// ---------------------------------------------------------------- 4. Waterfall: ranges

void Waterfall::ResetRanges(int sampleCount, int maxLag) {
    const double fs = Rate(sampleRate);
    const double nyquist = fs / 2;
    const double lengthMs = 1000.0 * std::max(sampleCount, 0) / fs;
    const double lengthLimit = 65536000.0 / fs;
    const double lagMs = 1000.0 * std::max(maxLag, 0) / fs;
    AxisRange& x = ranges[kAxisX];
    AxisRange& y = ranges[kAxisY];
    AxisRange& z = ranges[kAxisZ];

    // Smallest and largest finite value of the matrix (a zero bin reads minus infinity).
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double v : data.values)
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    const bool haveMatrix = !data.values.empty() && lo <= hi;

    auto set = [](AxisRange& r, double mn, double mx, double lower, double upper, double step,
                  const char* format) {
        r.min = mn, r.max = mx, r.lower = lower, r.upper = upper, r.step = step;
        SetFormat(r, format);
    };
    switch (kind) {
        case kKindFft:
        case kKindFftSpl:
            set(x, 0, lengthMs, 0, lengthLimit, 0.1, "%.2f");
            set(y, 0, nyquist, 0, nyquist, 5, "%.1f");
            if (kind == kKindFft)
                set(z, haveMatrix ? lo : -60, haveMatrix ? hi : 10, -300, 200, 1, "%.1f");
            else
                set(z, 0, haveMatrix ? hi : 50, 0, 200, 1, "%.1f");
            break;
        case kKindEtc:
        case kKindSchroeder:
            set(x, 0, nyquist, 0, nyquist, 5, "%.1f");
            set(y, 0, lengthMs, 0, lengthLimit, 0.1, "%.2f");
            set(z, haveMatrix ? lo : -60, haveMatrix ? hi : 10, -300, 200, 1, "%.1f");
            break;
        case kKindIacc:
        case kKindItd:
            set(x, 0, nyquist, 0, nyquist, 5, "%.1f");
            set(y, -lagMs, lagMs, -lagMs, lagMs, 0.1, "%.2f");
            if (kind == kKindIacc)
                set(z, -1, 1, -1, 1, 0.1, "%.2f");
            else
                set(z, 0, 1, 0, 1, 0.1, "%.2f");
            break;
        default: break;
    }
    // The matrix' extremes stay inside the Z limits, like any value the boxes take.
    z.min = std::clamp(z.min, z.lower, z.upper);
    z.max = std::clamp(z.max, z.min, z.upper);
    if (logScale) {
        AxisRange& f = ranges[FrequencyAxis()];
        f.min = 10;
        f.lower = 1;
        f.max = std::max(f.max, f.min);
    }
}

bool Waterfall::SetRange(int axis, bool maximum, double v) {
    if (axis < kAxisX || axis > kAxisZ || std::isnan(v)) return false;
    AxisRange& r = ranges[axis];
    const double stored =
        maximum ? std::max(r.min, std::min(v, r.upper)) : std::max(r.lower, std::min(v, r.max));
    double& bound = maximum ? r.max : r.min;
    if (stored == bound) return false;
    bound = stored;
    return true;
}

void Waterfall::SetLogScale(bool on, PlotPort* plot) {
    logScale = on;
    const int axis = FrequencyAxis();
    AxisRange& f = ranges[axis];
    if (on) {
        f.lower = 1;
        if (f.min <= 0) {
            if (f.max <= 10) SetRange(axis, true, 20);
            SetRange(axis, false, 10);
        }
    } else {
        f.lower = 0;
    }
    if (!plot) return;
    plot->Lock();
    PlotModel& m = plot->Model();
    if (axis == kAxisY)
        m.logY = on;
    else
        m.logX = on;
    plot->Unlock();
    SendRanges(*plot);
}

void Waterfall::SendRanges(PlotPort& plot) const {
    plot.Lock();
    PlotModel& m = plot.Model();
    m.SetFormats(ranges[0].format, ranges[1].format, ranges[2].format);
    m.SetRanges(ranges[0].min, ranges[0].max, ranges[1].min, ranges[1].max, ranges[2].min,
                ranges[2].max);
    plot.Unlock();
    plot.RequestRedraw();
}

// ---------------------------------------------------------------- 4. Waterfall: plot

void Waterfall::ShownRows(int& first, int& last) const {
    const int rows = std::min(data.rows, static_cast<int>(rowValues.size()));
    first = last = 0;
    if (rows <= 0) return;
    const double lo = ranges[kAxisX].min, hi = ranges[kAxisX].max;
    auto past = [&](double v, double bound) { return explicitRows ? v > bound : v >= bound; };
    // No row past X min: the last row alone, so the cut stays inside the matrix.
    first = rows - 1;
    for (int r = 0; r < rows; ++r)
        if (past(rowValues[static_cast<size_t>(r)], lo)) {
            first = r;
            break;
        }
    last = rows - 1;
    for (int r = first; r < rows; ++r)
        if (past(rowValues[static_cast<size_t>(r)], hi)) {
            last = r;
            break;
        }
}

void Waterfall::ShownColumns(int& first, int& last) const {
    const int lo = -columnOffset, hi = data.columns - 1 - columnOffset;
    first = last = lo;
    if (data.columns <= 0 || !(columnStep > 0)) return;
    // A bound that is a whole number of steps stays that step despite rounding
    // (-0.5 ms at 48 kHz is lag -24, not -25).
    constexpr double kSlack = 1e-9;
    const double a = std::floor(ranges[kAxisY].min / columnStep + kSlack);
    const double b = std::ceil(ranges[kAxisY].max / columnStep - kSlack);
    first = static_cast<int>(std::clamp(a, static_cast<double>(lo), static_cast<double>(hi)));
    last = static_cast<int>(std::clamp(b, static_cast<double>(lo), static_cast<double>(hi)));
    if (last < first) last = first;
}

std::unique_ptr<Graph3DSet> Waterfall::BuildPlotSet(Progress* progress) const {
    if (data.rows <= 0 || data.columns <= 0 || !data.Sized(data.rows, data.columns) ||
        static_cast<int>(rowValues.size()) < data.rows)
        return nullptr;
    int r0, r1, c0, c1;
    ShownRows(r0, r1);
    ShownColumns(c0, c1);
    const int shownRows = r1 - r0 + 1, shownCols = c1 - c0 + 1;
    const int setRows = std::min(shownRows, std::max(maxGridRows, 1));
    const int setCols = std::min(shownCols, std::max(maxGridColumns, 1));
    if (progress) progress->Begin(shownRows + setCols);

    std::vector<double> shownRowValues(rowValues.begin() + r0, rowValues.begin() + r1 + 1);
    std::vector<double> shownColValues(static_cast<size_t>(shownCols));
    for (int j = 0; j < shownCols; ++j)
        shownColValues[static_cast<size_t>(j)] = (c0 + j) * columnStep;

    const bool levels = ReducesToLargestValue(kind);
    // Columns first, row by row out of the matrix.
    std::vector<double> pass(static_cast<size_t>(shownRows) * setCols);
    for (int i = 0; i < shownRows; ++i) {
        const double* in = data.Row(r0 + i) + (c0 + columnOffset);
        double* out = pass.data() + static_cast<size_t>(i) * setCols;
        if (setCols < shownCols)
            ReducePeaks(in, shownCols, 1, out, setCols, 1, levels);
        else
            std::copy(in, in + shownCols, out);
        if (progress) progress->Step();
    }
    auto set = std::make_unique<Graph3DSet>(setRows, setCols, kWaterfallSetName);
    // Then rows, column by column over the result.
    for (int j = 0; j < setCols; ++j) {
        if (setRows < shownRows)
            ReducePeaks(pass.data() + j, shownRows, setCols, set->values.data() + j, setRows,
                        setCols, levels);
        else
            for (int i = 0; i < setRows; ++i)
                set->At(i, j) = pass[static_cast<size_t>(i) * setCols + j];
        if (progress) progress->Step();
    }
    set->rowValues = ReducedAxis(shownRowValues, setRows);
    set->columnValues = ReducedAxis(shownColValues, setCols);
    const double zMin = ranges[kAxisZ].min, zMax = ranges[kAxisZ].max;
    for (double& v : set->values) {
        if (v < zMin || std::isnan(v)) v = zMin;
        if (v > zMax) v = zMax;
    }
    if (progress) progress->End(kStatusDone);
    return set;
}

void Waterfall::UpdatePlot(PlotPort& plot, Progress* progress) const {
    // Built outside the lock: the render thread only waits for the exchange itself.
    std::unique_ptr<Graph3DSet> set = BuildPlotSet(progress);
    plot.Lock();
    PlotModel& m = plot.Model();
    m.SetSet(std::move(set));
    m.SetFormats(ranges[0].format, ranges[1].format, ranges[2].format);
    m.SetRanges(ranges[0].min, ranges[0].max, ranges[1].min, ranges[1].max, ranges[2].min,
                ranges[2].max);
    plot.Unlock();
    plot.RequestRedraw();
}

}  // namespace rq
