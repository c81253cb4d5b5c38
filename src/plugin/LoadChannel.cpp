// LoadChannel and WriteChannel: one file into one channel by type, and back.
//
// The readers (ir/WavClass, ir/RawFormats) only read; the order of the user's messages, the
// clearing and naming of channels, the preparation and the rate adoption live here.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ir/FileIo.h"
#include "ir/AmbientFile.h"
#include "ir/RawFormats.h"
#include "ir/SessionFile.h"
#include "ir/WavClass.h"
#include "plugin/PlugInState.h"

namespace rq {

static_assert(kMaxSamples == kSampleFileFrameLimit, "a channel holds what a reader keeps");

namespace {

// A file the reader could not take (it does not open, its header is invalid, it holds no
// channel or no frame): the system's own words for a file that cannot be opened.
constexpr const char* kOpenFailedText = "Error occurred opening file\nFile will not be open";
constexpr const char* kOpenFailedCaption = "Waring";

constexpr const char* kRateRefusedText = "File will not be open";

constexpr const char* kPathTooLongText =
    "The file's path is longer than %d bytes and has no shorter form.\nFile will not be open";

constexpr const char* kLengthLimitText =
    "The file exceeds the limit allowed (%d samples).\nThe data will be truncated.";

void CopyText(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src); }

void NameChannel(ChannelData& ch, const char* path, int column, bool twoChannelFile) {
    if (twoChannelFile)
        std::snprintf(ch.channelName, sizeof ch.channelName,
                      column == 0 ? "%s (LEFT channel)" : "%s (RIGHT channel)", path);
    else
        CopyText(ch.channelName, sizeof ch.channelName, path);
    CopyText(ch.filePath, sizeof ch.filePath, path);
}

void ShowLengthLimit(Messages& messages) {
    char text[160];
    std::snprintf(text, sizeof text, kLengthLimitText, kMaxSamples);
    messages.Show(text, "Warning", MsgButtons::Ok);
}

// An entry's channel name: the path, a blank and the entry's name.
void NameEntry(ChannelData& ch, const char* path, const std::string& entryName) {
    std::snprintf(ch.channelName, sizeof ch.channelName, "%s %s", path, entryName.c_str());
    CopyText(ch.filePath, sizeof ch.filePath, path);
}

}  // namespace

void PlugInState::StoredEntries(const int32_t items[2], int c, int32_t out[2]) const {
    out[0] = items[c];
    out[1] = -1;
    // A block stored with the single entry of channel 1 in the first slot.
    if (c == 1 && items[1] < 0) out[0] = items[0];
}

int PlugInState::ReadSessionInto(int c, const char* path, bool interactive, int& rateOut,
                                 int& filled) {
    int32_t slots[2] = {-1, -1};
    SessionHeader header;
    {
        FileSource source(path);
        if (CheckSessionHeader(source, header) != 0) {
            if (!interactive) return -1;
            messages->Show(kOpenFailedText, kOpenFailedCaption, MsgButtons::Ok);
            return -2;  // the dialog closes as cancelled
        }
    }
    if (interactive) {
        SessionDialogRequest request;
        request.path = path;
        request.header = header;
        request.stored[0] = sessionItem[0];
        request.stored[1] = sessionItem[1];
        if (entryDialogs->ChooseSession(request, slots) != EntryOutcome::kLoad) return -2;
    } else {
        StoredEntries(sessionItem, c, slots);
    }

    SessionData data;
    if (ReadSessionFile(path, slots, data) != 0) {
        if (interactive) messages->Show(kOpenFailedText, kOpenFailedCaption, MsgButtons::Ok);
        return -1;
    }
    const int n = static_cast<int>(data.entries.size());
    if (n == 0) return -1;  // nothing the file holds was asked for: nothing changes
    if (!CheckSampleRate(data.header.sampleRate, kRateRefusedText, interactive)) return -1;
    for (const SessionEntry& e : data.entries)
        if (e.truncated) ShowLengthLimit(*messages);

    const int targets[2] = {n == 2 ? 0 : c, 1};
    for (int k = 0; k < n; ++k) InvalidateChannel(targets[k], kInvalidateNewData);
    for (int k = 0; k < n; ++k) {
        const int t = targets[k];
        const SessionEntry& e = data.entries[static_cast<size_t>(k)];
        NameEntry(store[t], path, e.name);
        store.Fill(t, e.samples);
        ShowChannelName(t, store[t].channelName);
        sessionItem[t] = e.channel;
        filled |= 1 << t;
    }
    // The calibration goes in after the fill: the store's reset sets its defaults.
    for (int k = 0; k < n; ++k) {
        ChannelData& ch = store[targets[k]];
        ch.splOffsetDb = data.entries[static_cast<size_t>(k)].calibration;
        ch.splReference = data.reference;
        ch.splAvailable = 1;
    }
    if (n == 2) {
        for (ViewSlot& v : viewSlots) v.rangeSaved = 0;
    }
    rateOut = data.header.sampleRate;
    return 0;
}

