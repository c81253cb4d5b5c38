// PlugInState: everything of the plug-in object that is not a window.
//
// Index of this header:
//   1. constants (unit and view codes, limits)
//   2. ChannelData: one impulse-response channel with its cached analysis results
//   3. ViewSlot, AnalysisOptions, OpenOptions
//   4. PlugInState: the fields by group, InvalidateChannel, PrepareChannel, LoadChannel,
//      Normalize / Invert / Clear, the persisted-state blob
//
// PlugIn (the shell) derives from QVEffect first and from this class, and owns the windows.
// The shell learns about state changes through the few virtual hooks at the end of the
// class; the portable core never calls a window directly. Messages and questions go
// through `messages` (plugin/Messages.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/BandFilters.h"
#include "analysis/Progress.h"
#include "graph2d/GraphModel.h"
#include "ir/WavClass.h"
#include "plugin/Messages.h"

namespace rq {

// ---------------------------------------------------------------- 1. constants

// Longest impulse response a channel holds: what the file readers keep (checked against
// their limit where the two meet, in LoadChannel).
constexpr int kMaxSamples = 65536;
constexpr int kPathBytes = 261;  // persisted path slot, terminator included
constexpr int kNameBytes = 512;  // channelName
constexpr int kViewSlotCount = 23;
constexpr int kStateBytes = 562;  // the persisted block

enum FileType : int {
    kFileWave16 = 1,
    kFileInt8 = 2,
    kFileInt16 = 3,
    kFileInt32 = 4,
    kFileFloat32 = 5,
    kFileFloat64 = 6,
    kFileCarAmbient = 7,
    kFileSession = 8,
};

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

// InvalidateChannel modes.
enum InvalidateMode : int {
    kInvalidateNewData = 0,
    kInvalidateSpectrum = 1,
    kInvalidateSelection = 2,
    kInvalidateMode3 = 3,  // acts as kInvalidateSpectrum
    kInvalidateMode4 = 4,  // acts as kInvalidateSpectrum
};

// Colour (0x00BBGGRR) is the graph's (graph2d/GraphModel.h).

// Frees a result vector: empty means missing, and the memory goes back too.
template <class T>
inline void FreeVector(std::vector<T>& v) {
    v.clear();
    v.shrink_to_fit();
}

// ---------------------------------------------------------------- 2. ChannelData

struct ChannelData {
    // Storage.
    std::vector<double> samples;        // working samples, source units (sampleCount values)
    std::vector<double> loadedSamples;  // copy taken right after loading, before Normalize
    int sampleCount = 0;                // 0: empty; at most kMaxSamples
    char channelLabel[10] = {};         // "left" / "right": curve names use it
    char channelName[kNameBytes] = {};  // shown in the channel's file-name label
    char filePath[kPathBytes] = {};     // source file, persisted
    int fileType = 0;                   // FileType of the last load, persisted; kept by clearing
    int normalized = 0;                 // state of the channel's "Normalize" box; kept by clearing
    int arrivalIndex = 0;               // direct-sound sample
    int selStart = 0, selEnd = 0;       // analysis selection, inclusive
    int selectorStart = 0, selectorEnd = 0;  // IR selector markers
    int fftSizeUsed = 0;                     // N of the spectrum arrays below (0: none)
    double splOffsetDb = 0.0;                // dBSPL calibration offset
    double splReference = 1.0;               // dBSPL calibration reference
    int splAvailable = 1;                    // dBSPL may be offered for this channel
    Colour curveColours[8] = {};
    double alcons = 150.0;  // ALcons, percent; kept by clearing

    // Spectrum family (dropped by every invalidation mode).
    std::vector<double> spectrum;             // packed spectrum, fftSizeUsed values
    std::vector<double> magnitude;            // N/2+1, linear, divided by N, smoothed
    std::vector<double> phaseWrapped;         // N/2+1, radians in (-pi, pi]
    std::vector<double> phaseUnwrapped;       // N/2+1, radians
    std::vector<double> groupDelayWrapped;    // N/2+1, samples
    std::vector<double> groupDelayUnwrapped;  // N/2+1, samples
    std::vector<double> cepstrumCurve;        // N, |real cepstrum|

