// LoadChannel and WriteChannel: one file into one channel by type, and back.
//
// The readers (WavClass, RawFormats) only read; the order of the user's messages, the
// clearing and naming of channels, the preparation and the rate adoption live here.
#include <cstdio>
#include <cstring>

#include "ir/RawFormats.h"
#include "ir/WavClass.h"
#include "plugin/PlugInState.h"

namespace rq {

// Loads read the whole file into a local SampleFileData first and touch the channels only once the
// reader has succeeded, or to blank the path when the sample width is wrong. LoadChannel picks the
// wave or raw path by type, and each path reports the channels it filled as a bit mask. Those
// channels are then prepared, the file's rate is adopted, and OnChannelsLoaded runs last.
// WriteChannel goes the other way, handing one channel's samples and the current rate to the file
// writers.
static_assert(kMaxSamples == kSampleFileFrameLimit, "a channel holds what a reader keeps");

namespace {

constexpr const char* kLengthLimitText =
    "The file exceeds the limit allowed (%d samples).\nThe data will be truncated.";

void CopyText(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src); }

// For a two-channel file the name gets a suffix chosen by column, while filePath keeps the bare
// path. Text too long for a field is cut and still terminated.
void NameChannel(ChannelData& ch, const char* path, int column, bool twoChannelFile) {
    if (twoChannelFile)
        std::snprintf(ch.channelName, sizeof ch.channelName,
                      column == 0 ? "%s (LEFT channel)" : "%s (RIGHT channel)", path);
    else
        CopyText(ch.channelName, sizeof ch.channelName, path);
    CopyText(ch.filePath, sizeof ch.filePath, path);
}

// sampleCount must follow the vector's size, because WriteChannel builds its span from the count.
void Fill(ChannelData& ch, const std::vector<double>& column) {
    ch.samples = column;
    ch.sampleCount = static_cast<int>(column.size());
}

}  // namespace

// A rate of zero or less leaves the current one alone. The message has to precede SetSampleRate,
// since it depends on the old rate still being in place.
void PlugInState::ApplySampleRate(int rate, bool warn) {
    if (rate <= 0) return;
    if (warn && rate != sampleRate) {
        char text[160];
        std::snprintf(
            text, sizeof text,
            "File sample rate differs from current rate.\nSample rate will be set to %d Hz", rate);
        messages->Show(text, "Warning", MsgButtons::Ok);
    }
    SetSampleRate(rate);
}

// Returns -1 on failure, 1 for a single-channel file and 2 for more channels; LoadChannel turns
// the 1 into a rate warning.
int PlugInState::ReadWaveInto(int c, const char* path, bool interactive, int& rateOut,
                              int& filled) {
    SampleFileData data;
    int r = ReadWaveFile(wavFile, path, data);
    // -2 means a readable wave whose samples are not two bytes wide. Other failures return without
    // a message and leave the channel as it was.
    if (r == -2) {
        messages->Show("The data type does not match", "Warning", MsgButtons::Ok);
        std::memset(channels[c].filePath, 0, sizeof channels[c].filePath);
        ShowChannelName(c, " ");
        return -1;
    }
    if (r != 0) return -1;

    ShowChannelName(c, path);
    InvalidateChannel(c, kInvalidateNewData);

    bool both = false;
    if (data.fileChannels > 1 && interactive)
        both = messages->Show("Multichannel file detected:\nopen first two channels?", "Warning",
                              MsgButtons::YesNo) == kAnswerYes;
    // The reader has already cut the columns to the limit, so the answer to this message changes
    // nothing.
    if (data.truncated) {
        char text[160];
        std::snprintf(text, sizeof text, kLengthLimitText, kMaxSamples);
        messages->Show(text, "Warning", MsgButtons::Ok);
    }

    if (data.fileChannels == 1) {
        NameChannel(channels[c], path, c, false);
        Fill(channels[c], data.channels[0]);
        filled = 1 << c;
    } else if (both) {
        // Channel c was invalidated above, so only its partner is left: c = 1 gives 0.
        const int other = 1 - c;
        InvalidateChannel(other, kInvalidateNewData);
        for (int k = 0; k < 2; ++k) {
            NameChannel(channels[k], path, k, true);
            Fill(channels[k], data.channels[k]);
            ShowChannelName(k, channels[k].channelName);
        }
        for (ViewSlot& v : viewSlots) v.rangeSaved = 0;
        pairLoaded = 1;
        filled = 3;
    } else {
        // Without a pair, channel c takes the column of its own number: loading into channel 1
        // keeps the file's second column.
        NameChannel(channels[c], path, c, true);
        Fill(channels[c], data.channels[c]);
        ShowChannelName(c, channels[c].channelName);
        filled = 1 << c;
    }
    rateOut = static_cast<int>(data.sampleRate);
    // A single-channel file warns about a rate change; a pair changes it silently.
    return data.fileChannels == 1 ? 1 : 2;
}

