// Loading for the batch commands: option values, file types and the load loop.
#include "tools/cli/CliLoad.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "analysis/Binaural.h"
#include "ir/WideWave.h"

namespace rqcli {

bool ParseInt(const char* text, long lo, long hi, int& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

int TypeFromExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    std::string e = path.substr(dot + 1);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (e == "wav") return rq::kFileWave16;
    if (e == "i08") return rq::kFileInt8;
    if (e == "i16") return rq::kFileInt16;
    if (e == "i32") return rq::kFileInt32;
    if (e == "f32") return rq::kFileFloat32;
    if (e == "f64" || e == "dat") return rq::kFileFloat64;
    if (e == "qsa") return rq::kFileCarAmbient;
    if (e == "ses") return rq::kFileSession;
    return 0;
}

bool IsLoadOption(const std::string& opt, bool withChannels) {
    return opt == "--type" || opt == "--rate" || opt == "--entry" || opt == "--seat" ||
           opt == "--head" || (withChannels && opt == "--channels");
}

bool ParseLoadOption(const std::string& opt, const char* value, LoadOptions& o) {
    if (opt == "--type") return ParseInt(value, rq::kFileWave16, rq::kFileSession, o.type);
    if (opt == "--entry") {
        int* slot = o.entries[0] < 0 ? &o.entries[0] : o.entries[1] < 0 ? &o.entries[1] : nullptr;
        return slot && ParseInt(value, 0, rq::kAmbientEntryCount - 1, *slot);
    }
    if (opt == "--seat") {
        for (const rq::EntryListItem& item : rq::kSeatItems)
            if (ParseInt(value, item.data, item.data, o.seat)) return true;
        return false;
    }
    if (opt == "--head") return ParseInt(value, 0, 7, o.head);
    if (opt == "--rate") return ParseInt(value, 1, 10000000, o.rate);
    if (opt == "--channels") return ParseInt(value, 1, 2, o.channels);
    return false;
}

bool ParseLagMs(const char* text, double& ms) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!end || *end != '\0' || !std::isfinite(v) || v < 0 || v > 1000) return false;
    ms = v;
    return true;
}

void UseLagMs(rq::PlugInState& st, double ms) {
    // The lag box's own operation: the same clamp, rounding and invalidation.
    st.SetLag(ms);
}

bool IsLoadFlag(const std::string& opt, bool withFullLength) {
    return opt == "--any-wave" || (withFullLength && opt == "--full-length");
}

void SetLoadFlag(const std::string& opt, LoadOptions& o) {
    if (opt == "--any-wave") o.anyWave = true;
    if (opt == "--full-length") o.fullLength = true;
}

bool TakeNormalize(const std::string& opt, LoadOptions& o) {
    if (opt != "--normalize") return false;
    o.normalize = true;
    return true;
}

