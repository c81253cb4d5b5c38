// `ressoquarian-cli batch`: many responses through the analysis of `analyze`, one record per
// input (a file, or a left/right pair found by suffix), written in the order given.
//
// Index:
//   1. options and the input list (files, --list, pairing by suffix)
//   2. one record: the analysis and its TSV rows or JSON line
//   3. the pool: workers, the in-order writer, the progress line
//   4. RunBatchWith, RunBatch
//
// Each input is analysed by AnalyzeFiles in a state of its own, so the workers share nothing
// but the queue. A worker takes the next input only while fewer than two per worker lie
// done-but-unwritten, so memory follows the number of jobs, not the number of files. The
// writer alone touches the streams: a record's messages and its text go out whole and in
// input order, so --jobs changes nothing in the output. A stop (Ctrl-C) is seen before each
// record is written; what was written is complete, what was not is dropped.
#include "tools/cli/BatchCommand.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "dsp/Parallel.h"
#include "ir/FileIo.h"
#include "tools/cli/AnalyzeCommand.h"
#include "tools/cli/CliLoad.h"
#include "tools/cli/Trust.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace rqcli {

void PrintBatchHelp(FILE* out) {
    static const char kHelp[] =
        "ressoquarian-cli batch [options] FILE...\n"
        "ressoquarian-cli batch [options] --list LISTFILE\n"
        "\n"
        "  Analyses every file as 'analyze' does, several at a time, and writes one record per\n"
        "  file (or pair) in the order given, with the numbers 'analyze' prints for it alone.\n"
        "  A file that does not load becomes a record with its reason; the rest go on.\n"
        "\n"
        "  --list LISTFILE     read the files from LISTFILE, one path a line ('-': standard\n"
        "                      input); empty lines are skipped. Adds to the files given.\n"
        "  --pair-suffix L,R   pair files whose names differ only in these suffixes before\n"
        "                      the extension (e.g. _L,_R: seat1_L.wav with seat1_R.wav); the\n"
        "                      pair is one record, its path the left file's. A file without\n"
        "                      its partner in the list is analysed alone, with a warning.\n"
        "  --jobs N            files analysed at once (default: the machine's cores)\n"
        "  --format tsv|jsonl  tsv (default): one header, then one row per file, channel and\n"
        "                      band; jsonl: one JSON object per file, laid out as\n"
        "                      'analyze --format json' with \"path\" and \"status\" in front\n"
        "  --type N, --rate HZ, --channels 1|2, --bands octave|third, --normalize,\n"
        "  --decay plain|lundeby|subtract, --onset plugin|iso, --band-delay off|compensate,\n"
        "  --sti-partial, --full-length, --any-wave, and the filter\n"
        "  options (--dc-reject, --lowpass, --highpass, --bandpass, --prototype, --slope,\n"
        "  --notch, --gain, --delay)\n"
        "                      as for 'analyze', for every file\n"
        "  --help, -h          this text\n"
        "\n"
        "  TSV columns: path, status (ok or failed), reason, channel (left, right, or pair for\n"
        "  the binaural figures), band (broadband, a band label, or erbN for gammatone\n"
        "  channel N), then the columns of analyze's tables by name. A channel's broadband row\n"
        "  also holds its file's facts and its speech indices.\n"
        "\n"
        "  When standard error is a terminal a progress line shows files done, files per\n"
        "  second and the time left. Ctrl-C stops after the record being written: the output\n"
        "  holds only complete records (a second Ctrl-C ends at once). A summary line ends the\n"
        "  run. Exit status: 0 every file analysed, 1 some failed (or the run was stopped),\n"
        "  2 bad command line.\n";
    std::fputs(kHelp, out);
}