int PlugInState::ReadAmbientInto(int c, const char* path, bool interactive, int& filled) {
    int32_t slots[2] = {-1, -1};
    int position = ambientPosition[c];
    if (interactive) {
        AmbientDialogRequest request;
        {
            FileSource source(path);
            CheckAmbientHeader(source, request.header);
        }
        // A file that fails the check still gets its dialog: the header label says why
        // while the error is shown, then the dialog closes as cancelled.
        request.messages = messages;
        request.path = path;
        request.stored[0] = ambientItem[0];
        request.stored[1] = ambientItem[1];
        request.headPosition = ambientHeadPosition;
        request.seat = ambientSeat;
        int head = ambientHeadPosition, seat = ambientSeat;
        const EntryOutcome outcome = entryDialogs->ChooseAmbient(request, slots, head, seat);
        ambientHeadPosition = head;
        ambientSeat = seat;
        if (outcome != EntryOutcome::kLoad || request.header.state != AmbientHeaderState::kValid)
            return -2;
        position = AmbientPosition(head, seat);
    } else {
        StoredEntries(ambientItem, c, slots);
    }

    std::vector<AmbientEntry> entries;
    if (ReadAmbientFile(path, slots, position, entries) != 0) {
        if (interactive) messages->Show(kOpenFailedText, kOpenFailedCaption, MsgButtons::Ok);
        return -1;
    }
    const int n = static_cast<int>(entries.size());
    if (n == 0) return -1;

    const int targets[2] = {n == 2 ? 0 : c, 1};
    for (int k = 0; k < n; ++k) InvalidateChannel(targets[k], kInvalidateNewData);
    for (int k = 0; k < n; ++k) {
        const int t = targets[k];
        const AmbientEntry& e = entries[static_cast<size_t>(k)];
        NameEntry(store[t], path, e.name);
        store.Fill(t, e.samples);
        store[t].splAvailable = 0;
        ShowChannelName(t, store[t].channelName);
        ambientItem[t] = e.entry;
        ambientPosition[t] = position;
        filled |= 1 << t;
    }
    if (n == 2) {
        for (ViewSlot& v : viewSlots) v.rangeSaved = 0;
    }
    return 0;
}

bool PlugInState::AdoptFileRate(int rate, bool warn) {
    if (rate <= 0) return false;
    if (warn && rate != SampleRate()) {
        char text[160];
        std::snprintf(
            text, sizeof text,
            "File sample rate differs from current rate.\nSample rate will be set to %d Hz", rate);
        messages->Show(text, "Warning", MsgButtons::Ok);
    }
    if (rate == SampleRate()) return false;
    if (!CheckSampleRate(rate, "It is not used.")) {
        Touch(kChangedControls);  // the rate box shows the rate in force
        return false;
    }
    ChangeRate(rate);
    return true;
}

int PlugInState::ReadWaveInto(int c, const char* path, bool interactive, int& rateOut,
                              int& filled) {
    SampleFileData data;
    int r = waveReader ? waveReader(path, store.sampleLimit, data)
                       : ReadWaveFile(wavFile, path, data, store.sampleLimit);
    if (r == -2) {
        messages->Show("The data type does not match", "Warning", MsgButtons::Ok);
        std::memset(store[c].filePath, 0, sizeof store[c].filePath);
        ShowChannelName(c, " ");
        return -1;
    }
    if (r != 0) {
        if (interactive) messages->Show(kOpenFailedText, kOpenFailedCaption, MsgButtons::Ok);
        return -1;
    }
    // A header rate outside the sane range is refused before anything changes.
    if (!CheckSampleRate(data.sampleRate, kRateRefusedText, interactive)) return -1;

    ShowChannelName(c, path);
    InvalidateChannel(c, kInvalidateNewData);

    bool both = false;
    if (data.fileChannels > 1 && interactive)
        both = messages->Show("Multichannel file detected:\nopen first two channels?", "Warning",
                              MsgButtons::YesNo) == kAnswerYes;
    if (data.truncated) {
        char text[160];
        std::snprintf(text, sizeof text, kLengthLimitText, store.sampleLimit);
        messages->Show(text, "Warning", MsgButtons::Ok);
    }

    if (data.fileChannels == 1) {
        NameChannel(store[c], path, c, false);
        store.Fill(c, data.channels[0]);
        filled = 1 << c;
    } else if (both) {
        const int other = 1 - c;
        InvalidateChannel(other, kInvalidateNewData);
        for (int k = 0; k < 2; ++k) {
            NameChannel(store[k], path, k, true);
            store.Fill(k, data.channels[k]);
            ShowChannelName(k, store[k].channelName);
        }
        for (ViewSlot& v : viewSlots) v.rangeSaved = 0;
        pairLoaded = 1;
        filled = 3;
    } else {
        NameChannel(store[c], path, c, true);
        store.Fill(c, data.channels[c]);
        ShowChannelName(c, store[c].channelName);
        filled = 1 << c;
    }
    rateOut = static_cast<int>(data.sampleRate);
    // A single-channel file warns about a rate change; a pair changes it silently.
    return data.fileChannels == 1 ? 1 : 2;
}

