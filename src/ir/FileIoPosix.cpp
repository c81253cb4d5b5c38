// The file layer on POSIX systems: paths go to the C library as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ir/FileIo.h"

namespace rq::sys {

namespace {

// Whether the last CreateTemporary found its name taken.
thread_local bool nameTaken = false;

// Links followed before a save gives up (the limit the kernel itself applies to a path).
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

FILE* Open(const std::string& path, const char* mode) {
    errno = 0;
    return std::fopen(path.c_str(), mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool Remove(const std::string& path) { return !path.empty() && std::remove(path.c_str()) == 0; }

// rename() replaces the target in one step on POSIX file systems.
bool RenameOver(const std::string& from, const std::string& to) {
    errno = 0;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string ErrorText(int code) { return code > 0 ? std::strerror(code) : std::string(); }

void ClearError() { errno = 0; }

int LastError() { return errno; }

int ProcessId() { return static_cast<int>(::getpid()); }

int InvalidHandleError() { return EBADF; }

std::string ShortPath(const std::string&) { return std::string(); }

int ResolveTarget(const std::string& path, std::string& resolved) {
    std::string at = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            resolved = at;
            return 0;  // not a link (or nothing there yet): this is the file
        }
        std::vector<char> buffer(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1
                                                : std::size_t{PATH_MAX});
        const ssize_t n = ::readlink(at.c_str(), buffer.data(), buffer.size());
        if (n < 0) return errno ? errno : EIO;
        const std::string link(buffer.data(), static_cast<std::size_t>(n));
        // A relative link is relative to the folder the link is in.
        at = !link.empty() && link[0] == '/' ? link : FolderOf(at) + link;
    }
    return ELOOP;
}

int CheckReplaceable(const std::string& path, Existing& out, std::string& text) {
    out = {};
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;  // nothing to keep
    // Read-only: we may not write it, or nobody may (root may write anything, but a file
    // without a single write bit was made read-only on purpose).
    if (::access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) {
        text = ErrorText(EACCES);
        return EACCES;
    }
    if (st.st_nlink > 1) {
        text = kHardLinksRefusal;
        return EMLINK;
    }
    out.exists = true;
    // The permission bits; set-id bits mean nothing on a sample file and are not carried.
    out.mode = static_cast<unsigned>(st.st_mode) & 0777u;
    out.owner = static_cast<long long>(st.st_uid);
    out.group = static_cast<long long>(st.st_gid);
    return 0;
}

FILE* CreateTemporary(const std::string& path) {
    nameTaken = false;
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        nameTaken = errno == EEXIST;
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int e = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = e;
    }
    return f;
}

bool NameTaken() { return nameTaken; }

bool KeepFile(FILE* f, const Existing& old) {
    if (!f) return false;
    if (!old.exists) return true;
    const int fd = ::fileno(f);
    // The owner first, where the system permits it: only root may give a file away, and
    // anyone else keeps it (the group still follows when we are one of its members).
    bool owned = ::fchown(fd, static_cast<uid_t>(old.owner), static_cast<gid_t>(old.group)) == 0;
    if (!owned) owned = ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(old.group)) == 0;
    (void)owned;  // not having the old owner is no reason to keep the old content
    errno = 0;
    return ::fchmod(fd, static_cast<mode_t>(old.mode)) == 0;
}

}  // namespace rq::sys
