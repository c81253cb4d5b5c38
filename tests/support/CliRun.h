// Runs ressoquarian-cli in-process, as the tests of its commands do: the arguments after the
// program's name, standard output and standard error caught in temporary files.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli/Commands.h"

namespace rqtest {

struct CliRun {
    int code = -1;
    std::string out, err;
};

// Everything written to `f`, which is closed.
inline std::string Drain(FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// `ressoquarian-cli <args>`.
inline CliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), "ressoquarian-cli");
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    CliRun r;
    if (!out || !err) {
        ADD_FAILURE() << "tmpfile() failed";
        return r;
    }
    r.code = rqcli::RunCli(static_cast<int>(args.size()), argv.data(), out, err);
    r.out = Drain(out);
    r.err = Drain(err);
    return r;
}

}  // namespace rqtest
