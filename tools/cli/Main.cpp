// ressoquarian-cli entry point; everything else runs in-process through RunCli.
#include <csignal>
#include <cstdio>

#include "tools/cli/Commands.h"

int main(int argc, char** argv) {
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