namespace {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------- 1. options and inputs

struct BatchOptions {
    std::vector<std::string> files;
    std::vector<std::string> lists;
    AnalyzeSettings settings;
    std::string leftSuffix, rightSuffix;  // both empty: no pairing
    int jobs = 0;                         // 0: the machine's cores
    bool jsonl = false;
};

void UsageError(FILE* err, const char* what, const char* arg) {
    std::fprintf(err, "%s batch: %s", kTool, what);
    if (arg) std::fprintf(err, " '%s'", arg);
    std::fprintf(err, "\nTry '%s batch --help'.\n", kTool);
}

// argv[0] is the command name. -1 when parsed, else the exit status (0 after --help).
int ParseBatch(int argc, char** argv, BatchOptions& o, FILE* out, FILE* err) {
    bool optionsDone = false;
    o.settings.pathInWarnings = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a) continue;
        if (optionsDone || a[0] != '-' || a[1] == '\0') {
            o.files.emplace_back(a);
            continue;
        }
        const std::string opt = a;
        if (opt == "--") {
            optionsDone = true;
            continue;
        }
        if (opt == "--help" || opt == "-h") {
            PrintBatchHelp(out);
            return kExitOk;
        }
        std::string what;
        const char* arg = nullptr;
        const SettingOption taken = TakeAnalyzeSetting(argc, argv, i, o.settings, what, arg);
        if (taken == SettingOption::Taken) continue;
        if (taken == SettingOption::Error) {
            UsageError(err, what.c_str(), arg);
            return kExitUsage;
        }
        const bool takesValue =
            opt == "--format" || opt == "--jobs" || opt == "--list" || opt == "--pair-suffix";
        if (!takesValue) {
            UsageError(err, "unknown option", a);
            return kExitUsage;
        }
        if (i + 1 >= argc || !argv[i + 1]) {
            UsageError(err, "missing value after", a);
            return kExitUsage;
        }
        const char* v = argv[++i];
        const std::string value = v;
        bool ok = true;
        if (opt == "--format") {
            ok = value == "tsv" || value == "jsonl";
            o.jsonl = value == "jsonl";
        } else if (opt == "--jobs") {
            ok = ParseInt(v, 1, 1024, o.jobs);
        } else if (opt == "--list") {
            o.lists.push_back(value);
        } else {  // --pair-suffix
            const size_t comma = value.find(',');
            ok = comma != std::string::npos && value.find(',', comma + 1) == std::string::npos;
            if (ok) {
                o.leftSuffix = value.substr(0, comma);
                o.rightSuffix = value.substr(comma + 1);
                ok = !o.leftSuffix.empty() && !o.rightSuffix.empty() &&
                     o.leftSuffix != o.rightSuffix;
            }
        }
        if (!ok) {
            what = "invalid value for " + opt + ":";
            UsageError(err, what.c_str(), v);
            return kExitUsage;
        }
    }
    if (o.files.empty() && o.lists.empty()) {
        UsageError(err, "no input file", nullptr);
        return kExitUsage;
    }
    return -1;
}

// Appends the paths of a list (one a line, "\r\n" or "\n"; empty lines skipped). False, with
// the reason printed, when the list does not open or read.
bool ReadList(const std::string& name, FILE* in, std::vector<std::string>& files, FILE* err) {
    FILE* f = name == "-" ? in : rq::OpenFile(name, "rb");
    if (!f) {
        std::fprintf(err, "%s batch: cannot open the list '%s': %s\n", kTool, name.c_str(),
                     rq::LastFileErrorText().c_str());
        return false;
    }
    std::string line;
    int ch;
    while ((ch = std::fgetc(f)) != EOF) {
        if (ch != '\n') {
            line += static_cast<char>(ch);
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) files.push_back(line);
        line.clear();
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) files.push_back(line);
    const bool failed = std::ferror(f) != 0;
    if (f != in) std::fclose(f);
    if (failed) std::fprintf(err, "%s batch: cannot read the list '%s'\n", kTool, name.c_str());
    return !failed;
}

// One record's files: left (or the only one), then right.
struct Input {
    std::vector<std::string> files;
    std::string note;  // a warning printed with the record
};

// Where a name's extension starts (npos: none), looking only at the last path element.
size_t ExtensionAt(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path.npos;
    return dot;
}

