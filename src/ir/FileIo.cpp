// The portable half of the file layer: 64-bit lengths and the atomic writer.
#include "ir/FileIo.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace rq {

namespace {

#if defined(_WIN32)
int Seek64(FILE* f, int64_t off, int whence) { return _fseeki64(f, off, whence); }
int64_t Tell64(FILE* f) { return _ftelli64(f); }
#else
int Seek64(FILE* f, int64_t off, int whence) { return fseeko(f, static_cast<off_t>(off), whence); }
int64_t Tell64(FILE* f) { return static_cast<int64_t>(ftello(f)); }
#endif

// The folder part of a path, with its separator ("" when there is none).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FILE* OpenFile(const std::string& path, const char* mode) {
    if (path.empty() || !mode) return nullptr;
    return sys::Open(path, mode);
}

int64_t StreamLength(FILE* f) {
    if (!f || Seek64(f, 0, SEEK_END) != 0) return -1;
    const int64_t end = Tell64(f);
    if (end < 0 || Seek64(f, 0, SEEK_SET) != 0) return -1;
    return end;
}

bool SeekTo(FILE* f, int64_t offset) {
    return f && offset >= 0 && Seek64(f, offset, SEEK_SET) == 0;
}

bool PathExists(const std::string& path) { return !path.empty() && sys::Exists(path); }

bool RemoveFile(const std::string& path) { return sys::Remove(path); }

int LastFileErrorCode() { return sys::LastError(); }

std::string LastFileErrorText() { return sys::ErrorText(sys::LastError()); }

std::string StorablePath(const std::string& path, std::size_t maxBytes) {
    if (path.size() <= maxBytes) return path;
    std::string shortForm = sys::ShortPath(path);
    if (!shortForm.empty() && shortForm.size() <= maxBytes) return shortForm;
    return std::string();
}

// ---- AtomicFile ---------------------------------------------------------------------------

AtomicFile::~AtomicFile() { Abandon(); }

void AtomicFile::Fail() {
    if (failed_) return;
    failed_ = true;
    errorCode_ = sys::LastError();
    error_ = sys::ErrorText(errorCode_);
    if (error_.empty()) error_ = "the write failed";
}

bool AtomicFile::Open(const std::string& target) {
    Abandon();
    failed_ = false;
    error_.clear();
    errorCode_ = 0;
    target_ = target;
    if (target.empty() || NameOf(target).empty()) {
        failed_ = true;
        error_ = "no file name";
        return false;
    }
    // A name of our own beside the target, so the final rename stays on one volume.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const unsigned k = counter.fetch_add(1);
        temp_ = FolderOf(target) + "." + NameOf(target) + ".rq" + std::to_string(sys::ProcessId()) +
                "-" + std::to_string(k) + ".tmp";
        if (sys::Exists(temp_)) continue;
        file_ = sys::Open(temp_, "wb");
        if (file_) return true;
        break;
    }
    Fail();
    temp_.clear();
    return false;
}

bool AtomicFile::Write(const void* data, std::size_t bytes) {
    if (failed_ || !file_) return false;
    if (bytes == 0) return true;
    errno = 0;
    if (std::fwrite(data, 1, bytes, file_) != bytes) {
        Fail();
        return false;
    }
    return true;
}

bool AtomicFile::WriteAt(int64_t offset, const void* data, std::size_t bytes) {
    if (failed_ || !file_) return false;
    const int64_t back = Tell64(file_);
    if (back < 0 || Seek64(file_, offset, SEEK_SET) != 0 || !Write(data, bytes) ||
        Seek64(file_, back, SEEK_SET) != 0) {
        Fail();
        return false;
    }
    return true;
}

bool AtomicFile::Commit() {
    if (!file_) {
        if (!failed_) {
            failed_ = true;
            error_ = "nothing was written";
        }
        return false;
    }
    errno = 0;
    if (!failed_ && std::fflush(file_) != 0) Fail();
    FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) Fail();
    if (!failed_ && !sys::RenameOver(temp_, target_)) Fail();
    if (failed_) {
        sys::Remove(temp_);
        temp_.clear();
        return false;
    }
    temp_.clear();
    return true;
}

void AtomicFile::Abandon() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        sys::Remove(temp_);
        temp_.clear();
    }
}

}  // namespace rq
