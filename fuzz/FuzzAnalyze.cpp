// ressoquarian-cli analyze on any wave or raw file: the first byte picks the file type and
// the band division, the input's length the decay method, onset and band delay; the rest is
// the file. The tool must fail cleanly or print numbers.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tools/cli/Commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
    const int type = 1 + data[0] % 6;
    const std::string path = rqfuzz::WriteInput("in.dat", data + 1, size - 1);
    std::vector<std::string> args = {
        "ressoquarian-cli",           "analyze", path, "--type", std::to_string(type), "--format",
        data[0] & 64 ? "json" : "tsv"};
    if (data[0] & 128) {
        args.push_back("--bands");
        args.push_back("octave");
    }
    const char* methods[] = {"plain", "lundeby", "subtract"};
    args.insert(args.end(), {"--decay", methods[size % 3], "--onset", size % 2 ? "iso" : "plugin",
                             "--band-delay", (size / 2) % 2 ? "compensate" : "off"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int code = rqcli::RunCli(static_cast<int>(args.size()), argv.data(), sink, sink);
    if (code < 0 || code > 255) std::abort();
    return 0;
}