// Each file is an input of its own, unless pairing is asked: then a file whose name ends in
// the left suffix before its extension joins the first unpaired file with the right one and
// the same rest, wherever in the list the two stand. The pair takes the place of the
// earlier of the two.
std::vector<Input> MakeInputs(const BatchOptions& o, const std::vector<std::string>& files) {
    std::vector<Input> inputs;
    if (o.leftSuffix.empty()) {
        for (const std::string& f : files) inputs.push_back({{f}, {}});
        return inputs;
    }
    const std::string* suffixes[2] = {&o.leftSuffix, &o.rightSuffix};
    // Inputs still waiting for a partner, by (rest of the name, side).
    std::map<std::pair<std::string, int>, std::vector<size_t>> waiting;
    std::vector<int> sides;
    for (const std::string& f : files) {
        const size_t ext = ExtensionAt(f);
        const std::string stem = f.substr(0, ext);
        const std::string extension = ext == f.npos ? "" : f.substr(ext);
        const size_t nameAt = stem.find_last_of("/\\") + 1;  // npos + 1 == 0
        int side = -1;
        std::string key;
        for (int s = 0; s < 2 && side < 0; ++s) {
            const std::string& suffix = *suffixes[s];
            if (stem.size() - nameAt > suffix.size() &&
                stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0) {
                side = s;
                key = stem.substr(0, stem.size() - suffix.size()) + '\n' + extension;
            }
        }
        if (side < 0) {
            inputs.push_back({{f}, {}});
            sides.push_back(-1);
            continue;
        }
        std::vector<size_t>& partners = waiting[{key, 1 - side}];
        if (!partners.empty()) {
            Input& pair = inputs[partners.front()];
            partners.erase(partners.begin());
            if (side == 0)
                pair.files.insert(pair.files.begin(), f);
            else
                pair.files.push_back(f);
            sides[&pair - inputs.data()] = 2;
            continue;
        }
        waiting[{key, side}].push_back(inputs.size());
        inputs.push_back({{f}, {}});
        sides.push_back(side);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (sides[i] != 0 && sides[i] != 1) continue;
        inputs[i].note = std::string(kTool) + ": warning: " + inputs[i].files[0] + ": no " +
                         (sides[i] == 0 ? "right" : "left") +
                         " partner in the list; analysed alone\n";
    }
    return inputs;
}

// ---------------------------------------------------------------- 2. one record

// The batch table's columns: the record's own, then those of analyze's tables by name.
struct Layout {
    std::vector<std::string> columns;
    std::map<std::string, size_t> index;
};

constexpr const char* kRecordColumns[] = {"path", "status", "reason", "channel", "band"};

Layout MakeLayout() {
    Layout l;
    auto add = [&l](const std::string& c) {
        if (l.index.count(c)) return;
        l.index[c] = l.columns.size();
        l.columns.push_back(c);
    };
    for (const char* c : kRecordColumns) add(c);
    for (const CellTable& t : AnalyzeLayout())
        for (const std::string& c : t.columns) add(c);
    return l;
}

// Made once: every record of a run, and of the Python module's calls, takes the same one.
const Layout& TheLayout() {
    static const Layout layout = MakeLayout();
    return layout;
}

