// The file layer on Windows: UTF-8 paths through the wide-character functions, the rename
// with MoveFileEx (replace, write-through), and the system's error texts. Built in the cross
// build only; it is the one file below the shell that includes <windows.h>.
#include <windows.h>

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

// The Windows error of our own last failing call on this thread; 0 after a success.
thread_local DWORD lastWinError = 0;

std::wstring Wide(const std::string& s) { return WideFromUtf8(s); }

void Note(bool ok) { lastWinError = ok ? 0 : GetLastError(); }

}  // namespace

FILE* Open(const std::string& path, const char* mode) {
    const std::wstring w = Wide(path);
    wchar_t wmode[8] = {};
    for (int i = 0; i < 7 && mode[i]; ++i) wmode[i] = static_cast<wchar_t>(mode[i]);
    errno = 0;
    lastWinError = 0;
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
    errno = 0;
    const bool ok =
        !a.empty() && !b.empty() &&
        MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    Note(ok);
    return ok;
}

// Positive: a C library errno; negative: a Windows error.
std::string ErrorText(int code) {
    if (code > 0) return std::strerror(code);
    if (code == 0) return std::string();
    char text[512] = {};
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(-code), 0, text, sizeof text, nullptr);
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

int LastError() {
    if (errno != 0) return errno;
    return lastWinError ? -static_cast<int>(lastWinError) : 0;
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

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

}  // namespace rq::sys
