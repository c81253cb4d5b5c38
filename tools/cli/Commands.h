// ressoquarian-cli: the batch front end over the plug-in's own loading and analysis code.
// Each command runs in-process on the given streams, so tests drive it without a shell.
#pragma once
#include <cstdio>

namespace rqcli {

// `ressoquarian-cli analyze ...`: parameters of one response or a pair.
int RunAnalyze(int argc, char** argv, FILE* out, FILE* err);
// `ressoquarian-cli curves ...`: the curves a view would draw, as tab-separated columns.
int RunCurves(int argc, char** argv, FILE* out, FILE* err);
// `ressoquarian-cli table ...`: one tab of the table window, as its export writes it.
int RunTable(int argc, char** argv, FILE* out, FILE* err);
// `ressoquarian-cli waterfall ...`: the 3D window's matrix with its axis values.
int RunWaterfall(int argc, char** argv, FILE* out, FILE* err);
// `ressoquarian-cli filter IN OUT ...`: a response through the filter chain, to a file.
int RunFilter(int argc, char** argv, FILE* out, FILE* err);
// Dispatch on argv[1]; prints the help for --help or no command. Ignores SIGXFSZ where the
// system has it, so that a file-size limit fails a save instead of ending the process.
int RunCli(int argc, char** argv, FILE* out, FILE* err);

}  // namespace rqcli
