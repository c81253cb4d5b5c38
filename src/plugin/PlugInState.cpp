// PlugInState: construction, the invalidation, preparation, the commands and their one build,
// and the persisted block.
#include "plugin/PlugInState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "analysis/Binaural.h"
#include "analysis/Spectrum.h"
#include "analysis/Speech.h"

namespace rq {

namespace {

constexpr Colour kColourSets[4][8] = {
    {0xFFFFFF, 0xAFAFAF, 0x787878, 0x8080BF, 0xFF731E, 0x808040, 0x808000, 0x48FD36},
    {0x2727FD, 0x36FDED, 0x48FD36, 0xFF4157, 0xFDF636, 0x3685FD, 0xD2D2D2, 0x408000},
    {0x000000, 0xAFAFAF, 0x383838, 0x8080BF, 0x808080, 0x808040, 0x808000, 0x48FD36},
    {0x2727FD, 0x16BEBA, 0x48FD36, 0xFF4157, 0xFDF636, 0x3685FD, 0x282828, 0x408000},
};

void PutLe32(unsigned char* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}

int32_t GetLe32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

namespace {

// A host that answers a rate outside the sane range gets the plug-in's default.
int SaneHostRate(int rate) { return SampleRateInRange(rate) ? rate : 48000; }

}  // namespace

PlugInState::PlugInState(const HostAnswers& host)
    : store(host.sampleFormat == 2 ? 2147483392.0 : 32768.0),
      engine(store, SaneHostRate(host.rate), kThirdOctaveBands) {
    const int rate = SaneHostRate(host.rate);
    messages = &silent_;
    entryDialogs = &noEntryDialogs_;

    // The plug-in's copies of the kernels' tables (the kernels own the values).
    std::copy(rq::modulationFrequencies.begin(), rq::modulationFrequencies.end(),
              modulationFrequencies);
    smoothingChoices[0] = 0;  // "None"
    std::copy(rq::smoothingChoices.begin(), rq::smoothingChoices.end(), smoothingChoices + 1);
    std::copy(rq::octaveEdges().begin(), rq::octaveEdges().end(), octaveEdges);
    std::copy(rq::thirdOctaveEdges().begin(), rq::thirdOctaveEdges().end(), thirdOctaveEdges);
    for (int i = 0; i < kWindowCount; ++i) {
        windowTable[i].code = i;
        // The names are format literals; formatting them once yields the shown names.
        std::snprintf(windowTable[i].name, sizeof windowTable[i].name, kWindowNames[i], 0);
    }

    // Each slot starts in the units its view is first shown in, its saved range in the
    // units its curves are built in.
    for (int s = 0; s < kViewSlotCount; ++s) {
        const ViewDescriptor& d = ViewOfSlot(s);
        ViewSlot& v = viewSlots[s];
        v.viewCode = d.code;
        v.xUnit = d.shownXUnit;
        v.yUnit = d.shownYUnit;
        v.rangeXUnit = d.baseXUnit;
        v.rangeYUnit = d.baseYUnit;
    }

    std::memcpy(colourSets, kColourSets, sizeof kColourSets);
    for (int c = 0; c < 2; ++c)
        std::memcpy(store[c].curveColours, colourSets[c], sizeof store[c].curveColours);

    filterChain.SetSampleRate(rate);
    store.filterStage = &filterChain;

    openOptions.rawSampleRate = rate;
    openOptions.rawChannelCount = 1;
    openOptions.rawOpenAll = 0;
    openOptions.filterIndex = 1;
    optionsCopy = options;

    maxLagSamples = static_cast<int>(std::floor(rate * 0.001));
}

PlugInState::~PlugInState() {
    store.filterStage = nullptr;
    FreeVector(diffSumBackup);
}

void PlugInState::InvalidateChannel(int c, int mode) {
    if (c < 0 || c > 1) return;
    if (mode == kInvalidateNewData) {
        store.Reset(c);
        sessionItem[c] = -1;
        ambientItem[c] = -1;
    }
    engine.Drop(c, mode);
    // What the table shows was just dropped: it fills again (with new results) after the
    // command's build.
    Touch(kRefreshTable);
}

void PlugInState::PrepareChannel(int c, int type) {
    if (store.Prepare(c, type)) messages->Show("Data Overflow", "Warning", MsgButtons::Ok);
}

// ---- commands -------------------------------------------------------------------------------

void PlugInState::Touch(unsigned changes) {
    const unsigned now = changes & ~kChangesAfterBuild;
    if (now) OnChanged(now);
    pendingChanges_ |= changes & kChangesAfterBuild;
    if (commandDepth_ == 0) {
        // Outside every command: the follow-ups go out at once.
        ++commandDepth_;
        EndCommand();
    }
}

void PlugInState::RequestBuild() {
    buildPending_ = true;
    if (commandDepth_ == 0) {
        ++commandDepth_;
        EndCommand();
    }
}

void PlugInState::EndCommand() {
    if (--commandDepth_ > 0) return;
    // Held as a command while it runs: what the build and the windows ask for meanwhile
    // waits for the next round instead of recursing.
    ++commandDepth_;
    while (buildPending_ || pendingChanges_) {
        if (buildPending_) {
            buildPending_ = false;
            BuildCurrentView();
        }
        // The table and the 3D window follow the view just built.
        const unsigned after = pendingChanges_;
        pendingChanges_ = 0;
        if (after) OnChanged(after);
    }
    --commandDepth_;
}

int PlugInState::BuildCurrentView() {
    if (!viewGraph) return 0;
    NullProgress none;
    return BuildView(*viewGraph, viewProgress ? *viewProgress : none);
}

bool PlugInState::CheckSampleRate(long long rate, const char* consequence, bool tell) {
    if (SampleRateInRange(rate)) return true;
    if (!tell) return false;
    char text[200];
    std::snprintf(text, sizeof text, "The sample rate %lld Hz is outside %d to %d Hz.%s%s", rate,
                  kMinSampleRate, kMaxSampleRate, consequence ? "\n" : "",
                  consequence ? consequence : "");
    messages->Show(text, "Warning", MsgButtons::Ok);
    return false;
}

std::vector<unsigned char> PlugInState::SerializeState() const {
    std::vector<unsigned char> b(kStateBytes, 0);
    unsigned char* p = b.data();
    PutLe32(p + 0, sessionItem[0]);
    PutLe32(p + 4, sessionItem[1]);
    PutLe32(p + 8, ambientItem[0]);
    PutLe32(p + 12, ambientItem[1]);
    PutLe32(p + 16, openOptions.rawSampleRate);
    PutLe32(p + 20, openOptions.rawChannelCount);
    PutLe32(p + 24, openOptions.rawOpenAll);
    PutLe32(p + 28, openOptions.filterIndex);
    int off = 32;
    for (int c = 0; c < 2; ++c) {
        // The path slot is zero-padded; a path that fills the slot keeps its last byte 0.
        std::memcpy(p + off, store[c].filePath, kPathBytes - 1);
        off += kPathBytes;
        PutLe32(p + off, store[c].fileType);
        off += 4;
    }
    return b;
}

int PlugInState::RestoreState(const unsigned char* block, int size) {
    if (!block || size < kStateBytes) return 0;
    // The loads and their rates build the view once, when the restore is done.
    Command command(*this);
    sessionItem[0] = GetLe32(block + 0);
    sessionItem[1] = GetLe32(block + 4);
    ambientItem[0] = GetLe32(block + 8);
    ambientItem[1] = GetLe32(block + 12);
    // A host's block may hold anything: each option is held to its range, and one outside it
    // takes its initial value (the current rate, one channel, not all, the first type), so
    // the loads below and the block saved back are valid.
    const int32_t rawRate = GetLe32(block + 16), rawCount = GetLe32(block + 20);
    const int32_t rawAll = GetLe32(block + 24), filter = GetLe32(block + 28);
    openOptions.rawSampleRate = SampleRateInRange(rawRate) ? rawRate : SampleRate();
    openOptions.rawChannelCount = rawCount == 1 || rawCount == 2 ? rawCount : 1;
    openOptions.rawOpenAll = rawAll == 0 || rawAll == 1 ? rawAll : 0;
    openOptions.filterIndex = filter >= kFileWave16 && filter <= kFileSession ? filter : 1;

    // Loading channel 0 clears its slots; channel 1 still reads what was stored. Head
    // position and seat are not stored: the restore reads at the last ones the dialog chose
    // (after a restart the driver's seat and the standard head position).
    const int32_t storedSession[2] = {sessionItem[0], sessionItem[1]};
    const int32_t storedAmbient[2] = {ambientItem[0], ambientItem[1]};
    int loaded = 0;
    int off = 32;
    for (int c = 0; c < 2; ++c) {
        sessionItem[c] = storedSession[c];
        ambientItem[c] = storedAmbient[c];
        if (c == 1 && sessionItem[0] < 0) sessionItem[0] = storedSession[0];
        if (c == 1 && ambientItem[0] < 0) ambientItem[0] = storedAmbient[0];
        ambientPosition[c] = AmbientPosition(ambientHeadPosition, ambientSeat);
        // The stored path need not be terminated inside its slot: copy it into a buffer
        // one byte longer so it always is.
        // A slot without a terminator holds no usable path: its prefix could name another
        // file. The channel stays empty.
        const bool terminated = std::memchr(block + off, 0, kPathBytes) != nullptr;
        char path[kPathBytes + 1] = {};
        std::memcpy(path, block + off, kPathBytes);
        off += kPathBytes;
        int type = GetLe32(block + off);
        off += 4;
        if (!terminated) continue;
        const OpenOptions& o = openOptions;
        int r = LoadChannel(c, path, type, false, o.rawSampleRate, o.rawChannelCount, o.rawOpenAll,
                            o.filterIndex);
        if (r != 0) continue;
        previousViewCode = viewCode;
        ++loaded;
        if (loaded == 1 && !controlsEnabled) {
            viewCode = 0;
            controlsEnabled = 1;
            Touch(kChangedFirstLoad | kChangedControls | kChangedView);
            RefreshTimeMarkers();
            UpdateUnitLists();
        }
        if (loaded == 2) {
            pairLoaded = 1;
            Touch(kChangedPair);
        }
    }
    // A slot only names an entry while its channel holds one.
    for (int c = 0; c < 2; ++c) {
        if (store[c].Empty() || store[c].fileType != kFileSession) sessionItem[c] = -1;
        if (store[c].Empty() || store[c].fileType != kFileCarAmbient) ambientItem[c] = -1;
    }
    if (loaded > 0) {
        // A restore that filled only the right channel still offers its Normalize box.
        for (int c = 0; c < 2; ++c)
            if (store[c].sampleCount > 0) normalizeOffered[c] = 1;
        Touch(kChangedControls);
        RequestBuild();
    }
    return loaded;
}

}  // namespace rq
