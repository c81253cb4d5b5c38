// The DLL freed and loaded again in one process, as hosts do when they scan their plug-ins:
// every window class the DLL registered must be gone once its last window is, so that no
// class is left with a window procedure inside the freed image, and the second life must
// open every window as the first one did.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "TestSupport.h"

namespace {

using hosttest::gHost;

// Every window class of the plug-in.
const char* const kClassNames[] = {"QV_MYBASEWND_KXIR", "graphKXIR", "QV_GRIDWIN_KXIR",
                                   "QV_MYGRAPH3D_KXIR", "QV_SLIDERPNGFX_KXIR"};

// The main window's buttons that open the other windows.
constexpr int kIdFilter = 2023, kId3D = 2024, kIdTable = 2025;

typedef HWND(__attribute__((thiscall)) * GetMainWindowFn)(void*);
typedef void(__attribute__((thiscall)) * LoadStateFn)(void*);

template <class F>
F Slot(void* effect, int slot) {
    return reinterpret_cast<F>((*reinterpret_cast<void***>(effect))[slot]);
}

bool Registered(HINSTANCE instance, const char* name) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExA(instance, name, &wc) != 0;
}

// The windows of this thread and all their descendants (the 3D plot's window among them,
// although its thread is another).
BOOL CALLBACK AddChild(HWND w, LPARAM out) {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    return TRUE;
}
BOOL CALLBACK AddTopLevel(HWND w, LPARAM out) {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    EnumChildWindows(w, AddChild, out);
    return TRUE;
}
std::vector<HWND> AllWindows() {
    std::vector<HWND> all;
    EnumThreadWindows(GetCurrentThreadId(), AddTopLevel, reinterpret_cast<LPARAM>(&all));
    return all;
}

HWND WindowCaptioned(const char* caption) {
    for (HWND w : AllWindows()) {
        char text[64] = {};
        GetWindowTextA(w, text, sizeof text);
        if (std::string(text) == caption) return w;
    }
    return nullptr;
}

void Click(HWND window, HWND button) {
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    hosttest::PumpMessages();
}

// Handles messages until `done` holds or a generous bound has passed (the 3D plot's window
// comes from its render thread).
template <class Done>
bool PumpUntil(Done done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        hosttest::PumpMessages();
    }
    return done();
}

// The names of the classes the module `dll` registered that its windows use now.
std::set<std::string> ClassesInUse(HMODULE dll) {
    std::set<std::string> names;
    for (HWND w : AllWindows()) {
        if (reinterpret_cast<HMODULE>(GetClassLongPtrA(w, GCLP_HMODULE)) != dll) continue;
        char name[64] = {};
        GetClassNameA(w, name, sizeof name);
        names.insert(name);
    }
    return names;
}

class DllReload : public ::testing::Test {
protected:
    void SetUp() override {
        hosttest::ResetFakeHost();
        boxes.Install();
        parent = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
        // A decaying noise pair, long enough for every window's analysis.
        std::vector<int16_t> left(4800), right(4800);
        unsigned s = 1;
        for (size_t i = 48; i < left.size(); ++i) {
            s = s * 1664525u + 1013904223u;
            const double noise = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
            const double decay = std::exp(-(static_cast<double>(i) - 48) / 700.0);
            left[i] = static_cast<int16_t>(20000 * noise * decay);
            right[i] = static_cast<int16_t>(-15000 * noise * decay);
        }
        const std::string dir = rqtest::TempDir("reload");
        leftPath = hosttest::WriteWave(dir, "left.wav", 44100, left);
        rightPath = hosttest::WriteWave(dir, "right.wav", 44100, right);
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
        boxes.Remove();
    }

    // One life of the DLL: load it, restore a pair, open every window, close the plug-in and
    // free the DLL. Returns the instance the DLL had.
    HMODULE Life() {
        hosttest::PluginDll dll;
        EXPECT_TRUE(dll.Load()) << RQ_PLUGIN_DLL;
        if (!dll.module) return nullptr;
        const HMODULE instance = dll.module;
        void* effect = dll.load(hosttest::FakeHost, 1, parent);
        EXPECT_NE(effect, nullptr);
        if (!effect) return instance;
        const HWND main = Slot<GetMainWindowFn>(effect, 13)(effect);
        ShowWindow(main, SW_SHOW);
        hosttest::PumpMessages();
        gHost.toRead = hosttest::Block(leftPath, 1, rightPath, 1);
        gHost.readPos = 0;
        Slot<LoadStateFn>(effect, 18)(effect);
        hosttest::PumpMessages();

        Click(main, GetDlgItem(main, kIdFilter));
        Click(main, GetDlgItem(main, kIdTable));
        Click(main, GetDlgItem(main, kId3D));
        const HWND view3d = WindowCaptioned("3D Window");
        EXPECT_NE(view3d, nullptr);
        if (view3d) {
            EXPECT_TRUE(PumpUntil(
                [&] { return FindWindowExA(view3d, nullptr, "QV_MYGRAPH3D_KXIR", nullptr); }));
            const HWND colourMapButton = FindWindowExA(view3d, nullptr, "BUTTON", "Color Map");
            EXPECT_NE(colourMapButton, nullptr);
            if (colourMapButton) Click(view3d, colourMapButton);
        }
        for (const char* caption : {"Filter Window", "Table Window", "3D Window"}) {
            const HWND w = WindowCaptioned(caption);
            EXPECT_TRUE(w && IsWindowVisible(w)) << caption;
        }
        // The colour map editor: the visible window holding the slider.
        bool editorShown = false;
        for (HWND w : AllWindows()) {
            char name[64] = {};
            GetClassNameA(w, name, sizeof name);
            if (std::string(name) == "QV_SLIDERPNGFX_KXIR")
                editorShown |= IsWindowVisible(GetParent(w)) != 0;
        }
        EXPECT_TRUE(editorShown);
        hosttest::PumpMessages();

        // Every class of the DLL's windows is one of ours, and all of ours are in use.
        const std::set<std::string> inUse = ClassesInUse(instance);
        EXPECT_EQ(inUse, std::set<std::string>(std::begin(kClassNames), std::end(kClassNames)));

        EXPECT_EQ(dll.unload(effect), 1);
        EXPECT_FALSE(IsWindow(main));
        hosttest::PumpMessages();
        dll.Free();
        return instance;
    }

    hosttest::MessageBoxGuard boxes;
    HWND parent = nullptr;
    std::string leftPath, rightPath;
};

TEST_F(DllReload, NoClassOutlivesTheDllAndTheSecondLifeOpensEveryWindow) {
    for (int life = 1; life <= 2; ++life) {
        SCOPED_TRACE(testing::Message() << "life " << life);
        const HMODULE former = Life();
        ASSERT_NE(former, nullptr);
        // Really gone from the process, and none of its classes left behind, under its former
        // instance or any other.
        EXPECT_EQ(GetModuleHandleA(RQ_PLUGIN_DLL), nullptr);
        for (const char* name : kClassNames) {
            EXPECT_FALSE(Registered(former, name)) << name;
            EXPECT_FALSE(Registered(nullptr, name)) << name;
        }
    }
    EXPECT_TRUE(boxes.Closed().empty()) << boxes.Closed().front();
}

}  // namespace
