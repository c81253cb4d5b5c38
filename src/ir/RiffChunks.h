// RiffChunks: the step from one chunk of a RIFF/WAVE file to the next and the extent of the
// samples, shared by the plug-in's wave reader (WavClass) and the wide one (WideWave).
//
// A chunk of odd size is followed by RIFF's pad byte, but some writers leave it out. Which
// of the two readings holds is decided by what follows: the position where a chunk header
// with an identifier wave files carry ("data", "LIST", "fmt ", ...) fits the file wins, the
// padded one first. When neither reading finds such a chunk, four printable characters at
// the unpadded position only (and none at the padded one) also mean no pad; otherwise the
// pad is assumed, as RIFF says. Judging by printable characters alone read "ata" and the
// low byte of a data size as a name whenever that byte is printable.
#pragma once

#include <cstdint>
#include <cstdio>

namespace rq {

// Whether the four bytes at `id` are an identifier of a chunk wave files carry.
bool IsKnownChunkId(const unsigned char* id);

// The offset of the chunk after the one whose body starts at `body` and declares `size`
// bytes, in a file of `length` bytes (the stream's position is left anywhere).
int64_t NextChunkOffset(FILE* f, int64_t body, uint32_t size, int64_t length);

// The bytes of samples of a "data" chunk that declares `size` with `available` bytes after its
// header: its size, or all of them when the size runs past the end (a writer that never came
// back to patch it, or a file cut short) or is 0 or 0xFFFFFFFF, what recorders leave while
// they stream. Otherwise whatever follows the chunk is not samples.
int64_t DataChunkBytes(uint32_t size, int64_t available);

}  // namespace rq
