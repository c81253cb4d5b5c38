// ressoquarian._core: the command-line tool's own functions, called from Python.
//
// Every function takes the options as the command line spells them (the package's Python
// layer turns keywords into them) and parses them with the command's own parser, loads the
// inputs (files, or numpy arrays as samples in memory) as the command loads them, and does
// the command's work in a PlugInState of its own, so the numbers, the rules and the messages
// are those of `ressoquarian-cli`, and calls on several Python threads run side by side: the
// GIL is released while the state loads and the kernels run.
//
// Results come back as plain values (JSON text, numpy arrays, strings) with the exit status
// the command would have returned and its reason; the Python layer raises from them. Nothing
// here throws into Python on bad input.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "analysis/Progress.h"
#include "dsp/Parallel.h"
#include "engine/ViewCatalogue.h"
#include "tools/cli/AnalyzeCommand.h"
#include "tools/cli/BatchCommand.h"
#include "tools/cli/CliLoad.h"
#include "tools/cli/CurvesCommand.h"
#include "tools/cli/TableCommand.h"
#include "tools/cli/WaterfallCommand.h"
#include "view3d/Waterfall.h"

namespace py = pybind11;

namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A stream whose text the caller reads afterwards (a parser's usage errors).
class TextStream {
public:
    TextStream() : file_(open_memstream(&data_, &size_)) {
        if (!file_) throw std::bad_alloc();  // MemoryError in Python
    }
    ~TextStream() {
        if (file_) std::fclose(file_);
        std::free(data_);
    }
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    FILE* File() { return file_; }
    std::string Text() {
        if (!file_) return {};
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    FILE* file_;
};

// Runs a command's parser over `args` (options only), argv[0] being the command's name.
template <class Options, class Parse>
int ParseArgs(const char* command, const std::vector<std::string>& args, Options& o, Parse parse,
              std::string& error) {
    std::vector<std::string> owned;
    owned.emplace_back(command);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    TextStream out, err;
    const int status =
        parse(static_cast<int>(owned.size()), argv.data(), o, out.File(), err.File());
    error = err.Text();
    // The inputs come apart from the options: a word that is neither is an error here.
    if (status < 0 && !o.files.empty()) {
        error =
            std::string(rqcli::kTool) + " " + command + ": not an option: '" + o.files[0] + "'\n";
        return rqcli::kExitUsage;
    }
    return status;
}

// The inputs of a call: paths, or blocks of samples (dicts the Python layer makes: "columns"
// a 2-D float64 array of one row per channel, "rate", "path", "names", "type", "spl_offset",
// "spl_reference", "spl_available").
rqcli::Inputs MakeInputs(const std::vector<std::string>& files, const py::list& blocks) {
    rqcli::Inputs in;
    in.files = files;
    for (const py::handle& h : blocks) {
        const py::dict b = py::reinterpret_borrow<py::dict>(h);
        const Array columns = b["columns"].cast<Array>();
        rq::MemorySamples m;
        const py::ssize_t rows = columns.ndim() == 2 ? columns.shape(0) : 0;
        const py::ssize_t frames = columns.ndim() == 2 ? columns.shape(1) : 0;
        const double* data = columns.data();
        // No store keeps more than kLongestSamples frames: one more still tells the load that
        // it cuts, without a copy of all of a huge array.
        const py::ssize_t kept = std::min<py::ssize_t>(frames, rq::kLongestSamples + 1);
        for (py::ssize_t r = 0; r < rows && r < 2; ++r)
            m.columns.emplace_back(data + r * frames, data + r * frames + kept);
        m.rate = b["rate"].cast<int>();
        m.path = b["path"].cast<std::string>();
        m.fileType = b["type"].cast<int>();
        const auto names = b["names"].cast<std::vector<std::string>>();
        const auto offsets = b["spl_offset"].cast<std::vector<double>>();
        const auto references = b["spl_reference"].cast<std::vector<double>>();
        const auto available = b["spl_available"].cast<std::vector<int>>();
        for (size_t k = 0; k < 2; ++k) {
            if (k < names.size()) m.names[k] = names[k];
            if (k < offsets.size()) m.splOffsetDb[k] = offsets[k];
            if (k < references.size()) m.splReference[k] = references[k];
            if (k < available.size()) m.splAvailable[k] = available[k];
        }
        in.samples.push_back(std::move(m));
    }
    return in;
}

// What a record's path column says: the first file, else the samples' path or name.
std::string RecordPath(const rqcli::Inputs& in) {
    if (!in.files.empty()) return in.files[0];
    if (in.samples.empty()) return "";
    return in.samples[0].path.empty() ? in.samples[0].names[0] : in.samples[0].path;
}

// The kernels' threads for this call on this thread (dsp/Parallel.h); 0 or less: no cap.
std::unique_ptr<rq::dsp::ThreadBudget> Budget(int threads) {
    return threads > 0 ? std::make_unique<rq::dsp::ThreadBudget>(threads) : nullptr;
}

py::array_t<double> ToArray(const std::vector<double>& v) {
    py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

py::dict Outcome(int status, const std::string& reason, const std::string& messages) {
    py::dict d;
    d["status"] = status;
    d["reason"] = reason;
    d["messages"] = messages;
    return d;
}

// JSON text as the commands write it: paths need not be UTF-8, what is not is replaced.
std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A batch record as the Python layer takes it.
py::dict RecordDict(const rqcli::BatchRecord& r, const std::string& json) {
    py::dict d = Outcome(rqcli::kExitOk, "", r.messages);
    d["ok"] = r.ok;
    d["json"] = json;
    d["tsv"] = r.tsv;
    return d;
}

// ---------------------------------------------------------------- load

py::dict Load(const std::string& path, const std::vector<std::string>& args) {
    rqcli::AnalyzeArgs o;
    std::string usage;
    if (ParseArgs("analyze", args, o, rqcli::ParseAnalyzeArgs, usage) >= 0)
        return Outcome(rqcli::kExitUsage, usage, "");
    rqcli::Inputs in;
    in.files = {path};
    std::string messages, reason;
    rqcli::BatchMessages msgs;
    std::unique_ptr<rq::PlugInState> st;
    {
        py::gil_scoped_release release;
        st = rqcli::LoadForAnalysis(in, o.settings, msgs, rqcli::MessageSink(&messages), &reason);
    }
    if (!st) return Outcome(rqcli::kExitLoad, reason, messages);
    py::dict d = Outcome(rqcli::kExitOk, "", messages);
    int rows = 0;
    size_t frames = 0;
    for (int c = 0; c < 2; ++c)
        if (!st->Channel(c).Empty()) {
            ++rows;
            frames = std::max(frames, st->Channel(c).loadedSamples.size());
        }
    py::array_t<double> samples({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(frames)});
    double* out = samples.mutable_data();
    std::fill(out, out + rows * frames, 0.0);
    py::list names, arrivals, types, offsets, references, available;
    int r = 0;
    for (int c = 0; c < 2; ++c) {
        const rq::ChannelData& ch = st->Channel(c);
        if (ch.Empty()) continue;
        std::copy(ch.loadedSamples.begin(), ch.loadedSamples.end(), out + r * frames);
        names.append(std::string(ch.channelName));
        arrivals.append(ch.arrivalIndex);
        types.append(ch.fileType);
        offsets.append(ch.splOffsetDb);
        references.append(ch.splReference);
        available.append(ch.splAvailable);
        d["path"] = std::string(ch.filePath);
        ++r;
    }
    d["samples"] = samples;
    d["fs"] = st->SampleRate();
    d["names"] = names;
    d["arrival"] = arrivals;
    d["type"] = types.empty() ? py::object(py::int_(0)) : types[0];
    d["spl_offset"] = offsets;
    d["spl_reference"] = references;
    d["spl_available"] = available;
    return d;
}

// ---------------------------------------------------------------- analyze

py::dict Analyze(const std::vector<std::string>& args, const std::vector<std::string>& files,
                 const py::list& blocks, int threads) {
    rqcli::AnalyzeArgs o;
    std::string usage;
    if (ParseArgs("analyze", args, o, rqcli::ParseAnalyzeArgs, usage) >= 0)
        return Outcome(rqcli::kExitUsage, usage, "");
    const rqcli::Inputs in = MakeInputs(files, blocks);
    std::string messages, json, tsv;
    rqcli::Analysis a;
    {
        py::gil_scoped_release release;
        const auto budget = Budget(threads);
        rq::NullProgress quiet;
        a = rqcli::AnalyzeInputs(in, o.settings, rqcli::MessageSink(&messages), quiet);
        if (a.status == rqcli::kExitOk || a.status == rqcli::kExitIncomplete) {
            json = Dump(a.json);
            tsv = rqcli::BatchTsvRows(RecordPath(in), a);
        }
    }
    py::dict d = Outcome(a.status, a.reason, messages);
    d["json"] = json;
    d["tsv"] = tsv;
    d["no_signal"] = a.noSignal;
    return d;
}

// One input of a corpus as a batch worker analyses it: its JSON record, its TSV rows.
py::dict BatchRecord(const std::vector<std::string>& files, const std::vector<std::string>& args,
                     int threads) {
    rqcli::AnalyzeArgs o;
    std::string usage;
    if (ParseArgs("analyze", args, o, rqcli::ParseAnalyzeArgs, usage) >= 0)
        return Outcome(rqcli::kExitUsage, usage, "");
    rqcli::BatchRecord r;
    std::string json;
    {
        py::gil_scoped_release release;
        const auto budget = Budget(threads);
        rq::NullProgress quiet;
        r = rqcli::AnalyzeBatchInput(files, o.settings, quiet);
        json = Dump(r.json);
    }
    return RecordDict(r, json);
}

// The record of an input the caller could not have analysed (its task failed).
py::dict FailedRecord(const std::string& path, const std::string& reason) {
    const rqcli::BatchRecord r = rqcli::BatchFailedRecord(path, reason);
    return RecordDict(r, Dump(r.json));
}

// "" when `analyze` takes these options, else its usage error.
std::string CheckAnalyzeArgs(const std::vector<std::string>& args) {
    rqcli::AnalyzeArgs o;
    std::string usage;
    if (ParseArgs("analyze", args, o, rqcli::ParseAnalyzeArgs, usage) >= 0)
        return usage.empty() ? "bad options" : usage;
    return "";
}

// ---------------------------------------------------------------- curves, table, waterfall

py::dict Curves(const std::vector<std::string>& args, const std::vector<std::string>& files,
                const py::list& blocks) {
    rqcli::CurvesOptions o;
    std::string usage;
    if (ParseArgs("curves", args, o, rqcli::ParseCurvesArgs, usage) >= 0)
        return Outcome(rqcli::kExitUsage, usage, "");
    const rqcli::Inputs in = MakeInputs(files, blocks);
    std::string messages, reason;
    rq::GraphModel graph;
    int status;
    {
        py::gil_scoped_release release;
        status = rqcli::BuildCurves(in, o, graph, rqcli::MessageSink(&messages), &reason);
    }
    py::dict d = Outcome(status, reason, messages);
    if (status != rqcli::kExitOk) return d;
    auto text = [&](int kind) {
        const rq::GraphText* t = graph.TextOfKind(kind);
        return t ? t->text : std::string();
    };
    d["title"] = text(1);
    d["x_unit"] = text(2);
    d["y_unit"] = text(3);
    d["x_label"] = text(4);
    d["y_label"] = text(5);
    const rq::ViewDescriptor* view = rq::FindView(o.viewCode, o.phaseView);
    d["view"] = view ? std::string(view->cliName) : std::string();
    py::list sets;
    for (const rq::GraphSet* s : graph.GetSets()) {
        py::dict set;
        set["name"] = s->name;
        set["channel"] = s->channel;
        const size_t n = static_cast<size_t>(std::max(s->pointCount, 0));
        set["x"] = ToArray(std::vector<double>(s->x.begin(), s->x.begin() + n));
        set["y"] = ToArray(std::vector<double>(s->y.begin(), s->y.begin() + n));
        sets.append(set);
    }
    d["sets"] = sets;
    return d;
}

py::dict Table(const std::vector<std::string>& args, const std::vector<std::string>& files,
               const py::list& blocks) {
    rqcli::TableOptions o;
    std::string usage;
    if (ParseArgs("table", args, o, rqcli::ParseTableArgs, usage) >= 0)
        return Outcome(rqcli::kExitUsage, usage, "");
    const rqcli::Inputs in = MakeInputs(files, blocks);
    std::string messages, reason, text;
    int status;
    {
        py::gil_scoped_release release;
        status = rqcli::BuildTable(in, o, text, rqcli::MessageSink(&messages), &reason);
    }
    py::dict d = Outcome(status, reason, messages);
    d["text"] = text;
    d["tab"] = o.tab ? std::string(o.tab->cliName) : std::string();
    return d;
}

py::dict Waterfall(const std::vector<std::string>& args, const std::vector<std::string>& files,
                   const py::list& blocks) {
    rqcli::WaterfallOptions o;
    std::string usage;
    if (ParseArgs("waterfall", args, o, rqcli::ParseWaterfallArgs, usage) >= 0)
        return Outcome(rqcli::kExitUsage, usage, "");
    const rqcli::Inputs in = MakeInputs(files, blocks);
    std::string messages, reason;
    auto w = std::make_unique<rq::Waterfall>();
    std::vector<double> columns;
    int status;
    {
        py::gil_scoped_release release;
        status = rqcli::BuildWaterfall(in, o, *w, columns, rqcli::MessageSink(&messages), &reason);
    }
    py::dict d = Outcome(status, reason, messages);
    if (status != rqcli::kExitOk) return d;
    const rq::WaterfallKindInfo& info = rq::KindInfo(o.kind);
    d["kind"] = std::string(info.cli);
    d["units"] = std::vector<std::string>{info.units[0], info.units[1], info.units[2]};
    d["rows"] = ToArray(w->rowValues);
    d["columns"] = ToArray(columns);
    const rq::WaterfallMatrix& m = w->data;
    py::array_t<double> values(
        {static_cast<py::ssize_t>(m.rows), static_cast<py::ssize_t>(m.columns)});
    double* out = values.mutable_data();
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c) out[r * m.columns + c] = m.Row(r)[c];
    d["values"] = values;
    return d;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The command-line tool's functions; use the ressoquarian package, not this.";
    m.def("load", &Load, py::arg("path"), py::arg("args"));
    m.def("analyze", &Analyze, py::arg("args"), py::arg("files"), py::arg("blocks"),
          py::arg("threads") = 0);
    m.def("batch_record", &BatchRecord, py::arg("files"), py::arg("args"), py::arg("threads") = 0);
    m.def("batch_header", [] { return rqcli::BatchTsvHeader(); });
    m.def("failed_record", &FailedRecord, py::arg("path"), py::arg("reason"));
    m.def("check_analyze_args", &CheckAnalyzeArgs, py::arg("args"));
    // The file type the extension of `path` stands for (0: none the program reads).
    m.def(
        "type_from_extension",
        [](const std::string& path) { return rqcli::TypeFromExtension(path); }, py::arg("path"));
    m.def("curves", &Curves, py::arg("args"), py::arg("files"), py::arg("blocks"));
    m.def("table", &Table, py::arg("args"), py::arg("files"), py::arg("blocks"));
    m.def("waterfall", &Waterfall, py::arg("args"), py::arg("files"), py::arg("blocks"));
    // The kernels' threads: the process-wide cap of dsp/Parallel.h (0: every hardware thread),
    // and what a computation on the calling thread gets now.
    m.def(
        "limit_kernel_threads", [](int n) { rq::dsp::LimitWorkers(n); }, py::arg("threads"));
    m.def("kernel_threads", [] { return rq::dsp::WorkerCount(); });
}
