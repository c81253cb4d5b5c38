#include "HostFixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"

namespace hosttest {

bool PluginDll::Load() {
    Free();
    module = LoadLibraryA(RQ_PLUGIN_DLL);
    if (!module) return false;
    auto find = [this](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(module, name));
    };
    load = reinterpret_cast<LoadEffectFn>(find("LoadEffect"));
    unload = reinterpret_cast<UnLoadEffectFn>(find("UnLoadEffect"));
    props = reinterpret_cast<DefPropsFn>(find("QVKXPSDefProps"));
    if (load && unload && props) return true;
    Free();
    return false;
}

void PluginDll::Free() {
    if (module) FreeLibrary(module);
    module = nullptr;
    load = nullptr;
    unload = nullptr;
    props = nullptr;
}

FakeHostRecord gHost;

int32_t FakeHost(void*, int32_t code, int32_t a, int32_t b) {
    gHost.calls.push_back({code, a, b});
    switch (code) {
        case 11: return a == 0 ? 77 : 44100;
        case 17: return gHost.format;
        case 13: {
            auto* p = reinterpret_cast<const unsigned char*>(static_cast<intptr_t>(b));
            gHost.written.insert(gHost.written.end(), p, p + a);
            gHost.writeSizes.push_back(a);
            return 0;
        }
        case 14: {
            auto* p = reinterpret_cast<unsigned char*>(static_cast<intptr_t>(b));
            for (int i = 0; i < a; ++i)
                p[i] = gHost.readPos < gHost.toRead.size() ? gHost.toRead[gHost.readPos++] : 0;
            gHost.readSizes.push_back(a);
            return 0;
        }
        case 129: return 4129;
        case 130: return 4130;
        case 2: return 4002;
        case 3: return 4003;
        default: return 0;
    }
}

void ResetFakeHost() { gHost = FakeHostRecord{}; }

std::vector<unsigned char> Block(const std::string& left, int leftType, const std::string& right,
                                 int rightType) {
    std::vector<unsigned char> b(562, 0);
    auto put = [&](size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
    put(0, -1);
    put(4, -1);
    put(8, -1);
    put(12, -1);
    put(16, 44100);
    put(20, 1);
    put(24, 0);
    put(28, 1);
    std::memcpy(&b[32], left.c_str(), left.size());
    put(32 + 261, leftType);
    std::memcpy(&b[32 + 265], right.c_str(), right.size());
    put(32 + 265 + 261, rightType);
    return b;
}

std::string WriteWave(const std::string& dir, const std::string& name, int rate,
                      const std::vector<int16_t>& v) {
    std::vector<unsigned char> b;
    auto u32 = [&](uint32_t x) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(x >> (8 * i)));
    };
    auto u16 = [&](uint16_t x) {
        b.push_back(static_cast<unsigned char>(x));
        b.push_back(static_cast<unsigned char>(x >> 8));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    u32(36 + 2 * static_cast<uint32_t>(v.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(2 * static_cast<uint32_t>(v.size()));
    for (int16_t s : v) u16(static_cast<uint16_t>(s));
    std::string p = dir + "\\" + name;
    EXPECT_TRUE(rqtest::WriteBytes(p, b));
    return p;
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

namespace {
MessageBoxGuard* gGuard = nullptr;  // the installed one
}

void MessageBoxGuard::Install() {
    Remove();
    closed_.clear();
    gGuard = this;
    hook_ = SetWindowsHookExA(WH_CBT, &MessageBoxGuard::Hook, nullptr, GetCurrentThreadId());
}

void MessageBoxGuard::Remove() {
    if (hook_) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    if (gGuard == this) gGuard = nullptr;
}

LRESULT CALLBACK MessageBoxGuard::Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && gGuard) {
        HWND w = reinterpret_cast<HWND>(wParam);
        char cls[32] = {}, text[256] = {};
        GetClassNameA(w, cls, sizeof cls);
        // A message box is a dialog with its text in a static of id 0xFFFF (the plug-in's
        // main window is a dialog too, without one).
        if (std::strcmp(cls, "#32770") == 0 && GetDlgItem(w, 0xFFFF)) {
            // Its caption and its text, so a box that comes up once in a thousand cycles says
            // which warning it was.
            char message[512] = {};
            GetWindowTextA(w, text, sizeof text);
            GetWindowTextA(GetDlgItem(w, 0xFFFF), message, sizeof message);
            gGuard->closed_.push_back(std::string(text) + ": " + message);
            PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
            PostMessageA(w, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(gGuard ? gGuard->hook_ : nullptr, code, wParam, lParam);
}

}  // namespace hosttest