int PlugInState::ReadRawInto(int c, const char* path, int type, int count, int openAll,
                             int& filled) {
    // ReadRawFile rejects any count but 1 or 2, so everything else is read as mono.
    if (count != 2) count = 1;
    SampleFileData data;
    if (ReadRawFile(path, type, count, data) != 0) return -1;

    const bool all = count == 2 && openAll;
    if (all) {
        for (int k = 0; k < 2; ++k) {
            InvalidateChannel(k, kInvalidateNewData);
            NameChannel(channels[k], path, k, true);
            ShowChannelName(k, channels[k].channelName);
        }
    } else {
        InvalidateChannel(c, kInvalidateNewData);
        NameChannel(channels[c], path, c, count == 2);
        ShowChannelName(c, channels[c].channelName);
    }

    // A file shorter than one frame gets here: 3 bytes of 32-bit floats give 3 / 4 = 0 frames. The
    // channel is already invalidated and renamed, but filled stays 0.
    if (data.frames < 1) {
        messages->Show("Invalid Data", "Warning", MsgButtons::Ok);
        return 0;  // a successful load of an empty channel; the rate is still adopted
    }
    if (data.truncated) {
        char text[160];
        std::snprintf(text, sizeof text, kLengthLimitText, kMaxSamples);
        messages->Show(text, "Warning", MsgButtons::Ok);
    }
    if (all) {
        Fill(channels[0], data.channels[0]);
        Fill(channels[1], data.channels[1]);
        filled = 3;
    } else {
        // A mono file has only column 0, whichever channel it is loaded into.
        Fill(channels[c], data.channels[count == 2 ? c : 0]);
        filled = 1 << c;
    }
    return 0;
}

int PlugInState::LoadChannel(int c, const char* path, int type, bool interactive, int rate,
                             int channelCount, int openAll, int /*filterIndex*/) {
    if (c < 0 || c > 1) return -1;
    if (!path || !path[0]) {
        std::memset(channels[c].filePath, 0, sizeof channels[c].filePath);
        ShowChannelName(c, " ");
        return -1;
    }
    // Keep our own bounded copy: the caller's buffer may be one of the channel fields that
    // the reader is about to clear.
    char file[kPathBytes];
    // The copy also keeps NameChannel from printing a field onto itself, which snprintf does not
    // allow. Paths longer than the buffer are cut.
    CopyText(file, sizeof file, path);

    int rateToAdopt = 0;
    bool warn = false;
    int filled = 0;  // bit k: channel k received data
    if (type == kFileWave16) {
        int r = ReadWaveInto(c, file, interactive, rateToAdopt, filled);
        if (r < 0) return -1;
        warn = r == 1;
    } else if (type >= kFileInt8 && type <= kFileFloat64) {
        if (ReadRawInto(c, file, type, channelCount, openAll, filled) != 0) return -1;
        rateToAdopt = rate;
    } else {
        // Car-ambient and session files have their own readers; an unknown type never loads.
        return -1;
    }

    // With filled = 2 only channel 1 is prepared; 3 prepares both.
    for (int k = 0; k < 2; ++k)
        if ((filled >> k) & 1) PrepareChannel(k, type);
    ApplySampleRate(rateToAdopt, warn);
    if (filled) OnChannelsLoaded();
    return 0;
}

// Returns 1 for success and 0 for failure, unlike the loaders. An empty channel gives 0 for every
// type: WriteWaveFile refuses an empty span, and the raw branch checks the count itself.
int PlugInState::WriteChannel(int c, const char* path, int type) {
    if (c < 0 || c > 1 || !path) return 0;
    const ChannelData& ch = channels[c];
    std::span<const double> s(ch.samples.data(), static_cast<size_t>(ch.sampleCount));
    if (type == kFileWave16) return WriteWaveFile(wavFile, path, s, sampleRate) == 0 ? 1 : 0;
    if (type < kFileInt8 || type > kFileFloat64 || ch.sampleCount == 0) return 0;
    WriteRawFile(path, type, s);
    return 1;  // a raw file that cannot be created still reports success
}

}  // namespace rq