    // Decay curves (dropped by new data and by selection / normalisation changes).
    std::vector<double> etcCurve;        // sampleCount, linear energy ratio
    std::vector<double> schroederCurve;  // sampleCount, linear energy ratio

    // Room-acoustic parameters: broadband scalars and bandCount values per band.
    double edt = 0, t20 = 0, t30 = 0;  // seconds
    double c50 = 0, c80 = 0;           // linear energy ratios
    double d50 = 0, d80 = 0;           // fractions
    double l50 = 0, l80 = 0;           // energies (sums of squares)
    double ts = 0;                     // seconds
    double st1 = 0, st2 = 0;           // linear energy ratios
    std::vector<double> edtBand, t20Band, t30Band, c50Band, c80Band, d50Band, d80Band, l50Band,
        l80Band, tsBand, st1Band, st2Band;
    int energyParamsValid = 0;
    int reverbValid = 0;

    // Speech intelligibility.
    std::vector<double> mtf;       // 7 x 14 modulation transfer values, band-major
    std::vector<double> mtiSti;    // 7
    std::vector<double> mtiStipa;  // 7
    double sti = 0, stiMale = 0, stiFemale = 0, rasti = 0;
    double stipa = 0, stipaMale = 0, stipaFemale = 0;
    int speechValid = 0;

    bool Empty() const { return sampleCount == 0; }
    // Drops the spectrum family (spectrum, magnitude, phases, group delays, cepstrum).
    void FreeSpectrumResults();
    // Drops the twelve per-band parameter arrays and both parameter sets' valid flags.
    void FreeBandResults();
    // Analysis start: the later of arrival and selection start.
    int AnalysisStart() const { return arrivalIndex > selStart ? arrivalIndex : selStart; }
};

// ---------------------------------------------------------------- 3. small records

struct ViewSlot {
    int viewCode = 0;
    int xUnit = 0, yUnit = 0;            // units the graph's curves are in now
    int rangeXUnit = 0, rangeYUnit = 0;  // units of the saved range (the base units)
    double xMin = 0.0, xMax = 0.1, yMin = -1.0, yMax = 1.0;  // saved range
    int rangeSaved = 0;
};

struct AnalysisOptions {
    int bandDivision = 21;   // 7 octave, 21 third octave
    int selectedBand = -99;  // band index of the time view's filter, -99 broadband
    int fftLength = 4096;
    int windowType = 0;
    int smoothing = 0;
    int phaseView = 0;
    int showSchroeder = 0;
    int showArrival = 0;
    int showSelectors = 0;
};

struct OpenOptions {
    int32_t rawSampleRate = 48000;  // Hz
    int32_t rawChannelCount = 1;    // 1 or 2
    int32_t rawOpenAll = 0;         // 0 or 1
    int32_t filterIndex = 1;        // last FileType chosen in the open dialog, 1..8
};

struct WindowEntry {
    int code;
    char name[30];
};

// A curve replaced by the "diff" / "add" buttons, kept to be put back.
struct CurveBackup {
    std::string name;
    std::vector<double> x, y;
    Colour colour = 0;
};

// ---------------------------------------------------------------- 4. PlugInState

// What the host answers at construction.
struct HostAnswers {
    int rate;          // sample rate, Hz
    int sampleFormat;  // 2 selects the 32-bit full scale
};

class PlugInState {
public:
    explicit PlugInState(const HostAnswers& host);
    PlugInState(int rate, int hostSampleFormat)
        : PlugInState(HostAnswers{rate, hostSampleFormat}) {}
    virtual ~PlugInState();
    PlugInState(const PlugInState&) = delete;
    PlugInState& operator=(const PlugInState&) = delete;

    // --- analysis constants (fixed at construction)
    double erbLowHz = 50.0, erbHighHz = 15000.0;
    double fullScale = 32768.0;
    double invFullScale = 1.0 / 32768.0;
    double modulationFrequencies[14] = {};
    int smoothingChoices[10] = {};
    double octaveEdges[11] = {};
    double thirdOctaveEdges[31] = {};
    WindowEntry windowTable[9] = {};

