// The file layer on POSIX systems: paths go to the C library as they are.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ir/FileIo.h"

namespace rq::sys {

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

int LastError() { return errno; }

int ProcessId() { return static_cast<int>(::getpid()); }

std::string ShortPath(const std::string&) { return std::string(); }

}  // namespace rq::sys
