// ViewCatalogue: every 2D view of the plug-in, described once.
//
// A view code has the group in bits 5 and 6 (0 time, 32 spectrum, 64 phase, 96 other), the
// sub-view in bits 0 to 4 and the binaural family in bit 8 (256). The binaural bit names a
// view only in the "other" group: Time, FFT and Phase are the same views whichever family
// the Mono/Binaural list selects. The phase group has four sub-views, chosen by the
// `phaseView` option, each with a slot of its own.
//
// One descriptor per view slot (23), in slot order: which builder makes its curves, its
// captions and home range, whether its x axis may be logarithmic, how its axes convert (the
// dB law per quantity among them), the units its slot starts in and keeps its saved range
// in, the units the "X Scale" / "Y Scale" lists offer, the rows of its options panel, its
// entry in the measurement list and the result records it draws (engine/ResultNeeds.h). The
// runner, the main window, the options panel, the table, the export and the command-line
// tool read this table; the code arithmetic of the view buttons and lists is the helpers'
// below.
//
// Pure data and lookups: no state, thread safe.
#pragma once

#include <span>

#include "engine/ResultNeeds.h"

namespace rq {

enum ViewCode : int {
    kViewTime = 0,
    kViewSpectrum = 32,
    kViewPhase = 64,
    kViewEtc = 96,
    kViewSchroeder = 97,
    kViewReverb = 98,
    kViewDefinition = 99,
    kViewClarity = 100,
    kViewLevel = 101,
    kViewCentreTime = 103,
    kViewSupport = 104,
    kViewMti = 105,
    kViewMtf = 106,
    kViewCepstrum = 107,
    kViewIaccTime = 352,
    kViewItf = 353,
    kViewItdTime = 354,
    kViewItdFreq = 355,
    kViewIld = 356,
    kViewIaccFreq = 357,
};

constexpr int kViewGroupMask = 96;  // bits 5 and 6
constexpr int kViewGroupOther = 96;
constexpr int kViewSubMask = 31;  // bits 0 to 4
constexpr int kViewBinauralBit = 256;
constexpr int kViewSlotCount = 23;
constexpr int kPhaseViewCount = 4;

// The group of a code: 0, 32, 64 or 96.
constexpr int ViewGroup(int viewCode) { return viewCode & kViewGroupMask; }
// A view of the binaural family (352 .. 357 and whatever else carries the bit in group 96).
constexpr bool IsBinauralView(int viewCode) {
    return (viewCode & kViewBinauralBit) != 0 && ViewGroup(viewCode) == kViewGroupOther;
}
// Whether the code carries the binaural family's bit (in any group).
constexpr bool InBinauralFamily(int viewCode) { return (viewCode & kViewBinauralBit) != 0; }
// The sub-view of a code: the measurement list's item data of a view of the "other" group.
constexpr int SubViewOf(int viewCode) { return viewCode & kViewSubMask; }
// What the Time, FFT and Phase buttons make of a code: group `group`, family and sub-view
// kept (the three are the same views in either family).
constexpr int InGroup(int viewCode, int group) {
    return (viewCode & (kViewBinauralBit | kViewSubMask)) | (group & kViewGroupMask);
}
// The view of the "other" group with sub-view `subView` in the family of `viewCode`: what
// the "Other" button and the measurement list choose.
constexpr int OtherView(int viewCode, int subView) {
    return (viewCode & kViewBinauralBit) + kViewGroupOther + (subView & kViewSubMask);
}
// The code in the mono (false) or binaural (true) family.
constexpr int InFamily(int viewCode, bool binaural) {
    return binaural ? viewCode | kViewBinauralBit : viewCode & ~kViewBinauralBit;
}

// Which builder of the runner makes a view's curves.
enum class ViewBuilder { Time, Spectrum, Phase, Decay, Band, Speech, Binaural };

// How a view's y axis converts.
enum class YFamily { None, Normalize, Level, Angle, Time };
struct ViewAxes {
    bool xTime = false;            // x among sec / msec / Samples / cm
    bool xMsecOnly = false;        // x only between sec and msec (cepstrum)
    bool xDistanceLabel = false;   // x label becomes "Distance" for cm
    YFamily y = YFamily::None;
    int dbLaw = 20;                // 10 for energy curves and energy ratios
    bool referenceLevels = false;  // curves carry a broadband referenceLevel (band views)
};

// Where a view's home x range ends.
enum class HomeX {
    Fixed,       // x0 .. x1
    LastBand,    // 0 .. the last band centre
    Nyquist,     // 0 .. fs/2
    LastErb,     // 0 .. the last ERB centre
    FromData,    // the home range is not written: the data set it
};
struct HomeRange {
    HomeX kind = HomeX::FromData;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// One entry of the "X Scale" / "Y Scale" lists: its text and its item data (a unit code).
struct UnitChoice {
    const char* text = nullptr;
    int code = 0;
};
constexpr int kMaxUnitChoices = 4;
struct UnitChoices {
    UnitChoice items[kMaxUnitChoices] = {};
    int count = 0;
    std::span<const UnitChoice> All() const { return {items, static_cast<std::size_t>(count)}; }
};

// A row of the options panel and what its control holds.
enum class OptionKind { None, List, Check, WideCheck };
enum class OptionContent {
    None,
    Bandwidth,      // "Octave" / "Third"
    BandFilter,     // "BroadBand" and one entry per designed band
    FftSize,        // the FFT lengths with their bin spacing
    Window,         // the nine windows
    Smoothing,      // "None" and the smoothing choices
    PhaseView,      // the four phase sub-views
    ShowArrival,    // "Show Arrival"
    ShowSelectors,  // "Show IR Selectors"
    ShowSchroeder,  // "Show Schroeder"
    Broadband,      // "BroadBand Val"
};
struct OptionRow {
    OptionKind kind = OptionKind::None;
    OptionContent content = OptionContent::None;
    const char* caption = "";  // the label beside the control
    const char* text = "";     // a check box's own caption
};
constexpr int kOptionRows = 4;

struct ViewDescriptor {
    int code = 0;           // ViewCode
    int phaseView = 0;      // sub-view of the phase group, else 0
    const char* cliName;    // the command-line tool's name of the view
    ViewBuilder builder;
    // Captions.
    const char* title;
    const char* xLabel;
    const char* xUnitText;
    const char* yLabel;
    const char* yUnitText;
    HomeRange home;
    bool logAllowed;  // "Log Scale" may apply
    ViewAxes axes;
    // The slot: the units its curves are built in (the saved range's units), and the units
    // it first shows.
    int baseXUnit, baseYUnit;
    int shownXUnit, shownYUnit;
    UnitChoices xUnits, yUnits;
    bool offersDbSpl;  // "dBSPL" joins the y list when both channels are calibrated
    // Options panel.
    OptionRow rows[kOptionRows];
    bool lagBox;  // the "lag [ms]" box replaces the first row's control
    // Measurement list ("Other" group): entry text and position, -1 when not listed.
    const char* listText;
    int listPosition;
    // The result records its curves are drawn from (ResultNeed bits).
    unsigned needs;
};

// Every slot, in slot order.
std::span<const ViewDescriptor> ViewCatalogue();

// The slot of a view: for the time group the time slot, for the spectrum group the spectrum
// slot, for the phase group the phase slot plus phaseView (0 .. 3), otherwise the slot of the
// exact code; -1 when no view has that code.
int ViewSlotOf(int viewCode, int phaseView);
// The descriptor of a view, or null when no view has that code.
const ViewDescriptor* FindView(int viewCode, int phaseView);
// The descriptor of a slot (0 .. kViewSlotCount-1).
const ViewDescriptor& ViewOfSlot(int slot);
// The view of a command-line name; null when none.
const ViewDescriptor* FindViewByName(const char* name);

// How a view's axes convert (default axes for an unknown code).
ViewAxes AxesOfView(int viewCode, int phaseView);
// The dB law of a view's y quantity: 10 for energies and energy ratios, 20 otherwise.
int DbLawOfView(int viewCode);
// Whether a view's curves run over the channels' samples, one point a sample (the time
// signal, ETC and Schroeder curves): its home range then spans the longest channel, and
// moves with the channels and the rate.
bool RangeFollowsChannels(int viewCode);
// Whether `from` -> `to` is a conversion the view's x / y axis knows.
bool XConvertible(const ViewAxes& a, int from, int to);
bool YConvertible(const ViewAxes& a, int from, int to);

}  // namespace rq