int PlugInState::ReadRawInto(int c, const char* path, int type, int count, int openAll,
                             bool interactive, int& filled) {
    if (count != 2) count = 1;
    SampleFileData data;
    if (ReadRawFile(path, type, count, data, store.sampleLimit) != 0) {
        if (interactive) messages->Show(kOpenFailedText, kOpenFailedCaption, MsgButtons::Ok);
        return -1;
    }
    FillRawInto(c, path, data, count, openAll, filled);
    return 0;
}

void PlugInState::FillRawInto(int c, const char* path, const SampleFileData& data, int count,
                              int openAll, int& filled) {
    const bool all = count == 2 && openAll;
    if (all) {
        for (int k = 0; k < 2; ++k) {
            InvalidateChannel(k, kInvalidateNewData);
            NameChannel(store[k], path, k, true);
            ShowChannelName(k, store[k].channelName);
        }
    } else {
        InvalidateChannel(c, kInvalidateNewData);
        NameChannel(store[c], path, c, count == 2);
        ShowChannelName(c, store[c].channelName);
    }

    if (data.frames < 1) {
        // A successful load of an empty channel; the rate is still adopted.
        messages->Show("Invalid Data", "Warning", MsgButtons::Ok);
        return;
    }
    if (data.truncated) {
        char text[160];
        std::snprintf(text, sizeof text, kLengthLimitText, store.sampleLimit);
        messages->Show(text, "Warning", MsgButtons::Ok);
    }
    if (all) {
        store.Fill(0, data.channels[0]);
        store.Fill(1, data.channels[1]);
        filled = 3;
    } else {
        store.Fill(c, data.channels[count == 2 ? c : 0]);
        filled = 1 << c;
    }
}

int PlugInState::LoadChannel(int c, const char* path, int type, bool interactive, int rate,
                             int channelCount, int openAll, int /*filterIndex*/) {
    if (c < 0 || c > 1) return -1;
    if (!path || !path[0]) {
        std::memset(store[c].filePath, 0, sizeof store[c].filePath);
        ShowChannelName(c, " ");
        return -1;
    }
    // The channel keeps the file's path in a slot of kPathBytes: a path too long for it is
    // kept in its short form where the system has one, and refused otherwise (a shortened
    // path could name another file).
    const std::string storable = StorablePath(path, kPathBytes - 1);
    if (storable.empty()) {
        if (interactive) {
            char text[kPathBytes + 400];
            std::snprintf(text, sizeof text, kPathTooLongText, kPathBytes - 1);
            messages->Show(text, kOpenFailedCaption, MsgButtons::Ok);
        }
        return -1;
    }
    // Keep our own copy: the caller's buffer may be one of the channel fields that the
    // reader is about to clear.
    char file[kPathBytes];
    CopyText(file, sizeof file, storable.c_str());

    int rateToAdopt = 0;
    bool warn = false;
    int filled = 0;  // bit k: channel k received data
    if (type == kFileWave16) {
        int r = ReadWaveInto(c, file, interactive, rateToAdopt, filled);
        if (r < 0) return -1;
        warn = r == 1;
    } else if (type >= kFileInt8 && type <= kFileFloat64) {
        if (!CheckSampleRate(rate, kRateRefusedText, interactive)) return -1;
        if (ReadRawInto(c, file, type, channelCount, openAll, interactive, filled) != 0) return -1;
        rateToAdopt = rate;
    } else if (type == kFileSession || type == kFileCarAmbient) {
        const int r = type == kFileSession
                          ? ReadSessionInto(c, file, interactive, rateToAdopt, filled)
                          : ReadAmbientInto(c, file, interactive, filled);
        if (r != 0) return r;
        if (type == kFileCarAmbient) rateToAdopt = kAmbientSampleRate;
        warn = true;
    } else {
        return -1;  // an unknown type never loads; the channel stays as it was
    }
    FinishLoad(filled, type, rateToAdopt, warn, interactive);
    return 0;
}

