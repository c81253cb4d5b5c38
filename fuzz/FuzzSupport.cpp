/*
 * Gives the harnesses one temporary folder per process and turns fuzzer bytes into files there; a
 * file-system failure aborts the run.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace rqfuzz {

const std::string& WorkDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/rq-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return dir;
}

std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
    const std::string path = WorkDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    // Closing flushes the buffered bytes, so a write that fails late still shows up here.
    if (std::fclose(f) != 0) std::abort();
    return path;
}

}  // namespace rqfuzz
