// What the harnesses share: a private folder for the files they write, and a file written
// from the fuzzer's bytes (the readers take paths, as the plug-in gives them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rqfuzz {

// A folder of this process, made on first use (under TMPDIR or /tmp).
const std::string& WorkDir();
// Writes `size` bytes into WorkDir()/name and returns the path.
std::string WriteInput(const char* name, const uint8_t* data, size_t size);

}  // namespace rqfuzz