    // --- sample rate (Hz); the host's copy on the effect object is kept equal by the shell
    int sampleRate = 48000;

    // --- view state
    int viewCode = 0;
    int previousViewCode = 0;
    double currentRange[4] = {0.0, 0.1, -1.0, 1.0};  // x-min, x-max, y-min, y-max
    ViewSlot viewSlots[kViewSlotCount];
    int controlsEnabled = 0;
    int pairLoaded = 0;
    int monoMode = 1, binauralMode = 0;
    AnalysisOptions options;      // what the views read
    AnalysisOptions optionsCopy;  // written whenever `options` changes
    // Toggles of the main window that the views read.
    int diffActive = 0, addActive = 0;
    int showBroadband = 0;  // "BroadBand Val"
    int logScale = 0;
    int whiteBackground = 0;

    // --- channels
    ChannelData channels[2];
    Colour colourSets[4][8] = {};  // dark ch0, dark ch1, white ch0, white ch1

    // --- file-loading memory
    int filterApplied[2] = {0, 0};
    int32_t sessionItem[2] = {-1, -1};
    int32_t ambientItem[2] = {-1, -1};
    int ambientSelection[2] = {0, 0};
    OpenOptions openOptions;
    WavClass wavFile;

    // --- band banks and binaural results (plug-in level)
    BandBank bands;
    ErbBank erb;
    int maxLagSamples = 48;
    std::vector<double> iaccCurve, itdGccCurve, iaccLagErb, itdErb, ildErb, itfCurve;
    std::vector<CurveBackup> diffSumBackup;

    // --- seams
    Messages* messages = nullptr;  // never null: SilentMessages until the shell sets one

    // --- operations
    void InvalidateChannel(int channel, int mode);
    // Drops the plug-in level binaural results (not the transfer function).
    void FreeBinauralResults();
    // Post-load preparation of one channel that received data.
    void PrepareChannel(int channel, int fileType);
    // Reads `path` of `fileType` into `channel`. interactive: questions may be asked.
    // Returns 0 success, -1 failure, -2 cancelled in a session or ambient dialog.
    int LoadChannel(int channel, const char* path, int fileType, bool interactive, int rate,
                    int channelCount, int openAll, int filterIndex);
    // Writes channel c as fileType (1..6) to path. Returns 1 written, 0 not.
    int WriteChannel(int channel, const char* path, int fileType);
    void SetNormalize(int channel, int checked);
    void InvertChannels();
    void ClearChannel(int channel);
    bool Binaural() const { return channels[1].sampleCount > 0; }

    // The persisted block, 562 bytes little-endian, as the seven chunks the host stores.
    struct StateChunk {
        int size;
        unsigned char* data;
    };
    std::vector<unsigned char> SerializeState() const;  // all seven chunks, concatenated
    static constexpr int kChunkSizes[7] = {8, 8, 16, kPathBytes, 4, kPathBytes, 4};
    // Restores from a block of kStateBytes and reloads the files non-interactively.
    // Returns the number of channels loaded.
    int RestoreState(const unsigned char* block, int size);

    // Rebuilds what depends on the rate. The shell extends it (rate box, host copy, view).
    virtual void SetSampleRate(int rate);

protected:
    // Hooks for the shell. The defaults do nothing.
    virtual void ShowChannelName(int /*channel*/, const char* /*text*/) {}
    // After a load filled at least one channel (arrival markers, labels, filter window).
    virtual void OnChannelsLoaded() {}
    // First successful restore: enable the main controls. Shell: EnableControls.
    virtual void OnFirstLoad() {}
    // Second successful restore: the pair is loaded (Invert IRs, the right Normalize box).
    virtual void OnSecondLoad() {}
    // After a state restore loaded something: rebuild the current view.
    virtual void RunCurrentView() {}
    // Whole views changed under the graph (normalize, invert, clear).
    virtual void OnSamplesChanged() {}

private:
    // The readers of LoadChannel; `filled` gets bit k set for each channel k that received
    // samples.
    int ReadWaveInto(int channel, const char* path, bool interactive, int& rateOut, int& filled);
    int ReadRawInto(int channel, const char* path, int fileType, int channelCount, int openAll,
                    int& filled);
    void ApplySampleRate(int rate, bool warn);
    SilentMessages silent_;

