// ressoquarian-cli entry point; everything else runs in-process through RunCli.
#include <csignal>
#include <cstdio>

#include "tools/cli/Commands.h"

namespace {

// Runs the tool and checks that what it wrote reached its reader.
int Run(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader that went away is a failed write to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    int code = rqcli::RunCli(argc, argv, stdout, stderr);
    if (std::fclose(stdout) != 0 && code != 4) {
        std::fputs("ressoquarian-cli: error: cannot write the output\n", stderr);
        code = 4;
    }
    return code;
}

}  // namespace

#ifdef _WIN32
#include <string>
#include <vector>

#include "ir/FileIo.h"

// The arguments arrive as UTF-16, so file names in any script reach the program; inside it
// they are UTF-8.
int wmain(int argc, wchar_t** wargv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(rq::Utf8FromWide(wargv[i]));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return Run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
