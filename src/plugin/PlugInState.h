// PlugInState: everything of the plug-in object that is not a window.
//
// Index of this header:
//   1. small records (view slots, options, open options, curve backups)
//   2. changes: what the state tells the windows that show it
//   3. PlugInState: the parts it composes (channel store, results engine, filter chain), the
//      view state, the file-loading memory, the load and the persisted block, the operations
//      of every command and the view runner
//
// The parts: `store` holds the two channels and derives their working samples (the one
// pipeline, engine/ChannelStore.h); `engine` computes and caches every analysis result
// (engine/Results.h); `filterChain` is the pipeline's filter stage (filter/FilterChain.h);
// the view catalogue (engine/ViewCatalogue.h) describes every view. This class keeps the
// view state and the persisted block and ties the parts together.
//
// Every command the user can give is one operation here (plugin/Operations.cpp): it decides
// the clamping, what goes stale, what is built and which windows follow. The shell reads a
// control, calls the operation and shows what OnChanged tells it; the command-line tool, the
// fuzzing harnesses and the tests call the same operations. An operation holds a Command:
// the view it asks to build is built once when the outermost command ends (on `viewGraph`),
// and then the table and the 3D window hear of it. PlugIn (the shell) derives from QVEffect
// first and from this class, and owns the windows; the portable core never calls a window.
// Messages and questions go through `messages` (engine/Messages.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/BandFilters.h"
#include "analysis/Progress.h"
#include "engine/Channel.h"
#include "engine/ChannelStore.h"
#include "engine/Messages.h"
#include "engine/Results.h"
#include "engine/Status.h"
#include "engine/Units.h"
#include "engine/ViewCatalogue.h"
#include "filter/FilterChain.h"
#include "filter/FilterOperations.h"
#include "graph2d/GraphModel.h"
#include "ir/RawFormats.h"
#include "ir/WavClass.h"
#include "plugin/EntryDialogs.h"

