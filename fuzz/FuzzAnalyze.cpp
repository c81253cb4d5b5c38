// ressoquarian-cli analyze on any file, with the options a user can give. The first two bytes
// choose them; the rest is the file, whose name's extension gives its type, as a user's does:
//   byte 0  bits 0-2  the extension: .wav .i08 .i16 .i32 .f32 .f64 .qsa .ses
//           bit 3     --any-wave          bit 4  --format json     bit 5  --bands octave
//           bit 6     --normalize         bit 7  --full-length
//   byte 1  bits 0-1  --decay plain, lundeby, subtract (3: plain)
//           bit 2     --channels 2        bit 3  .dat for .f64
//           bit 4     a car-ambient file is padded with zeros to its full size, so that the
//                     blocks behind a good header are read too
//           bit 5     the file is given twice, as a pair
//           bits 6-7  the entries of a session or ambient file: 0; 1; 0 and 1; 19
// The input's length picks the onset (plugin, iso) and the band delay (off, compensate).
// The tool must fail cleanly or print numbers.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ir/AmbientFile.h"
#include "tools/cli/Commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
    const uint8_t a = data[0], b = data[1];
    static const char* const kExtensions[8] = {".wav", ".i08", ".i16", ".i32",
                                               ".f32", ".f64", ".qsa", ".ses"};
    std::string ext = kExtensions[a & 7];
    if (ext == ".f64" && (b & 8)) ext = ".dat";
    std::vector<uint8_t> file(data + 2, data + size);
    if (ext == ".qsa" && (b & 16) && file.size() < static_cast<size_t>(rq::kAmbientFileBytes))
        file.resize(static_cast<size_t>(rq::kAmbientFileBytes), 0);
    const std::string path = rqfuzz::WriteInput(("in" + ext).c_str(), file.data(), file.size());

    std::vector<std::string> args = {"ressoquarian-cli", "analyze", path};
    if (b & 32) args.push_back(path);
    if (a & 8) args.push_back("--any-wave");
    args.insert(args.end(), {"--format", a & 16 ? "json" : "tsv"});
    if (a & 32) args.insert(args.end(), {"--bands", "octave"});
    if (a & 64) args.push_back("--normalize");
    if (a & 128) args.push_back("--full-length");
    static const char* const kDecay[4] = {"plain", "lundeby", "subtract", "plain"};
    args.insert(args.end(), {"--decay", kDecay[b & 3]});
    if (b & 4) args.insert(args.end(), {"--channels", "2"});
    if (ext == ".qsa" || ext == ".ses") {
        static const std::vector<std::vector<std::string>> kEntries = {
            {"--entry", "0"},
            {"--entry", "1"},
            {"--entry", "0", "--entry", "1"},
            {"--entry", "19"}};
        const auto& e = kEntries[(b >> 6) & 3];
        args.insert(args.end(), e.begin(), e.end());
    }
    args.insert(args.end(), {"--onset", size % 2 ? "iso" : "plugin", "--band-delay",
                             (size / 2) % 2 ? "compensate" : "off"});
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    const int code = rqcli::RunCli(static_cast<int>(args.size()), argv.data(), sink, sink);
    if (code < 0 || code > 255) std::abort();
    return 0;
}
