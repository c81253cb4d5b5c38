// devhost: a small stand-in for the audio host, for development and end-to-end tests.
//
// It loads the plug-in DLL by path, finds the three exports, creates the effect with a
// top-level parent window and answers the effect's callback the way the host does:
//   11  HostQuery: a = 0 the host value, a = 1 the sample rate      (--host-value, --rate)
//   17  HostQuerySampleFormat                                       (--format)
//   13  HostWriteChunk / 14 HostReadChunk: the persisted state, kept in --state FILE
//   128 HostModalState, 129, 130: logged (--log FILE)
// --left/--right preload files the way a host restoring a project does: through a state
// block and LoadState. --screenshot writes the main window as a BMP once it has painted.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/QVEffect.h"

namespace {

typedef QVEffect* (*LoadEffectFn)(HostCallback, int32_t, HWND);
typedef int32_t (*UnLoadEffectFn)(QVEffect*);
typedef void (*DefPropsFn)(char*, int32_t*, int32_t*);

struct Options {
    std::string dll = "Ressoquarian.dll";
    int rate = 48000;
    int hostValue = 0;
    int format = 1;
    std::string statePath;
    std::string left, right;
    int leftType = 0, rightType = 0;
    int rawRate = 0, rawChannels = 1, rawOpenAll = 0;
    std::string screenshot;
    int exitAfterMs = -1;
    std::string logPath;
    // --click and --pick in the order given: each entry is (true for a click, text).
    std::vector<std::pair<bool, std::string>> actions;
};

Options g_opt;
FILE* g_log = nullptr;
std::vector<unsigned char> g_readState;  // what LoadState reads, in chunk order
size_t g_readPos = 0;
std::vector<unsigned char> g_writeState;  // what SaveState wrote

void Log(const char* fmt, int code, int a, int b) {
    if (!g_log) return;
    std::fprintf(g_log, fmt, code, a, b);
    std::fflush(g_log);
}

int32_t HostCallbackImpl(QVEffect*, int32_t code, int32_t a, int32_t b) {
    Log("callback %d %d %d\n", code, a, b);
    switch (code) {
        case kHostQuery: return a == 0 ? g_opt.hostValue : g_opt.rate;
        case kHostQuerySampleFormat: return g_opt.format;
        case kHostWriteChunk: {
            auto* p = reinterpret_cast<const unsigned char*>(static_cast<intptr_t>(b));
            if (p && a > 0) g_writeState.insert(g_writeState.end(), p, p + a);
            return 0;
        }
        case kHostReadChunk: {
            auto* p = reinterpret_cast<unsigned char*>(static_cast<intptr_t>(b));
            if (!p || a <= 0) return 0;
            for (int i = 0; i < a; ++i)
                p[i] = g_readPos < g_readState.size() ? g_readState[g_readPos++] : 0;
            return 0;
        }
        default: return 0;
    }
}

int TypeByExtension(const std::string& path) {
    auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (auto& ch : ext) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    if (ext == "wav") return 1;
    if (ext == "i08") return 2;
    if (ext == "i16") return 3;
    if (ext == "i32") return 4;
    if (ext == "f32") return 5;
    if (ext == "f64" || ext == "dat") return 6;
    if (ext == "qsa") return 7;
    if (ext == "ses") return 8;
    return 1;
}

// Windows programs get paths in their own form; a Unix absolute path under Wine is on Z:.
std::string HostPath(const std::string& p) {
    if (!p.empty() && p[0] == '/') {
        std::string w = "Z:" + p;
        for (auto& ch : w)
            if (ch == '/') ch = '\\';
        return w;
    }
    return p;
}

void Put32(std::vector<unsigned char>& v, size_t at, int32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<unsigned char>(static_cast<uint32_t>(x) >> (8 * i));
}

std::vector<unsigned char> PreloadBlock() {
    std::vector<unsigned char> s(562, 0);
    Put32(s, 0, -1);
    Put32(s, 4, -1);
    Put32(s, 8, -1);
    Put32(s, 12, -1);
    Put32(s, 16, g_opt.rawRate > 0 ? g_opt.rawRate : g_opt.rate);
    Put32(s, 20, g_opt.rawChannels);
    Put32(s, 24, g_opt.rawOpenAll);
    Put32(s, 28, 1);
    const std::string paths[2] = {HostPath(g_opt.left), HostPath(g_opt.right)};
    const int types[2] = {g_opt.leftType, g_opt.rightType};
    size_t off = 32;
    for (int c = 0; c < 2; ++c) {
        std::snprintf(reinterpret_cast<char*>(&s[off]), 261, "%s", paths[c].c_str());
        off += 261;
        Put32(s, off, paths[c].empty() ? 0 : (types[c] ? types[c] : TypeByExtension(paths[c])));
        off += 4;
    }
    return s;
}

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char buf[1024];
    size_t n;
    out.clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

void Pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    MSG msg;
    do {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// Writes what the window shows as a 24-bit BMP: its own painting (PrintWindow) when that
// works, the screen under it otherwise.
bool Screenshot(HWND hwnd, const std::string& path) {
    RECT r;
    GetWindowRect(hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const int stride = ((w * 3) + 3) & ~3;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(stride) * h;
    bool ok = false;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 &&
             std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
             std::fwrite(bits, static_cast<size_t>(stride) * h, 1, f) == 1;
        ok = std::fclose(f) == 0 && ok;
    }
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

void Usage() {
    std::printf(
        "devhost [options]\n"
        "  --dll PATH            plug-in to load (default Ressoquarian.dll)\n"
        "  --rate HZ             sample rate the host reports (default 48000)\n"
        "  --host-value N        answer to the host-value query (default 0)\n"
        "  --format N            answer to the sample-format query (2: 32-bit)\n"
        "  --state FILE          persisted state: restored at start, saved at exit\n"
        "  --left PATH --right PATH   preload files through a restored state\n"
        "  --left-type N --right-type N   file types 1..8 (default by extension)\n"
        "  --raw-rate HZ --raw-channels 1|2 --raw-open-all   options of raw files\n"
        "  --click CAPTION       click the main window's first control with that caption\n"
        "  --pick TEXT           select that entry in the drop-down list that holds it\n"
        "                        (clicks and picks run in the order given)\n"
        "  --screenshot FILE.bmp picture of the main window once painted, then exit\n"
        "  --exit-after MS       exit after MS milliseconds\n"
        "  --log FILE            log every callback\n");
}

struct FindCtx {
    const char* text;
    HWND found;
};

BOOL CALLBACK FindByCaption(HWND h, LPARAM lp) {
    auto* ctx = reinterpret_cast<FindCtx*>(lp);
    char buf[256] = {};
    GetWindowTextA(h, buf, sizeof buf);
    if (std::strcmp(buf, ctx->text) == 0) {
        ctx->found = h;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindComboEntry(HWND h, LPARAM lp) {
    auto* ctx = reinterpret_cast<FindCtx*>(lp);
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (lstrcmpiA(cls, "ComboBox") != 0) return TRUE;
    LRESULT i = SendMessageA(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(ctx->text));
    if (i == CB_ERR) return TRUE;
    SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(h));
    ctx->found = h;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](void) -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--dll")
            g_opt.dll = next();
        else if (a == "--rate")
            g_opt.rate = std::atoi(next().c_str());
        else if (a == "--host-value")
            g_opt.hostValue = std::atoi(next().c_str());
        else if (a == "--format")
            g_opt.format = std::atoi(next().c_str());
        else if (a == "--state")
            g_opt.statePath = next();
        else if (a == "--left")
            g_opt.left = next();
        else if (a == "--right")
            g_opt.right = next();
        else if (a == "--left-type")
            g_opt.leftType = std::atoi(next().c_str());
        else if (a == "--right-type")
            g_opt.rightType = std::atoi(next().c_str());
        else if (a == "--raw-rate")
            g_opt.rawRate = std::atoi(next().c_str());
        else if (a == "--raw-channels")
            g_opt.rawChannels = std::atoi(next().c_str()) == 2 ? 2 : 1;
        else if (a == "--raw-open-all")
            g_opt.rawOpenAll = 1;
        else if (a == "--click")
            g_opt.actions.emplace_back(true, next());
        else if (a == "--pick")
            g_opt.actions.emplace_back(false, next());
        else if (a == "--screenshot")
            g_opt.screenshot = next();
        else if (a == "--exit-after")
            g_opt.exitAfterMs = std::atoi(next().c_str());
        else if (a == "--log")
            g_opt.logPath = next();
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "devhost: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (!g_opt.logPath.empty()) g_log = std::fopen(g_opt.logPath.c_str(), "w");

    HMODULE dll = LoadLibraryA(g_opt.dll.c_str());
    if (!dll) {
        std::fprintf(stderr, "devhost: cannot load %s\n", g_opt.dll.c_str());
        return 1;
    }
    auto load =
        reinterpret_cast<LoadEffectFn>(reinterpret_cast<void*>(GetProcAddress(dll, "LoadEffect")));
    auto unload = reinterpret_cast<UnLoadEffectFn>(
        reinterpret_cast<void*>(GetProcAddress(dll, "UnLoadEffect")));
    auto props = reinterpret_cast<DefPropsFn>(
        reinterpret_cast<void*>(GetProcAddress(dll, "QVKXPSDefProps")));
    if (!load || !unload || !props) {
        std::fprintf(stderr, "devhost: %s lacks the plug-in exports\n", g_opt.dll.c_str());
        return 1;
    }
    char name[13] = {};
    int32_t value = 0;
    int32_t propVals[5] = {};
    props(name, &value, propVals);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RqDevHostParent";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    std::string title = std::string("devhost - ") + name;
    HWND parent = CreateWindowA("RqDevHostParent", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                200, nullptr, nullptr, wc.hInstance, nullptr);

    QVEffect* effect = load(HostCallbackImpl, 0x5151, parent);
    if (!effect) {
        std::fprintf(stderr, "devhost: LoadEffect failed\n");
        return 1;
    }

    bool restore = false;
    if (!g_opt.left.empty() || !g_opt.right.empty()) {
        g_readState = PreloadBlock();
        restore = true;
    } else if (!g_opt.statePath.empty() && ReadFileBytes(g_opt.statePath, g_readState) &&
               g_readState.size() >= 562) {
        restore = true;
    }
    if (restore) {
        g_readPos = 0;
        effect->LoadState();
    }

    HWND main = effect->GetMainWindow();
    const bool interactive = g_opt.screenshot.empty() && g_opt.exitAfterMs < 0;
    if (interactive) {
        SetWindowPos(parent, nullptr, 40, 40, 400, 120, SWP_NOZORDER);
        ShowWindow(parent, SW_SHOWNOACTIVATE);
    }
    if (main) {
        SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        ShowWindow(main, SW_SHOW);
        UpdateWindow(main);
    }
    Pump(300);
    for (const auto& [isClick, text] : g_opt.actions) {
        FindCtx ctx{text.c_str(), nullptr};
        if (main)
            EnumChildWindows(main, isClick ? FindByCaption : FindComboEntry,
                             reinterpret_cast<LPARAM>(&ctx));
        if (isClick && ctx.found) SendMessageA(ctx.found, BM_CLICK, 0, 0);
        if (!ctx.found)
            std::fprintf(
                stderr,
                isClick ? "devhost: no control \"%s\"\n" : "devhost: no list entry \"%s\"\n",
                text.c_str());
        Pump(200);
    }

    int status = 0;
    if (!g_opt.screenshot.empty()) {
        if (main) {
            RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            Pump(500);
        }
        if (!main || !Screenshot(main, g_opt.screenshot)) {
            std::fprintf(stderr, "devhost: screenshot failed\n");
            status = 1;
        }
    } else if (g_opt.exitAfterMs >= 0) {
        Pump(static_cast<DWORD>(g_opt.exitAfterMs));
    } else {
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            if (main && !IsWindowVisible(main)) break;
        }
    }

    if (!g_opt.statePath.empty()) {
        g_writeState.clear();
        effect->SaveState();
        if (FILE* f = std::fopen(g_opt.statePath.c_str(), "wb")) {
            std::fwrite(g_writeState.data(), 1, g_writeState.size(), f);
            std::fclose(f);
        }
    }
    unload(effect);
    DestroyWindow(parent);
    if (g_log) std::fclose(g_log);
    FreeLibrary(dll);
    return status;
}
