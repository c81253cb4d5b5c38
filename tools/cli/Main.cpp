// ressoquarian-cli entry point; everything else runs in-process through RunCli.
#include <cstdio>

#include "tools/cli/Commands.h"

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
    return rqcli::RunCli(argc, argv.data(), stdout, stderr);
}
#else
int main(int argc, char** argv) { return rqcli::RunCli(argc, argv, stdout, stderr); }
#endif
