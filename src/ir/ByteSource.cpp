// ByteSource: bounded reads from memory and from files.
#include "ir/ByteSource.h"

#include <cstring>

#include "ir/FileIo.h"

namespace rq {

bool MemorySource::ReadAt(int64_t offset, void* out, std::size_t bytes) {
    if (!Holds(offset, static_cast<int64_t>(bytes))) return false;
    if (bytes) std::memcpy(out, bytes_.data() + offset, bytes);
    return true;
}

FileSource::FileSource(const std::string& path) {
    file_ = OpenFile(path, "rb");
    if (file_) size_ = StreamLength(file_);
}

FileSource::~FileSource() {
    if (file_) std::fclose(file_);
}

bool FileSource::ReadAt(int64_t offset, void* out, std::size_t bytes) {
    if (!file_ || !Holds(offset, static_cast<int64_t>(bytes))) return false;
    if (!SeekTo(file_, offset)) return false;
    return std::fread(out, 1, bytes, file_) == bytes;
}

int32_t LoadLe32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

double LoadLeDouble(const unsigned char* p) {
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

float LoadLeFloat(const unsigned char* p) {
    const uint32_t u = static_cast<uint32_t>(LoadLe32(p));
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

}  // namespace rq
