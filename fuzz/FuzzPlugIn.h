// The plug-in's state for the harnesses: a few response files in the harness's folder,
// named so that a state block can point at them, and the process working in that folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rqfuzz {

// The files, relative to the working folder: a mono wave file at 44100 Hz, a two-channel
// 16-bit raw file, a 32-bit float raw file, a 64-bit float raw file, an identification
// session of three channels and a car-ambient file.
inline constexpr const char* kFixtureFiles[] = {"a.wav", "b.i16", "c.f32",
                                                "d.f64", "e.ses", "f.qsa"};
inline constexpr int kFixtureTypes[] = {1, 3, 5, 6, 8, 7};
inline constexpr int kFixtureCount = 6;

// Writes the files (once) and makes the harness's folder the working folder.
void PrepareFixtures();

// A 562-byte state block from `data` (cut or padded with zeros).
std::vector<unsigned char> StateBlock(const uint8_t* data, size_t size);

}  // namespace rqfuzz
