// What the batch commands share for loading: the exit statuses, the options that say how to
// read the files (--type, --rate, --channels), the message seam of a batch run and the load
// loop that turns the plug-in's message boxes into lines on the error stream.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "plugin/PlugInState.h"

namespace rqcli {

constexpr const char* kTool = "ressoquarian-cli";

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitLoad = 1;        // a file did not load (the plug-in's message says why)
constexpr int kExitUsage = 2;       // the command line is wrong
constexpr int kExitIncomplete = 3;  // a result could not be computed or was not finite
constexpr int kExitWrite = 4;       // the output could not be written

// How the files are read.
struct LoadOptions {
    int type = 0;             // FileType; 0: from each file's extension
    int rate = 48000;         // Hz, for headerless files
    int channels = 1;         // channels per frame of headerless files
    bool anyWave = false;     // --any-wave: 8/24/32-bit integer and float wave files too
    bool fullLength = false;  // --full-length: keep up to 2^20 samples a channel
    // Session and car-ambient files: the entries to load (--entry, at most two; a single
    // file with two entries fills both channels) and the ambient listening position.
    int entries[2] = {-1, -1};
    int seat = 0, head = 0;  // item data of the "Seat" and "Head Pos" lists
    bool normalize = false;  // --normalize: both channels' "Normalize" box ticked
};

// True for the load flags (options without a value): --any-wave, and --full-length when
// the command offers it. SetLoadFlag records one.
bool IsLoadFlag(const std::string& opt, bool withFullLength);
void SetLoadFlag(const std::string& opt, LoadOptions& o);
// True, and recorded, for --normalize (the commands that offer it ask for it).
bool TakeNormalize(const std::string& opt, LoadOptions& o);

// A decimal integer in lo..hi, the whole text.
bool ParseInt(const char* text, long lo, long hi, int& out);

// The FileType the open dialog would offer for this extension (any case); 0 when none fits.
int TypeFromExtension(const std::string& path);

// True for --type, --rate, --entry, --seat and --head, and for --channels when the
// command offers it.
bool IsLoadOption(const std::string& opt, bool withChannels);
// Stores the value of a load option; false when the value is out of range.
bool ParseLoadOption(const std::string& opt, const char* value, LoadOptions& o);

// --lag MS: the binaural lag range in milliseconds, 0 .. 1000 as the "lag [ms]" box holds it.
bool ParseLagMs(const char* text, double& ms);
// After the load (which adopts the file's rate): the lag range of the binaural results.
void UseLagMs(rq::PlugInState& st, double ms);

// The plug-in's Messages seam for a batch run. The multichannel question gets the answer
// set for the current load; every other box is kept for the caller to print once the load's
// outcome is known.
class BatchMessages final : public rq::Messages {
public:
    int Show(const char* text, const char*, rq::MsgButtons buttons, bool) override {
        if (buttons == rq::MsgButtons::YesNo) return multichannelAnswer;
        texts.emplace_back(text ? text : "");
        return rq::kAnswerOk;
    }

    int multichannelAnswer = rq::kAnswerYes;
    std::vector<std::string> texts;
};

// What differs between the commands' loads.
struct LoadStyle {
    // The multichannel question is put: a lone two-channel file fills both channels (Yes),
    // in a pair each file gives the column of its own channel (No).
    bool interactive = false;
    // A batch run has no rate the user chose: the first file's is taken without a warning.
    bool quietFirstRate = false;
    // How analyze loads, and every command that reads files as it does: a lone two-channel
    // file fills both channels, and the first file's rate is taken without the warning.
    static LoadStyle AsAnalyze() { return {true, true}; }
};

// Where a command's messages go: straight to a stream, or into a text the caller prints
// later (a batch keeps each file's messages with its record, so they come out in order).
class MessageSink {
public:
    MessageSink(FILE* file) : file_(file) {}
    MessageSink(std::string* text) : text_(text) {}
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    FILE* file_ = nullptr;
    std::string* text_ = nullptr;
};

// What a command analyses: files, read through PlugInState::LoadChannel, or samples a caller
// holds in memory (the Python module's arrays), through PlugInState::LoadSamples; left, then
// right. `samples` given: the files are not read.
struct Inputs {
    std::vector<std::string> files;
    std::vector<rq::MemorySamples> samples;
};

// Loads inputs[i] into channel i, with the readers the flags ask for: the sample limit of
// --full-length, the wide wave reader of --any-wave (a note on `err` for each file it
// converts) and Normalize for --normalize. The plug-in's messages are printed to `err`, as
// errors when the load failed and as warnings otherwise. Returns false when an input did not
// load; `reason` then gets why, in the words printed.
bool LoadInputs(rq::PlugInState& st, BatchMessages& msgs, const Inputs& inputs,
                const LoadOptions& o, LoadStyle style, MessageSink err,
                std::string* reason = nullptr);
// What the messages of a load from memory name: its path, else its channel's name, else
// "left" or "right".
std::string InputName(const rq::MemorySamples& m, int channel);

// The band division asked for (the bank is made again only when it has another one).
void UseBandDivision(rq::PlugInState& st, int bandDivision);

}  // namespace rqcli
