// The file layer on Windows: UTF-8 paths through the wide-character functions, the rename
// with MoveFileEx (replace, write-through), and the system's error numbers and texts. Built
// in the cross build only; it is the one file below the shell that includes <windows.h>.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "ir/FileIo.h"

namespace rq {

std::wstring WideFromUtf8(const std::string& s) {
    if (s.empty()) return std::wstring();
    const int n8 = static_cast<int>(s.size());
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), n8, nullptr, 0);
    UINT cp = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    if (n <= 0) {
        cp = CP_ACP;
        flags = 0;
        n = MultiByteToWideChar(cp, flags, s.data(), n8, nullptr, 0);
        if (n <= 0) return std::wstring();
    }
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(cp, flags, s.data(), n8, w.data(), n);
    return w;
}

std::string Utf8FromWide(const wchar_t* w) {
    if (!w || !w[0]) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    s.resize(static_cast<std::size_t>(n - 1));
    return s;
}

}  // namespace rq

namespace rq::sys {

namespace {

// Whether the last CreateTemporary found its name taken.
thread_local bool nameTaken = false;

std::wstring Wide(const std::string& s) { return WideFromUtf8(s); }

// The Windows error of a C runtime failure that left none of its own (a short write the
// runtime itself turned into ENOSPC, say).
DWORD WindowsErrorOf(int e) {
    switch (e) {
        case 0: return 0;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case EACCES: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case EEXIST: return ERROR_FILE_EXISTS;
        case EMFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOSPC: return ERROR_DISK_FULL;
        case EFBIG: return ERROR_FILE_TOO_LARGE;
        default: return ERROR_WRITE_FAULT;
    }
}

// Sets or clears the deletion of a file when its last handle closes.
bool SetDeleteOnClose(HANDLE h, bool on) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

// "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share" -> "\\server\share": the form the other file
// functions and the user's messages use.
std::wstring WithoutLongPrefix(std::wstring p) {
    if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + p.substr(7);
    if (p.rfind(L"\\\\?\\", 0) == 0) return p.substr(4);
    return p;
}

}  // namespace

FILE* Open(const std::string& path, const char* mode) {
    const std::wstring w = Wide(path);
    wchar_t wmode[8] = {};
    for (int i = 0; i < 7 && mode[i]; ++i) wmode[i] = static_cast<wchar_t>(mode[i]);
    ClearError();
    FILE* f = w.empty() ? nullptr : _wfopen(w.c_str(), wmode);
    return f;
}

bool Exists(const std::string& path) {
    const std::wstring w = Wide(path);
    return !w.empty() && GetFileAttributesW(w.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Remove(const std::string& path) {
    const std::wstring w = Wide(path);
    const bool ok = !w.empty() && DeleteFileW(w.c_str()) != 0;
    return ok;
}

bool RenameOver(const std::string& from, const std::string& to) {
    const std::wstring a = Wide(from), b = Wide(to);
    ClearError();
    return !a.empty() && !b.empty() &&
           MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
               0;
}

// A Windows error code, in the user's language.
std::string ErrorText(int code) {
    if (code <= 0) return std::string();
    wchar_t text[512] = {};
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code),
                                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 511, nullptr);
    std::string s = n ? Utf8FromWide(text) : std::string();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    if (s.empty()) s = "system error " + std::to_string(code);
    return s;
}

void ClearError() {
    errno = 0;
    SetLastError(0);
}

int LastError() {
    const DWORD w = GetLastError();
    return static_cast<int>(w ? w : WindowsErrorOf(errno));
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

int InvalidHandleError() { return ERROR_INVALID_HANDLE; }

std::string ShortPath(const std::string& path) {
    const std::wstring w = Wide(path);
    if (w.empty()) return std::string();
    const DWORD n = GetShortPathNameW(w.c_str(), nullptr, 0);
    if (n == 0) return std::string();
    std::wstring shortName(n, L'\0');
    const DWORD got = GetShortPathNameW(w.c_str(), shortName.data(), n);
    if (got == 0 || got >= n) return std::string();
    shortName.resize(got);
    return Utf8FromWide(shortName.c_str());
}

int ResolveTarget(const std::string& path, std::string& resolved) {
    resolved = path;
    const std::wstring w = Wide(path);
    const DWORD attributes = w.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    // The system names the file a name leads to: a symbolic link's target (also a POSIX
    // link under Wine, which does not show it as a reparse point). A link that leads nowhere
    // has no attributes and is left to the rename, which replaces the link itself.
    HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    wchar_t buffer[MAX_PATH * 4] = {};
    const DWORD n = GetFinalPathNameByHandleW(h, buffer, MAX_PATH * 4 - 1,
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (n > 0 && n < MAX_PATH * 4 - 1) resolved = Utf8FromWide(WithoutLongPrefix(buffer).c_str());
    return 0;
}

int CheckReplaceable(const std::string& path, Existing& out, std::string& text) {
    out = {};
    const std::wstring w = Wide(path);
    const DWORD attributes = w.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    // The system refuses to move a file over a read-only one; say so before writing anything.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        text = ErrorText(ERROR_ACCESS_DENIED);
        return ERROR_ACCESS_DENIED;
    }
    HANDLE h = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info = {};
        const bool linked = GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1;
        CloseHandle(h);
        if (linked) {
            text = kHardLinksRefusal;
            return ERROR_TOO_MANY_LINKS;
        }
    }
    out.exists = true;
    return 0;
}

FILE* CreateTemporary(const std::string& path) {
    nameTaken = false;
    const std::wstring w = Wide(path);
    ClearError();
    HANDLE h = w.empty() ? INVALID_HANDLE_VALUE
                         : CreateFileW(w.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        nameTaken = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    // Until the commit the file goes with its last handle, also when the process dies.
    SetDeleteOnClose(h, true);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    if (fd < 0) {
        const DWORD e = GetLastError();
        CloseHandle(h);
        SetLastError(e ? e : ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    FILE* f = _fdopen(fd, "wb");
    if (!f) {
        const DWORD e = GetLastError();
        _close(fd);
        SetLastError(e ? e : WindowsErrorOf(errno));
    }
    return f;
}

bool NameTaken() { return nameTaken; }

bool KeepFile(FILE* f, const Existing&) {
    if (!f) return false;
    const intptr_t h = _get_osfhandle(_fileno(f));
    if (h == -1) return false;
    // Where the deletion could not be set it needs no clearing; where it could and the clear
    // failed, the rename after the close fails and the old file stays.
    SetDeleteOnClose(reinterpret_cast<HANDLE>(h), false);
    SetLastError(0);
    return true;
}

}  // namespace rq::sys