namespace rq {

constexpr int kStateBytes = 562;  // the persisted block

// ---------------------------------------------------------------- 1. small records

struct ViewSlot {
    int viewCode = 0;
    int xUnit = 0, yUnit = 0;            // units the graph's curves are in now
    int rangeXUnit = 0, rangeYUnit = 0;  // units of the saved range (the base units)
    double xMin = 0.0, xMax = 0.1, yMin = -1.0, yMax = 1.0;  // saved range
    int rangeSaved = 0;
    // What the saved range was made for: the store's generation and the rate (Hz). A view
    // whose range follows the channels drops it when either has changed.
    unsigned rangeGeneration = 0;
    int rangeRate = 0;
    // The range the last build started from before a saved range took its place (base units):
    // where "fit all" goes back to.
    double homeXMin = 0.0, homeXMax = 0.1, homeYMin = -1.0, homeYMax = 1.0;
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

// Samples a caller holds in memory (the Python module's arrays, or what it loaded before),
// loaded the way a headerless file with these columns loads: the rate is checked and put in
// force, frames past the store's limit are cut with the plug-in's warning, none at all is
// "Invalid Data", values that are not finite silence the channel ("Data Overflow"), and the
// channel is prepared (selection, filter chain, Normalize, arrival).
struct MemorySamples {
    std::vector<std::vector<double>> columns;  // 1 or 2 channels of a frame, equally long
    int rate = 0;                              // Hz
    int fileType = kFileFloat64;               // the type the channels record
    std::string path;                          // the channels' file path ("" for arrays)
    // Each column's channel name; empty: named as a file load of `path` names them.
    std::string names[2];
    // Each column's dBSPL calibration (a session entry's), as a load resets it otherwise.
    double splOffsetDb[2] = {0.0, 0.0};
    double splReference[2] = {1.0, 1.0};
    int splAvailable[2] = {1, 1};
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

// ---------------------------------------------------------------- 2. changes

// What OnChanged tells the windows. The first group goes out at once, while an operation runs
// (the controls that show the state follow it); the second once the outermost command has
// built its view (the windows that show results follow the build).
enum StateChange : unsigned {
    kChangedControls = 1u << 0,     // enabled and ticked states that follow the state
    kChangedFirstLoad = 1u << 1,    // the first file loaded: the main controls come on
    kChangedPair = 1u << 2,         // both channels hold samples: the pair's controls come on
    kChangedLoaded = 1u << 3,       // a load filled channels
    kChangedView = 1u << 4,         // another view: view buttons, measurement list, options panel
    kChangedFamily = 1u << 5,       // the Mono / Binaural choice and the measurement list's family
    kChangedUnitLists = 1u << 6,    // the unit lists' entries and selections
    kChangedBandList = 1u << 7,     // a new band bank: the time view's "Filter" list
    kChangedRate = 1u << 8,         // a new sample rate is in force
    kChangedFilter = 1u << 9,       // filter settings changed from outside the filter window
    kRefreshTable = 1u << 16,       // after the build: the table window refills
    kRefresh3D = 1u << 17,          // after the build: the 3D window computes again
    kRefresh3DSteps = 1u << 18,     // ... its Steps list first follows the channels' lengths
    kRefresh3DChannels = 1u << 19,  // after the build: its channel buttons follow the channels
    kRefresh3DRate = 1u << 20,      // after the build: the 3D window takes the new rate
};
constexpr unsigned kChangesAfterBuild =
    kRefreshTable | kRefresh3D | kRefresh3DSteps | kRefresh3DChannels | kRefresh3DRate;

// The unit lists of the current view: their entries and the codes selected in them (-1:
// none). `yFallback`: the spectrum's unit (dBSPL) is no longer offered, so dB is selected.
struct UnitLists {
    std::vector<UnitChoice> x, y;
    int xSelected = -1, ySelected = -1;
    bool yFallback = false;
};

// ---------------------------------------------------------------- 3. PlugInState

// What the host answers at construction.
struct HostAnswers {
    int rate;          // sample rate, Hz
    int sampleFormat;  // 2 selects the 32-bit full scale
};

class PlugInState : public FilterOperations {
public:
    explicit PlugInState(const HostAnswers& host);
    PlugInState(int rate, int hostSampleFormat)
        : PlugInState(HostAnswers{rate, hostSampleFormat}) {}
    virtual ~PlugInState();
    PlugInState(const PlugInState&) = delete;
    PlugInState& operator=(const PlugInState&) = delete;

    // --- analysis constants (fixed at construction)
    double erbLowHz = kErbLowHz, erbHighHz = kErbHighHz;
    double modulationFrequencies[14] = {};
    int smoothingChoices[10] = {};
    double octaveEdges[11] = {};
    double thirdOctaveEdges[31] = {};
    WindowEntry windowTable[9] = {};

    // --- the parts
    ChannelStore store;       // the two channels and their pipeline
    ResultsEngine engine;     // every analysis result, and the band banks
    FilterChain filterChain;  // the pipeline's filter stage, at the state's rate

    // --- view state
    int viewCode = 0;
    int previousViewCode = 0;
    double currentRange[4] = {0.0, 0.1, -1.0, 1.0};  // x-min, x-max, y-min, y-max
    ViewSlot viewSlots[kViewSlotCount];
    int controlsEnabled = 0;
    int pairLoaded = 0;
    int normalizeOffered[2] = {0, 0};  // a channel's "Normalize" box is on (once loaded)
    int monoMode = 1, binauralMode = 0;
    AnalysisOptions options;      // what the views read
    AnalysisOptions optionsCopy;  // written whenever `options` changes
    // Toggles of the main window that the views read.
    int diffActive = 0, addActive = 0;
    int showBroadband = 0;  // "BroadBand Val"
    int logScale = 0;
    int whiteBackground = 0;
    Colour colourSets[4][8] = {};  // dark ch0, dark ch1, white ch0, white ch1
    int maxLagSamples = 48;        // the binaural views' lag range, +-samples
    std::vector<CurveBackup> diffSumBackup;

