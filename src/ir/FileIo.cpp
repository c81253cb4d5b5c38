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

std::string FileErrorText(int code) { return sys::ErrorText(code); }

int ClosedFileError() { return sys::InvalidHandleError(); }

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
    const int code = sys::LastError();
    FailWith(code, sys::ErrorText(code));
}

void AtomicFile::FailWith(int code, const std::string& text) {
    if (failed_) return;
    failed_ = true;
    errorCode_ = code;
    error_ = text.empty() ? std::string("the write failed") : text;
}

bool AtomicFile::Open(const std::string& target) {
    Abandon();
    failed_ = false;
    error_.clear();
    errorCode_ = 0;
    old_ = {};
    target_ = target;
    if (target.empty() || NameOf(target).empty()) {
        FailWith(0, "no file name");
        return false;
    }
    // The file to replace is the one a link names, so the link survives the save.
    std::string resolved;
    if (const int code = sys::ResolveTarget(target, resolved); code != 0) {
        FailWith(code, sys::ErrorText(code));
        return false;
    }
    target_ = resolved;
    std::string why;
    if (const int code = sys::CheckReplaceable(target_, old_, why); code != 0) {
        FailWith(code, why);
        return false;
    }
    // A short name of our own beside the target: the final rename stays on one volume, and
    // a target name at the folder's length limit still leaves room for it.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 64; ++attempt) {
        const unsigned k = counter.fetch_add(1);
        temp_ = FolderOf(target_) + ".rq" + std::to_string(sys::ProcessId()) + "-" +
                std::to_string(k) + ".tmp";
        sys::ClearError();
        file_ = sys::CreateTemporary(temp_);
        if (file_) return true;
        if (!sys::NameTaken()) break;
    }
    Fail();
    temp_.clear();
    return false;
}

bool AtomicFile::Write(const void* data, std::size_t bytes) {
    if (failed_ || !file_) return false;
    if (bytes == 0) return true;
    sys::ClearError();
    if (std::fwrite(data, 1, bytes, file_) != bytes) {
        Fail();
        return false;
    }
    return true;
}

bool AtomicFile::WriteAt(int64_t offset, const void* data, std::size_t bytes) {
    if (failed_ || !file_) return false;
    sys::ClearError();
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
        if (!failed_) FailWith(0, "nothing was written");
        return false;
    }
    sys::ClearError();
    if (!failed_ && std::fflush(file_) != 0) Fail();
    sys::ClearError();
    if (!failed_ && !sys::KeepFile(file_, old_)) Fail();
    FILE* f = file_;
    file_ = nullptr;
    sys::ClearError();
    if (std::fclose(f) != 0) Fail();
    sys::ClearError();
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
