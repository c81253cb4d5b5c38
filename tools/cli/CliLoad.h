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
constexpr int kExitLoad = 1;   // a file did not load (the plug-in's message says why)
constexpr int kExitUsage = 2;  // the command line is wrong

// How the files are read.
struct LoadOptions {
    int type = 0;      // FileType; 0: from each file's extension
    int rate = 48000;  // Hz, for headerless files
    int channels = 1;  // channels per frame of headerless files
    // Session and car-ambient files: the entries to load (--entry, at most two; a single
    // file with two entries fills both channels) and the ambient listening position.
    int entries[2] = {-1, -1};
    int seat = 0, head = 0;  // item data of the "Seat" and "Head Pos" lists
};

// A decimal integer in lo..hi, the whole text.
bool ParseInt(const char* text, long lo, long hi, int& out);

// The FileType the open dialog would offer for this extension (any case); 0 when none fits.
int TypeFromExtension(const std::string& path);

// True for --type, --rate, --entry, --seat and --head, and for --channels when the
// command offers it.
bool IsLoadOption(const std::string& opt, bool withChannels);
// Stores the value of a load option; false when the value is out of range.
bool ParseLoadOption(const std::string& opt, const char* value, LoadOptions& o);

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
};

// Loads files[i] into channel i through PlugInState::LoadChannel. The plug-in's messages
// are printed to `err`, as errors when the load failed and as warnings otherwise. Returns
// false when a file did not load.
bool LoadFiles(rq::PlugInState& st, BatchMessages& msgs, const std::vector<std::string>& files,
               const LoadOptions& o, LoadStyle style, FILE* err);

// Rebuilds the band filters when the bank made for the loaded rate has another division.
void UseBandDivision(rq::PlugInState& st, int bandDivision);

}  // namespace rqcli