    // --- file-loading memory
    int filterApplied[2] = {0, 0};
    // Entries of session and car-ambient files, persisted. Slot k is channel k's entry: a
    // single entry loaded into channel k goes to slot k, a pair fills both, so a channel's
    // entry survives a load of the other channel and a restore reloads each channel's own
    // entry (a stored block with only slot 0 set for a session channel 1 still restores).
    // Clearing channel k empties slot k; Invert IRs swaps the slots with the channels.
    int32_t sessionItem[2] = {-1, -1};
    int32_t ambientItem[2] = {-1, -1};
    // The head position and seat of the last ambient dialog (not persisted), and the
    // listening position each channel's ambient entry was read at (what Refresh rereads).
    int ambientHeadPosition = 0, ambientSeat = 0;
    int ambientPosition[2] = {0, 0};
    OpenOptions openOptions;
    WavClass wavFile;
    // When set, wave files are read through this instead of the 16-bit reader (the
    // command-line tool's wider formats): the path, the frame limit, the data read. Returns
    // as ReadWaveFile: 0, -1 the file cannot be read, -2 a sample format it does not take.
    std::function<int(const std::string&, int64_t, SampleFileData&)> waveReader;

    // --- seams
    Messages* messages = nullptr;          // never null: SilentMessages until the shell sets one
    EntryDialogs* entryDialogs = nullptr;  // never null: NoEntryDialogs until the shell sets one

    // --- accessors
    int SampleRate() const { return engine.SampleRate(); }
    const BandBank& Bands() const { return engine.Bands(); }
    const ErbBank& Erb() const { return engine.Erb(); }
    ChannelData& Channel(int c) { return store[c]; }
    const ChannelData& Channel(int c) const { return store[c]; }
    bool Binaural() const { return store.Binaural(); }
    double FullScale() const { return store.fullScale; }
    SpectrumSettings Spectrum() const {
        return {options.fftLength, options.windowType, options.smoothing};
    }

    // --- the load, the channel pipeline and the persisted block
    // The one way to drop a channel's data (mode 0) and derived results (every mode); the
    // table follows what it drops.
    void InvalidateChannel(int channel, int mode);
    // Post-load preparation of one channel whose loaded samples a reader filled.
    void PrepareChannel(int channel, int fileType);
    // Reads `path` of `fileType` into `channel`. interactive: questions may be asked.
    // Returns 0 success, -1 failure (the user was told why), -2 cancelled in a session or
    // ambient dialog. Each channel's working samples are derived once: the rate the file
    // brings is in force, and the filter chain applied, before they are.
    int LoadChannel(int channel, const char* path, int fileType, bool interactive, int rate,
                    int channelCount, int openAll, int filterIndex);
    // Loads samples from memory into `channel` (see MemorySamples): with two columns and
    // `openAll` both channels, else `channel` gets its own column (the only one of one).
    // Returns 0 loaded (a channel of no frames stays empty, as "Invalid Data" said), -1 refused
    // (a bad channel or column count; a rate out of range, which the user was told).
    int LoadSamples(int channel, const MemorySamples& samples, bool openAll);
    // Writes channel c as fileType (1..6) to path, at the scale of its file (integer formats
    // get the Normalize factor undone). Returns 1 written, 0 not (`error` then says why). The
    // write is atomic: a failure leaves an existing file as it was. A channel without samples
    // writes nothing and says kNoDataToSave ("Warning") through `messages`.
    int WriteChannel(int channel, const char* path, int fileType, std::string* error = nullptr);
    static constexpr const char* kNoDataToSave = "There is no data to save";

    // The persisted block, 562 bytes little-endian, as the seven chunks the host stores.
    std::vector<unsigned char> SerializeState() const;  // all seven chunks, concatenated
    static constexpr int kChunkSizes[7] = {8, 8, 16, kPathBytes, 4, kPathBytes, 4};
    // Restores from a block of kStateBytes and reloads the files non-interactively, then
    // builds the view once. Returns the number of channels loaded.
    int RestoreState(const unsigned char* block, int size);

    // True when `rate` is in the sane range; otherwise tells the user (the text ends with
    // `consequence`; nothing is shown when `tell` is false) and returns false.
    bool CheckSampleRate(long long rate, const char* consequence, bool tell = true);

