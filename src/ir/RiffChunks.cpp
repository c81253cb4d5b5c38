#include "ir/RiffChunks.h"

#include <cstring>

#include "ir/FileIo.h"

namespace rq {

namespace {

// Chunks of the wave files of recorders, editors and measurement programs.
constexpr char kKnownIds[][5] = {
    "data", "fmt ", "LIST", "list", "JUNK", "junk", "PAD ", "pad ", "FLLR", "fact",
    "bext", "iXML", "axml", "cue ", "plst", "smpl", "inst", "acid", "labl", "note",
    "ltxt", "cart", "DISP", "wavl", "slnt", "PEAK", "peak", "ds64", "umid", "levl",
    "chna", "minf", "elm1", "regn", "afsp", "ResU", "id3 ", "ID3 ", "_PMX", "SyLp",
    "olym", "MD5 ", "CSET", "dbmd", "qlty", "mext", "link", "uuid", "cdif", "Fake"};

uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// What stands at `at`: 2 a known chunk whose header (and body, but for "data", whose size
// may be that of a stream) lies inside the file, 1 four printable characters, 0 neither.
int ChunkAt(FILE* f, int64_t at, int64_t length) {
    unsigned char head[8];
    if (at < 0 || at + 8 > length || !SeekTo(f, at) || std::fread(head, 1, 8, f) != 8) return 0;
    if (IsKnownChunkId(head)) {
        const bool isData = std::memcmp(head, "data", 4) == 0;
        if (isData || at + 8 + static_cast<int64_t>(U32(head + 4)) <= length) return 2;
    }
    for (int i = 0; i < 4; ++i)
        if (head[i] < 0x20 || head[i] > 0x7E) return 0;
    return 1;
}

}  // namespace

bool IsKnownChunkId(const unsigned char* id) {
    for (const char* known : kKnownIds)
        if (std::memcmp(id, known, 4) == 0) return true;
    return false;
}

int64_t NextChunkOffset(FILE* f, int64_t body, uint32_t size, int64_t length) {
    const int64_t unpadded = body + static_cast<int64_t>(size);
    if ((size & 1) == 0) return unpadded;
    const int64_t padded = unpadded + 1;
    const int withPad = ChunkAt(f, padded, length);
    if (withPad == 2) return padded;
    const int withoutPad = ChunkAt(f, unpadded, length);
    if (withoutPad == 2) return unpadded;
    return withoutPad == 1 && withPad == 0 ? unpadded : padded;
}

int64_t DataChunkBytes(uint32_t size, int64_t available) {
    if (size == 0 || size == 0xFFFFFFFFu || static_cast<int64_t>(size) > available)
        return available;
    return size;
}

}  // namespace rq