// A cell as the table holds it: no tab or line break from a path or a message.
std::string Clean(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

std::string Line(const std::vector<std::string>& cells) {
    std::string s;
    for (size_t k = 0; k < cells.size(); ++k) s += (k ? "\t" : "") + Clean(cells[k]);
    return s + '\n';
}

const CellTable* FindTable(const Analysis& a, const char* title) {
    for (const CellTable& t : a.tables)
        if (t.title == title) return &t;
    return nullptr;
}

// The cell of `column` in a row of `t`; "" when the table has no such column.
std::string CellOf(const CellTable& t, const std::vector<std::string>& row, const char* column) {
    for (size_t k = 0; k < t.columns.size() && k < row.size(); ++k)
        if (t.columns[k] == column) return row[k];
    return "";
}

// The TSV rows of an analysis: per channel its broadband row (with the file's facts and the
// speech indices) and its band rows; for a pair the IACC row and one row per gammatone
// channel.
std::string TsvRows(const Layout& l, const std::string& path, const Analysis& a) {
    auto blank = [&](const char* channel, const std::string& band) {
        std::vector<std::string> row(l.columns.size());
        row[0] = path;
        row[1] = "ok";
        row[3] = channel;
        row[4] = band;
        return row;
    };
    auto merge = [&](std::vector<std::string>& into, const CellTable& t,
                     const std::vector<std::string>& row) {
        for (size_t k = 0; k < t.columns.size() && k < row.size(); ++k) {
            if (t.columns[k] == "channel" || t.columns[k] == "band" || row[k].empty()) continue;
            into[l.index.at(t.columns[k])] = row[k];
        }
    };
    const CellTable* files = FindTable(a, "files");
    const CellTable* room = FindTable(a, "room");
    const CellTable* speech = FindTable(a, "speech");
    std::string text;
    for (const char* channel : {"left", "right"}) {
        if (!files) break;
        std::vector<std::string> broadband = blank(channel, "broadband");
        std::vector<std::vector<std::string>> bands;
        bool present = false;
        for (const auto& row : files->rows)
            if (CellOf(*files, row, "channel") == channel) {
                merge(broadband, *files, row);
                present = true;
            }
        if (!present) continue;
        if (speech)
            for (const auto& row : speech->rows)
                if (CellOf(*speech, row, "channel") == channel) merge(broadband, *speech, row);
        if (room)
            for (const auto& row : room->rows) {
                if (CellOf(*room, row, "channel") != channel) continue;
                const std::string band = CellOf(*room, row, "band");
                if (band == "broadband") {
                    merge(broadband, *room, row);
                } else {
                    bands.push_back(blank(channel, band));
                    merge(bands.back(), *room, row);
                }
            }
        text += Line(broadband);
        for (const auto& row : bands) text += Line(row);
    }
    // The pair's broadband row holds the IACC peak and the broadband IACC windows; each octave
    // band of the windows gets a row of its own.
    const CellTable* iacc = FindTable(a, "iacc");
    const CellTable* windows = FindTable(a, "iacc-windows");
    if (iacc && !iacc->rows.empty()) {
        std::vector<std::string> pair = blank("pair", "broadband");
        std::vector<std::vector<std::string>> bands;
        for (const auto& row : iacc->rows) merge(pair, *iacc, row);
        if (windows)
            for (const auto& row : windows->rows) {
                const std::string band = CellOf(*windows, row, "band");
                if (band == "broadband") {
                    merge(pair, *windows, row);
                } else {
                    bands.push_back(blank("pair", band));
                    merge(bands.back(), *windows, row);
                }
            }
        text += Line(pair);
        for (const auto& row : bands) text += Line(row);
    }
    if (const CellTable* gammatone = FindTable(a, "gammatone"))
        for (const auto& row : gammatone->rows) {
            std::vector<std::string> r =
                blank("pair", "erb" + CellOf(*gammatone, row, "erbChannel"));
            merge(r, *gammatone, row);
            text += Line(r);
        }
    return text;
}

struct Record {
    bool ok = false;
    std::string text;      // the record as written to the output
    std::string messages;  // its lines for the error stream
};

// Kernels stop at their next step once the flag is set.
class StopProgress final : public rq::Progress {
public:
    explicit StopProgress(const std::atomic<bool>& stop) : stop_(stop) {}
    void Begin(int) override {}
    bool Step() override { return !stop_.load(); }
    void End(int) override {}

private:
    const std::atomic<bool>& stop_;
};

// The TSV row of an input that could not be analysed.
std::string FailedRow(const Layout& layout, const std::string& path, const std::string& reason) {
    std::vector<std::string> row(layout.columns.size());
    row[0] = path;
    row[1] = "failed";
    row[2] = reason;
    return Line(row);
}

// One JSON record on its line; paths need not be UTF-8: replace what is not.
std::string JsonLine(const Json& rec) {
    return rec.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The error line of an input that could not be analysed.
std::string FailedMessage(const std::string& path, const std::string& reason) {
    return std::string(kTool) + ": error: " + path + ": " + reason + "\n";
}

// The record of an input that could not be analysed.
Record Failed(const Input& in, const BatchOptions& o, const Layout& layout,
              const std::string& reason) {
    Record r;
    r.messages = in.note + FailedMessage(in.files[0], reason);
    r.text = o.jsonl ? JsonLine(BatchFailedJson(in.files[0], reason))
                     : FailedRow(layout, in.files[0], reason);
    return r;
}

Record Analyse(const Input& in, const BatchOptions& o, const Layout& layout,
               rq::Progress& progress) {
    Record r;
    r.messages = in.note;
    const Analysis a = AnalyzeFiles(in.files, o.settings, MessageSink(&r.messages), progress);
    r.ok = BatchAnalysed(a);
    if (!r.ok) {
        Record failed = Failed(in, o, layout, a.reason);
        failed.messages = r.messages;  // the load has said why already
        return failed;
    }
    r.text = o.jsonl ? JsonLine(BatchRecordJson(in.files[0], a)) : TsvRows(layout, in.files[0], a);
    return r;
}

// ---------------------------------------------------------------- 3. pool, writer, progress

// The progress line on a terminal, redrawn in place; cleared before other lines go out.
class ProgressLine {
public:
    ProgressLine(FILE* err, bool on) : err_(err), on_(on) {}
    void Clear() {
        if (!on_ || shown_ == 0) return;
        std::fprintf(err_, "\r%*s\r", static_cast<int>(shown_), "");
        shown_ = 0;
    }
    void Draw(int done, int total, double elapsed) {
        if (!on_) return;
        char text[160];
        const double rate = elapsed > 0.0 ? static_cast<double>(done) / elapsed : 0.0;
        int n;
        if (rate > 0.0) {
            const long left = std::lround((total - done) / rate);
            n = std::snprintf(text, sizeof text, "%d/%d files, %.1f files/s, %ld:%02ld left", done,
                              total, rate, left / 60, left % 60);
        } else {
            n = std::snprintf(text, sizeof text, "%d/%d files", done, total);
        }
        const size_t len = n > 0 ? static_cast<size_t>(n) : 0;
        std::fprintf(err_, "\r%s%*s", text, static_cast<int>(shown_ > len ? shown_ - len : 0), "");
        shown_ = len;
        std::fflush(err_);
    }

private:
    FILE* err_;
    bool on_;
    size_t shown_ = 0;  // characters of the line now on the terminal
};

bool IsTerminal(FILE* f) {
#ifdef _WIN32
    return _isatty(_fileno(f)) != 0;
#else
    return isatty(fileno(f)) != 0;
#endif
}

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Outcome {
    int written = 0, failed = 0;
    bool stopped = false, outputFailed = false;
};

Outcome RunPool(const std::vector<Input>& inputs, const BatchOptions& o, FILE* out, FILE* err,
                const BatchControl& control, const std::atomic<bool>& stop) {
    const Layout& layout = TheLayout();
    const int n = static_cast<int>(inputs.size());
    unsigned jobs =
        o.jobs > 0 ? static_cast<unsigned>(o.jobs) : std::thread::hardware_concurrency();
    jobs = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(std::max(n, 1))));
    // The jobs share the cores: each job's kernels get its part of them, so jobs x kernel
    // threads never exceed what the machine has (15 cores and 4 jobs: 4, 4, 4 and 3).
    const unsigned cores = static_cast<unsigned>(rq::dsp::WorkerCount());
    auto share = [&](unsigned job) {
        return static_cast<int>(cores / jobs + (job < cores % jobs));
    };
    const int window = 2 * static_cast<int>(jobs);  // records done but not yet written

    std::mutex lock;
    std::condition_variable changed;
    std::map<int, Record> ready;  // done, waiting for their turn
    int next = 0;                 // the next input a worker takes
    int written = 0;              // records the writer has put out
    bool quit = false;

    auto work = [&](int threads) {
        const rq::dsp::ThreadBudget budget(threads);
        StopProgress progress(stop);
        for (;;) {
            int i;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return quit || next >= n || next < written + window; });
                if (quit || next >= n) return;
                i = next++;
                if (control.started) control.started(i, written);
            }
            Record r;
            try {
                r = Analyse(inputs[i], o, layout, progress);
            } catch (const std::exception& e) {
                // Out of memory, say: this input fails, the others go on.
                r = Failed(inputs[i], o, layout, AnalysisFailedReason(e));
            }
            {
                std::lock_guard<std::mutex> hold(lock);
                ready.emplace(i, std::move(r));
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned k = 0; k < jobs; ++k)
        workers.push_back(rq::dsp::StartThread([&work, t = share(k)] { work(t); }));

    Outcome result;
    ProgressLine line(err, control.progress);
    const bool outOnScreen = control.progress && IsTerminal(out);
    const auto seconds = control.seconds ? control.seconds : SteadySeconds;
    const double start = seconds();
    if (!o.jsonl) {
        std::fputs(Line(layout.columns).c_str(), out);
        std::fflush(out);
    }
    line.Draw(0, n, 0.0);
    while (result.written < n) {
        Record r;
        {
            std::unique_lock<std::mutex> hold(lock);
            // A signal handler cannot wake us: look at the flag now and then.
            while (!ready.count(result.written) && !stop.load())
                changed.wait_for(hold, std::chrono::milliseconds(100));
            if (stop.load()) {
                result.stopped = true;
                break;
            }
            auto it = ready.find(result.written);
            r = std::move(it->second);
            ready.erase(it);
        }
        // The line gives way to messages, and to records on the same screen.
        if (!r.messages.empty() || outOnScreen) line.Clear();
        std::fputs(r.messages.c_str(), err);
        std::fwrite(r.text.data(), 1, r.text.size(), out);
        std::fflush(out);
        if (std::ferror(out)) {
            result.outputFailed = true;
            break;
        }
        ++result.written;
        if (!r.ok) ++result.failed;
        {
            std::lock_guard<std::mutex> hold(lock);
            written = result.written;
        }
        changed.notify_all();
        line.Draw(result.written, n, seconds() - start);
        if (control.afterRecord) control.afterRecord(result.written);
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        quit = true;
    }
    changed.notify_all();
    for (std::thread& t : workers) t.join();
    line.Clear();
    return result;
}