    // --- commands
    // A command in progress: builds its operations ask for wait for the outermost one to end,
    // which builds the view once and then tells the table and the 3D window.
    class Command {
    public:
        explicit Command(PlugInState& s) : s_(s) { ++s_.commandDepth_; }
        ~Command() { s_.EndCommand(); }
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

    private:
        PlugInState& s_;
    };
    // Where the operations build the view and what their bar is; null: they build nothing
    // (the command-line tool builds on a model of its own).
    GraphModel* viewGraph = nullptr;
    Progress* viewProgress = nullptr;
    // Builds the current view on viewGraph now (0 without one; the status otherwise).
    int BuildCurrentView();
    // The view is built when the outermost command ends.
    void RequestBuild();

    // --- operations (plugin/Operations.cpp): every command of the main window, of the graph
    // and of the filter window. Each holds a Command.
    // Channels.
    // The load button's dialogs ended: `loaded` says whether channel `channel` was loaded.
    void LoadFinished(int channel, bool loaded);
    // "Refresh": both files read again from their paths (no dialogs).
    void Refresh();
    // "Normalize": the box's state, when it differs from the channel's.
    void SetNormalize(int channel, int checked);
    void InvertChannels();  // "Invert IRs"
    void ClearChannel(int channel);
    // Views.
    // A view by its code (and phase sub-view): the command-line tool's and the harnesses'
    // way to a view; the family follows the code.
    void SelectView(int viewCode, int phaseView);
    void SelectGroup(int group);          // Time, FFT, Phase (0, 32, 64); the current: nothing
    void SelectOther(int subView);        // "Other", with the measurement list's entry
    void SelectMeasurement(int subView);  // the measurement list
    // "Mono" / "Binaural". The binaural family needs a right channel: without one the user is
    // told and nothing changes (false).
    bool SelectFamily(bool binaural);
    void SelectUnits(int xUnit, int yUnit);  // the "X Scale" / "Y Scale" selections
    // The unit lists of the current view (their entries and selections); when the selected
    // y unit is no longer offered the spectrum falls back to dB and converts.
    void UpdateUnitLists();
    UnitLists CurrentUnitLists() const;
    // The time view's "Filter" list: "BroadBand" (-99), then "%s Hz" for each band of the bank
    // whose centre is not above fs / 2, as text and band index.
    struct ListItem {
        std::string text;
        int data;
    };
    std::vector<ListItem> BandFilterEntries() const;
    // Options of the panel.
    void SetBandDivision(int division);  // 7 or 21: the band bank, and what was measured in it
    void SetBandFilter(int band);        // the time view's "Filter" (-99 broadband)
    void SetFftLength(int fftLength);
    void SetWindow(int windowType);
    void SetSmoothing(int smoothing);
    void SetPhaseView(int phaseView);
    // The "lag [ms]" box committed: held to 0 .. 1 s. Returns the value the box shows, ms.
    double SetLag(double ms);
    void SetShowArrival(bool on);
    void SetShowSelectors(bool on);
    void SetShowSchroeder(bool on);
    void SetShowBroadband(bool on);  // "BroadBand Val"
    void SetLogScale(bool on);
    void SetShowGrid(bool on);
    // "diff" (diff true) or "add" ticked or unticked; both need two channels.
    void SetCombination(bool diff, bool on);
    // The graph: its markers were dragged (positions in the model), its background changed.
    void MoveArrival();
    void MoveSelectors();
    // The analysis selection of both channels from `start` to `end`, in samples: a negative
    // start is 0, an end before the start swaps them, each channel holds them inside its
    // samples; the selector markers follow.
    void SetSelection(double start, double end);
    void SwapBackground(int white);
    // The 3D window: a request to compute again; whether it may open (false: the user was told
    // the length limit).
    void RefreshWaterfall();
    bool CanShowWaterfall();
    // A new rate: what depends on it is rebuilt, the filters are held to it and run again. A
    // rate outside kMinSampleRate .. kMaxSampleRate is refused with a message.
    void SetSampleRate(int rate);
    // The rate box committed: its number truncated to an int (at least 0) is the new rate.
    void EnterSampleRate(double typed);