namespace {

// Sets up the state's readers for the flags; the wide wave reader adds a line to `notes` for
// each file it converts (`notes` must outlive the loads).
void UseLoadFlags(rq::PlugInState& st, const LoadOptions& o, std::vector<std::string>& notes) {
    if (o.fullLength) st.store.sampleLimit = rq::kLongestSamples;
    // The box's state survives the clearing a load begins with, so the load applies it.
    if (o.normalize)
        for (int c = 0; c < 2; ++c) st.Channel(c).normalized = 1;
    if (!o.anyWave) return;
    st.waveReader = [&notes](const std::string& path, int64_t limit, rq::SampleFileData& data) {
        rq::WaveEncoding enc;
        const int r = rq::ReadWideWaveFile(path, limit, data, enc);
        if (r == 0 && enc.Converted())
            notes.push_back(std::string(kTool) + ": note: " + path + ": " + enc.Describe() + "\n");
        return r;
    };
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

void MessageSink::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (file_) {
        std::vfprintf(file_, format, args);
    } else if (text_) {
        va_list again;
        va_copy(again, args);
        char small[512];
        const int n = std::vsnprintf(small, sizeof small, format, args);
        if (n >= static_cast<int>(sizeof small)) {
            std::string big(static_cast<size_t>(n) + 1, '\0');
            std::vsnprintf(big.data(), big.size(), format, again);
            text_->append(big.data(), static_cast<size_t>(n));
        } else if (n > 0) {
            text_->append(small, static_cast<size_t>(n));
        }
        va_end(again);
    }
    va_end(args);
}

namespace {

// The plug-in's messages of load i (of `where`), one line each on `err`: errors when the load
// failed, warnings otherwise. A failed load's reason gets them, or says the file could not be
// read when they said nothing.
void ReportLoad(const BatchMessages& msgs, const std::string& where, size_t i, bool failed,
                LoadStyle style, MessageSink err, std::string* reason) {
    bool said = false;
    if (reason) reason->clear();
    for (std::string t : msgs.texts) {
        // One line per message on the error stream.
        std::replace(t.begin(), t.end(), '\n', ' ');
        // A pair whose second file changes the rate is still worth the warning.
        if (style.quietFirstRate && i == 0 && StartsWith(t, "File sample rate differs")) continue;
        err.Printf("%s: %s: %s: %s\n", kTool, failed ? "error" : "warning", where.c_str(),
                   t.c_str());
        if (failed && reason) *reason += (reason->empty() ? "" : " ") + t;
        said = said || failed;
    }
    if (failed && !said) {
        if (reason) *reason = "cannot read the file";
        err.Printf("%s: error: %s: cannot read the file\n", kTool, where.c_str());
    }
}

// Loads files[i] into channel i through PlugInState::LoadChannel.
bool LoadFiles(rq::PlugInState& st, BatchMessages& msgs, const std::vector<std::string>& files,
               const LoadOptions& o, LoadStyle style, MessageSink err, std::string* reason) {
    const bool single = files.size() == 1;
    // A session or ambient file alone with two entries fills both channels: it is loaded
    // once per channel, each time with that channel's entry.
    std::vector<std::string> loads = files;
    const bool entryFile = [&] {
        const int t = o.type ? o.type : TypeFromExtension(files.empty() ? "" : files[0]);
        return t == rq::kFileSession || t == rq::kFileCarAmbient;
    }();
    if (single && entryFile && o.entries[1] >= 0) loads.push_back(files[0]);
    for (size_t i = 0; i < loads.size(); ++i) {
        const std::string& path = loads[i];
        const int channel = static_cast<int>(i);
        const int type = o.type ? o.type : TypeFromExtension(path);
        if (type == 0) {
            if (reason) *reason = "unknown file type; give --type 1..8";
            err.Printf("%s: error: %s: unknown file type; give --type 1..8\n", kTool, path.c_str());
            return false;
        }
        if (type == rq::kFileSession || type == rq::kFileCarAmbient) {
            if (o.entries[i] < 0) {
                if (reason) *reason = "give the entry to load with --entry K";
                err.Printf("%s: error: %s: give the entry to load with --entry K\n", kTool,
                           path.c_str());
                return false;
            }
            // The entries go in as a restore would read them: no dialog.
            st.sessionItem[channel] = st.ambientItem[channel] = o.entries[i];
            st.ambientPosition[channel] = rq::AmbientPosition(o.head, o.seat);
        }
        if (path.size() >= static_cast<size_t>(rq::kPathBytes)) {
            if (reason)
                *reason = "path longer than " + std::to_string(rq::kPathBytes - 1) + " bytes";
            err.Printf("%s: error: %s: path longer than %d bytes\n", kTool, path.c_str(),
                       rq::kPathBytes - 1);
            return false;
        }
        msgs.multichannelAnswer = single ? rq::kAnswerYes : rq::kAnswerNo;
        msgs.texts.clear();
        const int openAll = single && o.channels == 2 ? 1 : 0;
        // The plug-in's only question during a load is the multichannel one, which msgs
        // answers, so "interactive" here means no more than that.
        const bool entries = type == rq::kFileSession || type == rq::kFileCarAmbient;
        const int r = st.LoadChannel(channel, path.c_str(), type, style.interactive && !entries,
                                     o.rate, o.channels, openAll, type);
        const bool failed = r != 0 || st.Channel(channel).Empty();
        ReportLoad(msgs, path, i, failed, style, err, reason);
        if (failed) return false;
    }
    return true;
}

// As files load: one source with two columns fills both channels (the multichannel question
// answered Yes), in a pair each gives the column of its own channel.
bool LoadFromMemory(rq::PlugInState& st, BatchMessages& msgs,
                    const std::vector<rq::MemorySamples>& samples, LoadStyle style, MessageSink err,
                    std::string* reason) {
    const bool single = samples.size() == 1;
    for (size_t i = 0; i < samples.size() && i < 2; ++i) {
        const rq::MemorySamples& m = samples[i];
        const int channel = static_cast<int>(i);
        msgs.texts.clear();
        const int r = st.LoadSamples(channel, m, single);
        const bool failed = r != 0 || st.Channel(channel).Empty();
        ReportLoad(msgs, InputName(m, channel), i, failed, style, err, reason);
        if (failed) return false;
    }
    return true;
}

}  // namespace

bool LoadInputs(rq::PlugInState& st, BatchMessages& msgs, const Inputs& in, const LoadOptions& o,
                LoadStyle style, MessageSink err, std::string* reason) {
    std::vector<std::string> notes;
    UseLoadFlags(st, o, notes);
    const bool loaded = in.samples.empty()
                            ? LoadFiles(st, msgs, in.files, o, style, err, reason)
                            : LoadFromMemory(st, msgs, in.samples, style, err, reason);
    st.waveReader = nullptr;  // it writes into `notes`, which ends here
    for (const std::string& line : notes) err.Printf("%s", line.c_str());
    return loaded;
}

std::string InputName(const rq::MemorySamples& m, int channel) {
    if (!m.path.empty()) return m.path;
    const std::string& name = m.names[m.columns.size() == 2 ? channel : 0];
    return name.empty() ? (channel ? "right" : "left") : name;
}

void UseBandDivision(rq::PlugInState& st, int bandDivision) { st.SetBandDivision(bandDivision); }

}  // namespace rqcli
