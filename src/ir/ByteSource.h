// ByteSource: bounded random access to the bytes of a file or of a buffer in memory.
//
// The readers of the entry files (sessions, car-ambient files) take every offset and count
// from the file itself, so they read through this: a read is done only when the whole range
// lies inside the source (64-bit arithmetic, negative or overflowing ranges refused), never
// partly and never past the end. The same reader then runs on a path and on a byte buffer
// (a fuzzer's input). Not thread safe per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace rq {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes in the source; -1 when it could not be opened or measured.
    virtual int64_t Size() const = 0;
    // `bytes` bytes at `offset` into `out`. False (and `out` untouched or partly written)
    // unless the range lies inside the source and every byte was read.
    virtual bool ReadAt(int64_t offset, void* out, std::size_t bytes) = 0;

    // Whether offset .. offset + bytes lies inside the source.
    bool Holds(int64_t offset, int64_t bytes) const {
        const int64_t size = Size();
        return offset >= 0 && bytes >= 0 && size >= 0 && offset <= size && bytes <= size - offset;
    }
};

// A buffer the caller keeps alive for the life of the source (it is not copied).
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    bool ReadAt(int64_t offset, void* out, std::size_t bytes) override;

private:
    std::span<const unsigned char> bytes_;
};

// A file opened for reading (UTF-8 path, ir/FileIo.h); closed by the destructor.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool Opened() const { return file_ != nullptr; }
    int64_t Size() const override { return size_; }
    bool ReadAt(int64_t offset, void* out, std::size_t bytes) override;

private:
    FILE* file_ = nullptr;
    int64_t size_ = -1;
};

// Little-endian fields of a buffer read from a source.
int32_t LoadLe32(const unsigned char* p);
double LoadLeDouble(const unsigned char* p);
float LoadLeFloat(const unsigned char* p);

}  // namespace rq