    // The filter chain (the filter window, filter/FilterOperations.h): channel c's settings,
    // and the other channel's too while linked. A value change runs the chain again and
    // builds the view.
    FilterChain& Chain() override { return filterChain; }
    const FilterSettings& FilterSettingsOf(int c) const override {
        return filterChain.settings[c == 1 ? 1 : 0];
    }
    bool FilterChannelHasSamples(int c) const override { return store[c].sampleCount > 0; }
    bool SetFilterValue(int c, FilterField field, double v) override;
    void SetFilterGainUnit(int c, int unit) override;
    void SetFilterDelayUnit(int c, int unit) override;
    void SetFilterSwitch(int c, FilterSwitch which, bool on) override;
    void SetFilterKind(int c, int kind) override;
    void SetFilterPrototype(int c, int prototype) override;
    void SetFilterSlope(int c, int order) override;
    bool SetFilterLink(int c, bool on) override;
    void CopyFilterSettings(int from) override;
    void SetFilterBypass(int c, bool on) override;
    void ResetFilter(int c) override;
    // Channel c (-1 both; both while linked) through the chain again.
    void ApplyFilters(int c);
    // A whole settings record for channel c (-1: both), applied (the command-line options).
    void SetFilterSettings(int c, const FilterSettings& settings);

protected:
    // Hooks for the shell. The defaults do nothing.
    virtual void ShowChannelName(int /*channel*/, const char* /*text*/) {}
    // What changed (StateChange bits); see section 2.
    virtual void OnChanged(unsigned /*changes*/) {}
    // After a session or ambient entry was loaded from its dialog: the main window comes to
    // the foreground again.
    virtual void BringMainWindowForward() {}

private:
    // "Data Overflow": the filter chain made a channel's samples non-finite and silenced them.
    void ReportFilterOverflow();
    // The readers of LoadChannel; `filled` gets bit k set for each channel k that received
    // samples.
    int ReadWaveInto(int channel, const char* path, bool interactive, int& rateOut, int& filled);
    int ReadRawInto(int channel, const char* path, int fileType, int channelCount, int openAll,
                    bool interactive, int& filled);
    // The channels of a headerless file's frames, read: named, cleared and filled.
    void FillRawInto(int channel, const char* path, const SampleFileData& data, int channelCount,
                     int openAll, int& filled);
    // What every load does once its reader filled channels (bits of `filled`): the overflow
    // check, the rate the file brings, the filter chain, the preparation, the markers.
    void FinishLoad(int filled, int fileType, int rateToAdopt, bool warn, bool interactive);
    // Session and ambient files: ask for entries when interactive, read them, fill the
    // channels. 0 loaded, -1 not, -2 the dialog was cancelled or asked for another file.
    int ReadSessionInto(int channel, const char* path, bool interactive, int& rateOut, int& filled);
    int ReadAmbientInto(int channel, const char* path, bool interactive, int& filled);
    // The stored entry slots a non-interactive load of `channel` reads.
    void StoredEntries(const int32_t items[2], int channel, int32_t out[2]) const;
    // The rate a file brings (a warning first when asked and it differs); true when it
    // changed the rate.
    bool AdoptFileRate(int rate, bool warn);
    // A new rate for everything but the working samples: banks, results, lag, filter designs.
    void ChangeRate(int rate);
    // Channel c's working samples derived again (filters, Normalize), its results dropped.
    void RederiveChannel(int c);
    // One option of the panel set, its copy with it; false when it held `value` already.
    bool ChangeOption(int AnalysisOptions::*option, int value);
    // Bookkeeping of a load that filled channel c: the first load turns the controls on and
    // shows the time view, a pair turns its controls on; the view is built, the table and the
    // 3D window follow.
    void AfterLoad(int c);
    // The time view's markers and arrival text from the channels.
    void RefreshTimeMarkers();
    // Tells the windows (at once, or after the build for kChangesAfterBuild bits).
    void Touch(unsigned changes);
    void EndCommand();
    // The filter chain's target: derive the channels again through the state.
    class ChainTarget;
    int commandDepth_ = 0;
    bool buildPending_ = false;
    unsigned pendingChanges_ = 0;
    SilentMessages silent_;
    NoEntryDialogs noEntryDialogs_;