int PlugInState::LoadSamples(int c, const MemorySamples& m, bool openAll) {
    if (c < 0 || c > 1) return -1;
    const int columns = static_cast<int>(m.columns.size());
    if (columns < 1 || columns > 2) return -1;
    size_t frames = m.columns[0].size();
    for (const std::vector<double>& column : m.columns) frames = std::min(frames, column.size());
    if (!CheckSampleRate(m.rate, kRateRefusedText)) return -1;

    // As a headerless file with these columns reads: frames past the store's limit are cut.
    SampleFileData data;
    data.fileChannels = columns;
    data.totalFrames = static_cast<int64_t>(frames);
    data.frames = std::min<int64_t>(data.totalFrames, store.sampleLimit);
    data.truncated = data.totalFrames > data.frames;
    for (const std::vector<double>& column : m.columns)
        data.channels.emplace_back(column.begin(),
                                   column.begin() + static_cast<std::ptrdiff_t>(data.frames));
    int filled = 0;
    FillRawInto(c, m.path.c_str(), data, columns, openAll ? 1 : 0, filled);
    // The names the samples came with (a file's entries), in place of the file load's.
    for (int k = 0; k < 2; ++k) {
        if (!((filled >> k) & 1)) continue;
        const int column = columns == 2 ? k : 0;
        ChannelData& ch = store[k];
        if (!m.names[column].empty()) {
            CopyText(ch.channelName, sizeof ch.channelName, m.names[column].c_str());
            ShowChannelName(k, ch.channelName);
        }
        ch.splOffsetDb = m.splOffsetDb[column];
        ch.splReference = m.splReference[column];
        ch.splAvailable = m.splAvailable[column];
    }
    FinishLoad(filled, m.fileType, m.rate, false, false);
    return 0;
}

void PlugInState::FinishLoad(int filled, int type, int rateToAdopt, bool warn, bool interactive) {
    // Whatever the load makes stale is built once, after it.
    Command command(*this);
    // The loaded samples are checked as they came (the overflow's message first), then the
    // file's rate is put in force, so that the filter chain is designed for it before the
    // working samples are derived: each filled channel is derived once.
    for (int k = 0; k < 2; ++k)
        if (((filled >> k) & 1) && store.CheckLoaded(k))
            messages->Show("Data Overflow", "Warning", MsgButtons::Ok);
    const bool rateChanged = AdoptFileRate(rateToAdopt, warn);
    // A load applies the filters of both channels (a bypass ends): the other channel is
    // derived again only where that changes its samples.
    for (int k = 0; k < 2; ++k) {
        const bool wasBypassed = filterChain.Bypassed(k);
        filterChain.EndBypass(k);
        filterApplied[k] = FilterChain::Modifies(filterChain.settings[k], filterChain.SampleRate());
        if ((filled >> k) & 1) {
            store.FinishPrepare(k, type);
        } else if (store[k].sampleCount > 0 && (wasBypassed || (rateChanged && filterApplied[k]))) {
            RederiveChannel(k);
        } else {
            continue;
        }
        // A chain that cannot keep the new samples finite has silenced them: say so.
        if (filterChain.Overflowed(k)) ReportFilterOverflow();
    }
    if (filled) {
        // New files bring new arrivals and selections: the markers and the "Show Arrival"
        // text follow at once (the build redraws them); the filter window shows the channels.
        if (viewGraph) {
            if (controlsEnabled && ViewGroup(viewCode) == kViewTime)
                RefreshTimeMarkers();
            else
                UpdateArrivalMarkers(*viewGraph);
        }
        Touch(kChangedLoaded | kChangedFilter);
    }
    if (filled == 3 && (type == kFileSession || type == kFileCarAmbient)) Touch(kChangedPair);
    if (filled && interactive && (type == kFileSession || type == kFileCarAmbient))
        BringMainWindowForward();
}

int PlugInState::WriteChannel(int c, const char* path, int type, std::string* error) {
    if (c < 0 || c > 1 || !path) return 0;
    const ChannelData& ch = store[c];
    if (type < kFileWave16 || type > kFileFloat64) return 0;
    // Nothing to save: whatever file the name holds stays as it was (an empty wave would be a
    // header no reader takes back).
    if (ch.sampleCount == 0) {
        messages->Show(kNoDataToSave, "Warning", MsgButtons::Ok);
        if (error) *error = kNoDataToSave;
        return 0;
    }
    // Integer files get the channel at the scale it was loaded in, so a normalised channel is
    // not saved as fractions that truncate to zero; float files keep the values shown.
    const bool integer =
        type == kFileWave16 || type == kFileInt8 || type == kFileInt16 || type == kFileInt32;
    const std::vector<double> samples =
        integer ? store.FileScaleSamples(c) : std::vector<double>(ch.All().begin(), ch.All().end());
    if (type == kFileWave16)
        return WriteWaveFile(wavFile, path, samples, SampleRate(), error) == 0 ? 1 : 0;
    return WriteRawFile(path, type, samples, error) == 0 ? 1 : 0;
}

}  // namespace rq