    // ---- views (runner) begin
    // The view runner (analysis/ViewRunner.cpp) and the view units (analysis/ViewUnits.cpp).
    // BuildView fills a GraphModel in base units, then converts into the units the main
    // window's "X Scale" / "Y Scale" lists select. The shell applies the model to its window
    // and implements the hooks below; tests and the command-line tool use the model alone.
public:
    // Item data of the "X Scale" / "Y Scale" selections; -1: nothing selected, that axis is
    // left in the slot's unit. The shell writes them whenever a list selection changes.
    int selectedXUnit = -1, selectedYUnit = -1;
    int curvesShown[2] = {0, 0};  // curves each channel contributed to the last build
    int kernelCalls = 0;          // analysis kernel calls made by BuildView, ever (tests, bench)
    int lastBuildStatus = 0;      // status sum of the last BuildView

    // Builds the current view: computes what is missing, replaces every curve of `graph`,
    // sets the range, converts into the selected units, applies diff / sum. Returns the
    // sum of the analysis statuses (0, -1 per nothing-computable call, -10 or lower after a
    // cancel).
    int BuildView(GraphModel& graph, Progress& progress);
    // Slot of a view code (phase views by phaseView); 0 when none matches.
    int FindViewSlot(int code) const;
    // Left minus / plus right curves in place of the pairs; 1 done, 0 not both channels.
    int DiffCurves(GraphModel& graph);
    int SumCurves(GraphModel& graph);
    // Puts back the curves DiffCurves / SumCurves replaced and frees the backup.
    void RestoreCurves(GraphModel& graph);
    // Title, axis labels and unit texts of the current view; writes the home range into
    // currentRange and tells the shell whether a log x axis is allowed (graph.logX follows
    // logScale only when allowed).
    void SetViewCaptions(GraphModel& graph);
    // Converts every curve and the range from the slot's units into selectedXUnit /
    // selectedYUnit. Returns 1 when something was converted, 0 otherwise.
    int ConvertCurvesToSelectedUnits(GraphModel& graph);
    // Stores a range given in display units into the current slot (in its base units) and
    // makes it the current range. The first curve of `graph` gives the dBSPL calibration.
    void SaveViewRange(const GraphModel& graph, double xMin, double xMax, double yMin, double yMax);
    // One wheel step about axis position x (or y), factor 1.33.
    void ZoomXIn(GraphModel& graph, bool redraw, double x);
    void ZoomXOut(GraphModel& graph, bool redraw, double x);
    void ZoomYIn(GraphModel& graph, double y);
    void ZoomYOut(GraphModel& graph, double y);
    // Applies "Show IR Selectors" to both selections and places the graph's selector markers.
    void UpdateSelectorMarkers(GraphModel& graph);
    // Text of the "Show Arrival" check box for the time view's x unit; ShowArrivalLabel gets it.
    std::string ArrivalLabelText() const;
    void UpdateArrivalLabel();

protected:
    // Hooks of the views for the shell; the defaults do nothing.
    virtual void ShowArrivalLabel(const char* /*text*/) {}
    virtual void EnableLogScale(bool /*enabled*/) {}  // "Log Scale" check box allowed or not
    virtual void RedrawGraph() {}                     // the window redraws from its model
    virtual void OnViewBuilt() {}                     // after every BuildView
    // Value of the "lag [ms]" box; false when the box does not exist.
    virtual bool ReadLagBox(double& /*ms*/) { return false; }
    // After SetSampleRate changed the rate and dropped the rate-dependent results: the shell
    // rebuilds its rate-dependent lists and the current view.
    virtual void OnSampleRateChanged() {}

private:
    int CombineCurves(GraphModel& graph, bool diff);
    // Per curve of diffSumBackup: its visible flag and channel index.
    std::vector<int> backupVisible_, backupChannel_;
    // ---- views (runner) end
};

}  // namespace rq
