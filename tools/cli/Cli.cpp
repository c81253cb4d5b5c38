// ressoquarian-cli: dispatch to the commands and the overall help.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tools/cli/BatchCommand.h"
#include "tools/cli/Commands.h"

namespace rqcli {

void PrintAnalyzeHelp(FILE* out);  // AnalyzeCommand.cpp

namespace {

void PrintHelp(FILE* out) {
    std::fputs(
        "ressoquarian-cli: the Ressoquarian impulse-response analyser for batch use\n"
        "\n"
        "usage: ressoquarian-cli COMMAND [arguments]\n"
        "       ressoquarian-cli --help\n"
        "\n"
        "commands:\n"
        "  analyze   room-acoustic, speech and binaural parameters of a response or a pair\n"
        "  curves    the curves a view would draw, as tab-separated columns\n"
        "            (ressoquarian-cli curves --help lists its options)\n"
        "  batch     analyze over many files at once, one record per file, in order\n"
        "            (ressoquarian-cli batch --help lists its options)\n"
        "  table     one tab of the table window as text, Scilab or Matlab\n"
        "            (ressoquarian-cli table --help lists its options)\n"
        "  filter    a response through the filter window's chain, written to a file\n"
        "            (ressoquarian-cli filter --help lists its options)\n"
        "  waterfall the 3D window's matrix of one kind with its axis values\n"
        "            (ressoquarian-cli waterfall --help lists its options)\n"
        "\n",
        out);
    PrintAnalyzeHelp(out);
}

// A command's output counts only once it is out: a full disk or a closed pipe is a failure
// of the run, not a success with nothing printed.
int CheckOutput(int code, FILE* out, FILE* err) {
    errno = 0;
    const bool flushed = std::fflush(out) == 0;
    const int error = errno;
    if (flushed && !std::ferror(out)) return code;
    std::fprintf(err, "ressoquarian-cli: error: cannot write the output%s%s\n", error ? ": " : "",
                 error ? std::strerror(error) : "");
    return 4;
}

}  // namespace

int RunCli(int argc, char** argv, FILE* out, FILE* err) {
#ifdef SIGXFSZ
    // A write past the file-size limit is then a failed write (EFBIG) that the save reports,
    // its temporary file removed, instead of the end of the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (argc < 2 || !argv[1] || std::strcmp(argv[1], "--help") == 0 ||
        std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintHelp(out);
        return CheckOutput(0, out, err);
    }
    // Each command sees its own name as argv[0] and its arguments after it.
    if (std::strcmp(argv[1], "analyze") == 0)
        return CheckOutput(RunAnalyze(argc - 1, argv + 1, out, err), out, err);
    if (std::strcmp(argv[1], "curves") == 0)
        return CheckOutput(RunCurves(argc - 1, argv + 1, out, err), out, err);
    if (std::strcmp(argv[1], "batch") == 0)
        return CheckOutput(RunBatch(argc - 1, argv + 1, out, err), out, err);
    if (std::strcmp(argv[1], "table") == 0)
        return CheckOutput(RunTable(argc - 1, argv + 1, out, err), out, err);
    if (std::strcmp(argv[1], "filter") == 0)
        return CheckOutput(RunFilter(argc - 1, argv + 1, out, err), out, err);
    if (std::strcmp(argv[1], "waterfall") == 0)
        return CheckOutput(RunWaterfall(argc - 1, argv + 1, out, err), out, err);
    std::fprintf(err, "ressoquarian-cli: unknown command '%s'\nTry 'ressoquarian-cli --help'.\n",
                 argv[1]);
    return 2;
}

}  // namespace rqcli