    // ---- views (runner) begin
    // The view runner (plugin/ViewRunner.cpp) and the view units (plugin/ViewUnits.cpp).
    // BuildView fills a GraphModel in base units, then converts into the units the main
    // window's "X Scale" / "Y Scale" lists select. The shell applies the model to its window
    // and implements the hooks below; tests and the command-line tool use the model alone.
public:
    // Item data of the "X Scale" / "Y Scale" selections; -1: nothing selected, that axis is
    // left in the slot's unit. The shell writes them whenever a list selection changes.
    int selectedXUnit = -1, selectedYUnit = -1;
    int curvesShown[2] = {0, 0};   // curves each channel contributed to the last build
    StatusRecord lastBuildStatus;  // the analyses of the last BuildView
    int builds = 0;                // BuildView calls, ever (tests count rebuilds)

    // Builds the current view: computes what is missing, replaces every curve of `graph`,
    // sets the range, converts into the selected units, applies diff / sum, and redraws
    // once. Returns the status summary of the analyses (0 done, -1 something had nothing to
    // compute, -10 cancelled).
    int BuildView(GraphModel& graph, Progress& progress);
    // What the current view draws, as the results engine takes it: the catalogue's needs
    // with the options they depend on.
    ResultRequest ViewRequest() const;
    // Slot of a view code (phase views by phaseView); 0 when none matches.
    int FindViewSlot(int code) const;
    // The current view's descriptor; null for a code no view has.
    const ViewDescriptor* CurrentView() const { return FindView(viewCode, options.phaseView); }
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
    // selectedYUnit. Returns 1 when something was converted, 0 otherwise. redraw: ask the
    // shell to redraw when something changed.
    int ConvertCurvesToSelectedUnits(GraphModel& graph, bool redraw = true);
    // Stores a range given in display units into the current slot (in its base units) and
    // makes it the current range. The first curve of `graph` gives the dBSPL calibration.
    void SaveViewRange(const GraphModel& graph, double xMin, double xMax, double yMin, double yMax);
    // One wheel step about axis position x (or y), factor 1.33.
    void ZoomXIn(GraphModel& graph, bool redraw, double x);
    void ZoomXOut(GraphModel& graph, bool redraw, double x);
    void ZoomYIn(GraphModel& graph, double y);
    void ZoomYOut(GraphModel& graph, double y);
    // Back to the view's home range (the one its last build started from, in the units shown
    // now), kept as the view's range; redraws.
    void ZoomHome(GraphModel& graph);
    // Applies "Show IR Selectors" to both selections and places the graph's selector markers.
    void UpdateSelectorMarkers(GraphModel& graph);
    // Places the graph's arrival markers at both channels' arrivals (time view x unit).
    void UpdateArrivalMarkers(GraphModel& graph);
    // Text of the "Show Arrival" check box for the time view's x unit; ShowArrivalLabel gets it.
    std::string ArrivalLabelText() const;
    void UpdateArrivalLabel();
    // Samples per unit of the time view's x axis.
    double SamplesPerTimeUnit() const;

protected:
    // Hooks of the views for the shell; the defaults do nothing.
    virtual void ShowArrivalLabel(const char* /*text*/) {}
    virtual void EnableLogScale(bool /*enabled*/) {}  // "Log Scale" check box allowed or not
    virtual void RedrawGraph() {}                     // the window redraws from its model
    // Value of the "lag [ms]" box; false when the box does not exist.
    virtual bool ReadLagBox(double& /*ms*/) { return false; }

private:
    int CombineCurves(GraphModel& graph, bool diff);
    // A range between the units the current slot's curves are in and its base units (those
    // of its saved and home ranges), either way; the first curve of `graph` gives the dBSPL
    // calibration.
    void ConvertSlotRange(const GraphModel& graph, double r[4], bool toBase) const;
    // Per curve of diffSumBackup: its visible flag and channel index.
    std::vector<int> backupVisible_, backupChannel_;
    // ---- views (runner) end
};

}  // namespace rq
