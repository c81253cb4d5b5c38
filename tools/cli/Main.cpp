// ressoquarian-cli entry point; everything else runs in-process through RunCli.
#include <cstdio>

#include "tools/cli/Commands.h"

int main(int argc, char** argv) { return rqcli::RunCli(argc, argv, stdout, stderr); }
