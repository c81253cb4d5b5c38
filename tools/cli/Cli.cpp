// ressoquarian-cli: dispatch to the commands and the overall help.
#include <cstdio>
#include <cstring>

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
        "  waterfall the 3D window's matrix of one kind with its axis values\n"
        "            (ressoquarian-cli waterfall --help lists its options)\n"
        "\n",
        out);
    PrintAnalyzeHelp(out);
}

}  // namespace

int RunCli(int argc, char** argv, FILE* out, FILE* err) {
    if (argc < 2 || !argv[1] || std::strcmp(argv[1], "--help") == 0 ||
        std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintHelp(out);
        return 0;
    }
    // Each command sees its own name as argv[0] and its arguments after it.
    if (std::strcmp(argv[1], "analyze") == 0) return RunAnalyze(argc - 1, argv + 1, out, err);
    if (std::strcmp(argv[1], "curves") == 0) return RunCurves(argc - 1, argv + 1, out, err);
    if (std::strcmp(argv[1], "waterfall") == 0) return RunWaterfall(argc - 1, argv + 1, out, err);
    std::fprintf(err, "ressoquarian-cli: unknown command '%s'\nTry 'ressoquarian-cli --help'.\n",
                 argv[1]);
    return 2;
}

}  // namespace rqcli