// ---------------------------------------------------------------- 4. entry points

std::atomic<bool> gInterrupted{false};  // set by the Ctrl-C handler of RunBatch

extern "C" void OnInterrupt(int) {
    gInterrupted.store(true);
    // A second Ctrl-C ends the run at once.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

bool BatchAnalysed(const Analysis& a) {
    // A result that could not be computed is null in its record; the file still counts as
    // analysed.
    return a.status == kExitOk || a.status == kExitIncomplete;
}

nlohmann::ordered_json BatchRecordJson(const std::string& path, const Analysis& a) {
    if (!BatchAnalysed(a)) return BatchFailedJson(path, a.reason);
    Json rec = Json::object();
    rec["path"] = path;
    rec["status"] = "ok";
    for (const auto& [key, value] : a.json.items()) rec[key] = value;
    return rec;
}

nlohmann::ordered_json BatchFailedJson(const std::string& path, const std::string& reason) {
    return Json{{"path", path}, {"status", "failed"}, {"reason", reason}};
}

std::string BatchTsvHeader() { return Line(TheLayout().columns); }

std::string BatchTsvRows(const std::string& path, const Analysis& a) {
    const Layout& layout = TheLayout();
    return BatchAnalysed(a) ? TsvRows(layout, path, a) : FailedRow(layout, path, a.reason);
}

std::string BatchFailedTsv(const std::string& path, const std::string& reason) {
    return FailedRow(TheLayout(), path, reason);
}

std::string AnalysisFailedReason(const std::exception& e) {
    return std::string("the analysis failed: ") + e.what();
}

BatchRecord AnalyzeBatchInput(const std::vector<std::string>& files, AnalyzeSettings settings,
                              rq::Progress& progress) {
    BatchRecord r;
    const std::string& path = files.empty() ? std::string() : files[0];
    settings.pathInWarnings = true;
    try {
        const Analysis a = AnalyzeFiles(files, settings, MessageSink(&r.messages), progress);
        r.ok = BatchAnalysed(a);
        r.json = BatchRecordJson(path, a);
        r.tsv = BatchTsvRows(path, a);  // a failure: the load has said why already
    } catch (const std::exception& e) {
        std::string messages = std::move(r.messages);
        r = BatchFailedRecord(path, AnalysisFailedReason(e));
        r.messages = messages + r.messages;
    }
    return r;
}

BatchRecord BatchFailedRecord(const std::string& path, const std::string& reason) {
    BatchRecord r;
    r.json = BatchFailedJson(path, reason);
    r.tsv = BatchFailedTsv(path, reason);
    r.messages = FailedMessage(path, reason);
    return r;
}

int RunBatchWith(int argc, char** argv, FILE* out, FILE* err, const BatchControl& control) {
    BatchOptions o;
    const int parsed = ParseBatch(argc, argv, o, out, err);
    if (parsed >= 0) return parsed;
    std::vector<std::string> files = o.files;
    for (const std::string& list : o.lists)
        if (!ReadList(list, control.in ? control.in : stdin, files, err)) return kExitUsage;
    if (files.empty()) {
        UsageError(err, "no input file (the lists are empty)", nullptr);
        return kExitUsage;
    }
    if (files.size() > 10000000) {
        UsageError(err, "more than 10000000 files", nullptr);
        return kExitUsage;
    }
    const std::vector<Input> inputs = MakeInputs(o, files);

    const std::atomic<bool> never{false};
    const Outcome r = RunPool(inputs, o, out, err, control, control.stop ? *control.stop : never);

    const int n = static_cast<int>(inputs.size());
    if (r.outputFailed)
        std::fprintf(err, "%s batch: cannot write the output; stopped after %d of %d\n", kTool,
                     r.written, n);
    else if (r.stopped)
        std::fprintf(err, "%s batch: stopped: %d of %d written (%d failed), each complete\n", kTool,
                     r.written, n, r.failed);
    else
        std::fprintf(err, "%s batch: %d of %d analysed, %d failed\n", kTool, n - r.failed, n,
                     r.failed);
    std::fflush(err);
    return r.failed == 0 && r.written == n ? kExitOk : kExitLoad;
}

int RunBatch(int argc, char** argv, FILE* out, FILE* err) {
    BatchControl control;
    control.stop = &gInterrupted;
    control.progress = IsTerminal(err);
    gInterrupted.store(false);
    auto previous = std::signal(SIGINT, OnInterrupt);
    const int code = RunBatchWith(argc, argv, out, err, control);
    std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
    return code;
}

}  // namespace rqcli
