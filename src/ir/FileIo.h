// FileIo: how every file of the program is opened, measured and written.
//
// Paths are UTF-8 text everywhere inside the program. On Windows they are opened through the
// wide-character file functions, so names outside the ANSI code page open too; elsewhere
// they go to the C library as they are. Lengths and offsets are 64-bit on every system.
//
// AtomicFile writes a file so that a failure can never destroy what was there: the bytes go
// to a temporary file in the target's folder, every write, the flush and the close are
// checked, and only when all of them succeeded is the temporary file renamed over the target
// (on Windows with MoveFileEx, replace and write-through). A failure leaves the old file as
// it was, removes the temporary file, and keeps the system's reason for the caller's message.
// The save respects what the old file was:
//   - a symbolic link is followed: the file it names is replaced, the link stays;
//   - a read-only file (no write permission for us, no write bit at all, or the Windows
//     read-only attribute) is refused with the system's "access denied";
//   - a file with other hard links is refused: replacing one of its names would silently
//     part it from the others, and writing it in place could leave it half written;
//   - the new file gets the old file's permission bits and, where the system permits, its
//     owner and group.
// The temporary name is short (".rq<process>-<n>.tmp"), so any name the folder can hold can
// be saved. On Windows the temporary file is marked for deletion until the commit, so even a
// process that dies in the middle of a save leaves nothing behind.
//
// Error numbers are the system's own: errno on POSIX, the Windows error code on Windows
// (whose text is FormatMessage's).
//
// The functions below are the portable face; FileIoPosix.cpp or FileIoWin32.cpp implements
// the system part. Nothing here shows anything. Not thread safe per AtomicFile object.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace rq {

// Opens `path` (UTF-8) with a C stdio mode ("rb", "wb"); null when it does not open.
FILE* OpenFile(const std::string& path, const char* mode);
// The stream's length in bytes (the position is left at the start); -1 when unknown.
int64_t StreamLength(FILE* f);
// Seeks to an absolute 64-bit offset; false when it fails.
bool SeekTo(FILE* f, int64_t offset);
// Whether a file or folder exists at `path`.
bool PathExists(const std::string& path);
// Removes a file; false when it could not.
bool RemoveFile(const std::string& path);
// The system's text for the last failure of a file call on this thread (errno or the
// Windows error), and its number.
std::string LastFileErrorText();
int LastFileErrorCode();
// The system's text of error number `code`.
std::string FileErrorText(int code);
// The error a write to or a close of a file that never opened gets from the system (EBADF;
// ERROR_INVALID_HANDLE on Windows).
int ClosedFileError();

// The form of `path` to keep where at most `maxBytes` bytes fit (the plug-in's persisted
// path slots): the path itself when it fits; on Windows otherwise the file's short (8.3)
// path when that fits and names the same file; empty when no form fits. Never a shortened
// path, which could name another file.
std::string StorablePath(const std::string& path, std::size_t maxBytes);

#ifdef _WIN32
// Text between UTF-8 and UTF-16. Bytes that are not valid UTF-8 (ANSI text from an older
// state block, an ANSI command line) are read in the ANSI code page instead.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const wchar_t* text);
#endif

namespace sys {
// What a save must know of the file at its target.
struct Existing {
    bool exists = false;
    unsigned mode = 0;                 // POSIX permission bits (0777)
    long long owner = -1, group = -1;  // POSIX owner and group; -1 unknown
};
}  // namespace sys

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // abandons an uncommitted file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts writing what will become `target`. False (with Error()) when the target may not
    // be replaced (see above) or no temporary file can be made beside it.
    bool Open(const std::string& target);
    // Appends bytes; false once any write failed (later writes are ignored).
    bool Write(const void* data, std::size_t bytes);
    // Overwrites bytes already written at `offset` (a header patched at the end).
    bool WriteAt(int64_t offset, const void* data, std::size_t bytes);
    // Flushes, closes and renames over the target. False when anything failed on the way;
    // the target is then untouched and the temporary file gone.
    bool Commit();
    // Drops the temporary file; the target stays as it was.
    void Abandon();
    // Records a failure of a write made on Stream() by someone else, with the system's reason.
    void MarkFailed() { Fail(); }

    bool Failed() const { return failed_; }
    // The system's reason of the first failure, e.g. "No space left on device".
    const std::string& Error() const { return error_; }
    // The system's number of that failure (0 for a failure of our own, such as no name).
    int ErrorCode() const { return errorCode_; }
    FILE* Stream() const { return file_; }

private:
    void Fail();
    void FailWith(int code, const std::string& text);
    FILE* file_ = nullptr;
    std::string target_, temp_;
    bool failed_ = false;
    std::string error_;
    int errorCode_ = 0;
    sys::Existing old_;  // what the replaced file was
};

// The platform half (FileIoPosix.cpp / FileIoWin32.cpp).
namespace sys {
FILE* Open(const std::string& path, const char* mode);
bool Exists(const std::string& path);
bool Remove(const std::string& path);
// Renames `from` over `to`, replacing it, as one step where the system allows.
bool RenameOver(const std::string& from, const std::string& to);
std::string ErrorText(int code);
// Forgets the last error (errno, and GetLastError on Windows) before a call whose failure is
// to be reported.
void ClearError();
// The system's number of the last failure: errno on POSIX; on Windows GetLastError, or the
// Windows code of errno when the C runtime failed without one.
int LastError();
int ProcessId();
int InvalidHandleError();  // EBADF or ERROR_INVALID_HANDLE
// The short path of an existing file, or empty (POSIX: always empty).
std::string ShortPath(const std::string& path);

// The file a save of `path` replaces: `path` with its symbolic links followed (a link to a
// file that does not exist yet names the file to create). 0, or the system's error number.
int ResolveTarget(const std::string& path, std::string& resolved);
// Whether the file at `path` may be replaced: 0 (and `out` filled; exists false when there is
// none), or the error number of the refusal with `text` its reason (kHardLinksRefusal for a
// file of more than one name).
int CheckReplaceable(const std::string& path, Existing& out, std::string& text);
inline constexpr const char* kHardLinksRefusal =
    "the file has other hard links, which replacing it would separate from it";
// Creates `path` for binary writing; null when it exists already or cannot be made
// (LastError() says why). On Windows the file is deleted when closed until KeepFile.
FILE* CreateTemporary(const std::string& path);
// Whether the last CreateTemporary failed only because the name was taken.
bool NameTaken();
// Before the temporary file `f` becomes the target: it takes what the old file was (mode,
// owner where permitted) and is no longer deleted when closed. False when that failed.
bool KeepFile(FILE* f, const Existing& old);
}  // namespace sys

}  // namespace rq
