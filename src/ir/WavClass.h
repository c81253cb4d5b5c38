// WavClass: the reader and writer of RIFF/WAVE sample files.
//
// One instance is kept by the plug-in and reused for every wave load and save. It owns the
// stream it is handed (OpenAndParse, WriteHeader) from that call on, on every path: a
// failing call closes the stream itself, a successful one keeps it until Close() (or the
// destructor). Never fclose a stream given to it.
//
// Reading: OpenAndParse finds the format and the "data" chunk (odd chunks carry the RIFF pad
// byte, or lack it: ir/RiffChunks.h); the samples run from DataStart() to DataEnd(): the data
// chunk's own size, or the end of the file when that size is 0, 0xFFFFFFFF (streamed) or
// larger than the file.
// Writing: WriteHeader lays down the 44-byte header with both sizes 0, WriteSamples
// appends, Close patches the sizes at 40 and 4 and closes, checking every step; Detach does
// the same without closing, for a stream that belongs to someone else (an AtomicFile).
// All fields on disk are little-endian whatever the host. Not thread safe.
#pragma once

#include <cstdint>
#include <cstdio>

namespace rq {

// The fields of the last header read or written.
struct WavFormat {
    uint16_t formatTag = 0;      // 1 PCM; any tag is accepted when reading
    uint16_t channels = 0;       // interleaved channels per frame
    uint32_t sampleRate = 0;     // Hz
    uint32_t byteRate = 0;       // bytes per second
    uint16_t blockAlign = 0;     // bytes per frame
    uint16_t bitsPerSample = 0;  // bits of one sample
    uint32_t dataStart = 0;      // file offset of the first sample
    uint32_t dataSize = 0;       // the data chunk's size field, bytes
};

class WavClass {
public:
    WavClass() = default;
    virtual ~WavClass();
    WavClass(const WavClass&) = delete;
    WavClass& operator=(const WavClass&) = delete;

    // Parses the header of a stream opened for binary reading. 0: the stream is positioned
    // at DataStart() and kept open. -1: null stream, not RIFF/WAVE, a "fmt " chunk shorter
    // than 16 bytes, no "fmt " before "data", a chunk reaching past the end of the file, or
    // no "data" chunk; the stream is closed. A file already held is closed first.
    int OpenAndParse(FILE* stream);

    // Writes the 44-byte PCM header (sizes 0) to a stream opened for binary writing.
    // 0, or -1 for a null stream, bits not a positive multiple of 8 (at most 32), channels
    // outside 1..65535 or a failed write (the stream is then still held; Close() it).
    int WriteHeader(int bits, FILE* stream, int channels, int rate);

    // Appends `count` samples of BytesPerSample() width, little-endian. The buffer holds
    // uint8_t (8-bit), int16_t (16-bit), 3 packed little-endian bytes (24-bit) or int32_t
    // (32-bit). Returns the samples written; adds their bytes to the data bytes written.
    int WriteSamples(const void* buffer, int count);

    // Reads `count` samples of BytesPerSample() width into a buffer of the types above.
    // Returns the complete samples read; the rest of the buffer is set to 0. Widths over 4
    // bytes read nothing.
    int ReadSamples(int count, void* buffer);

    // Patches the sizes when samples were written (data size at 40, data size + 36 at 4),
    // closes the stream, clears the open flag. 0, or -1 when a seek, a write or the close
    // failed. Safe to call any number of times.
    int Close();
    // As Close, but flushes and forgets the stream instead of closing it.
    int Detach();

    // Frames of 16-bit samples between DataStart() and `fileLength` (the file's length in
    // bytes): (fileLength - data start) / (2 x channels); 0 for 0 channels or no bytes.
    int64_t FrameCount(int64_t fileLength) const;
    // Offset one past the last sample byte of the file last parsed (see above).
    int64_t DataEnd() const;
    // Complete frames between DataStart() and DataEnd() at the file's own sample width.
    int64_t DataFrames() const;

    bool IsOpen() const { return isOpen != 0; }
    FILE* Stream() const { return file; }
    int BytesPerSample() const { return bytesPerSample; }
    int DataBytesWritten() const { return dataBytesWritten; }
    const WavFormat& Format() const { return format; }
    int FormatTag() const { return format.formatTag; }
    int Channels() const { return format.channels; }
    uint32_t SampleRate() const { return format.sampleRate; }
    int BitsPerSample() const { return format.bitsPerSample; }
    uint32_t DataStart() const { return format.dataStart; }
    uint32_t DataSize() const { return format.dataSize; }
    // Length in bytes of the file last parsed (0 after a write).
    int64_t FileLength() const { return fileLength; }

private:
    void Drop();         // closes the stream without patching and forgets it
    bool PatchSizes();   // the sizes at 40 and 4, when samples were written
    // Closes what is held, forgets the last header and holds `stream`; false when it is null.
    bool Attach(FILE* stream);

    FILE* file = nullptr;         // the open file, null when none
    uint8_t isOpen = 0;           // 1 while a file is open
    uint16_t bytesPerSample = 0;  // bits per sample / 8
    int dataBytesWritten = 0;     // bytes of samples written since the header
    uint8_t replaceCount = 0;     // 0: every write adds to the count (the only mode used)
    WavFormat format;             // the last header read or written
    int64_t fileLength = 0;       // bytes in the file last parsed
};

}  // namespace rq
