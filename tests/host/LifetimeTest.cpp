// The plug-in's lifetime as a host drives it through the DLL's exports: created and destroyed
// many times, and many times loaded with a pair, taken through every view and cleared. What
// the process holds afterwards must be what it held before: GDI objects, kernel handles,
// windows and heap bytes in use. GetGuiResources answers 0 under Wine, so each is counted
// directly: the GDI objects that can still be created, the handle values that are valid,
// the windows of the thread, the busy blocks of every heap.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "TestSupport.h"
#include "host/QVEffect.h"

namespace {

typedef QVEffect* (*LoadEffectFn)(HostCallback, int32_t, HWND);
typedef int32_t (*UnLoadEffectFn)(QVEffect*);

// The host: a rate, a sample format, and the state block to restore.
std::vector<unsigned char> g_toRead;
size_t g_readPos = 0;

int32_t Host(QVEffect*, int32_t code, int32_t a, int32_t b) {
    switch (code) {
        case kHostQuery: return a == 0 ? 77 : 48000;
        case kHostQuerySampleFormat: return 1;
        case kHostReadChunk: {
            auto* p = reinterpret_cast<unsigned char*>(static_cast<intptr_t>(b));
            for (int i = 0; i < a; ++i)
                p[i] = g_readPos < g_toRead.size() ? g_toRead[g_readPos++] : 0;
            return 0;
        }
        default: return 0;
    }
}

// ---- what the process holds

BOOL CALLBACK CountChild(HWND, LPARAM p) {
    ++*reinterpret_cast<int*>(p);
    return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND w, LPARAM p) {
    ++*reinterpret_cast<int*>(p);
    EnumChildWindows(w, CountChild, p);
    return TRUE;
}

int CountWindows() {
    int n = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountTopLevel, reinterpret_cast<LPARAM>(&n));
    return n;
}

int CountKernelHandles() {
    int n = 0;
    for (uintptr_t h = 4; h < 0x10000; h += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) ++n;
    }
    return n;
}

// How many more GDI objects the process can make (regions are the cheapest); all freed again.
int GdiRoom() {
    std::vector<HRGN> made;
    made.reserve(70000);
    while (made.size() < 70000) {
        HRGN r = CreateRectRgn(0, 0, 1, 1);
        if (!r) break;
        made.push_back(r);
    }
    for (HRGN r : made) DeleteObject(r);
    return static_cast<int>(made.size());
}

long long HeapBytesInUse() {
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    long long bytes = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY e = {};
        while (HeapWalk(heaps[i], &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += e.cbData;
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

// Committed private memory of the process, heaps and everything else.
long long PrivateBytes() {
    long long bytes = 0;
    MEMORY_BASIC_INFORMATION m;
    for (char* p = nullptr; VirtualQuery(p, &m, sizeof m) == sizeof m;
         p = static_cast<char*>(m.BaseAddress) + m.RegionSize) {
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE)
            bytes += static_cast<long long>(m.RegionSize);
        if (static_cast<char*>(m.BaseAddress) + m.RegionSize < p) break;
    }
    return bytes;
}

struct Holdings {
    int windows, handles, gdiRoom;
    long long heap, privateBytes;
};

Holdings Measure() {
    return {CountWindows(), CountKernelHandles(), GdiRoom(), HeapBytesInUse(), PrivateBytes()};
}

// ---- the pair and the main window

std::string WriteWave(const std::string& path, int rate, double scale, unsigned seed,
                      int n = 4800) {
    std::vector<unsigned char> b;
    auto u32 = [&](uint32_t x) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(x >> (8 * i)));
    };
    auto u16 = [&](uint16_t x) {
        b.push_back(static_cast<unsigned char>(x));
        b.push_back(static_cast<unsigned char>(x >> 8));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    u32(36 + 2 * n);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(2 * n);
    unsigned s = seed;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const double noise = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
        const double v = i < 48 ? 0.0 : scale * noise * std::exp(-(i - 48) / 700.0);
        u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    EXPECT_TRUE(rqtest::WriteBytes(path, b));
    return path;
}

std::vector<unsigned char> PairBlock(const std::string& left, const std::string& right) {
    std::vector<unsigned char> b(562, 0);
    auto put = [&](size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
    for (int k = 0; k < 4; ++k) put(4 * k, -1);
    put(16, 48000);
    put(20, 1);
    put(28, 1);
    std::memcpy(&b[32], left.c_str(), left.size());
    put(32 + 261, 1);
    std::memcpy(&b[32 + 265], right.c_str(), right.size());
    put(32 + 265 + 261, 1);
    return b;
}

// The main window's control ids.
constexpr int kIdTime = 2001, kIdFft = 2002, kIdPhase = 2003, kIdOther = 2004;
constexpr int kIdMonoBinaural = 2005, kIdMeasurement = 2006;
constexpr int kIdClearLeft = 2011, kIdClearRight = 2012;

void Click(HWND main, int id) {
    HWND b = GetDlgItem(main, id);
    SendMessageA(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
}

void Pick(HWND main, int id, int index) {
    HWND list = GetDlgItem(main, id);
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(main, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

int Entries(HWND main, int id) {
    return static_cast<int>(SendMessageA(GetDlgItem(main, id), CB_GETCOUNT, 0, 0));
}

// Time, FFT, Phase, then every measurement of the mono and of the binaural list.
void EveryView(HWND main) {
    Click(main, kIdTime);
    Click(main, kIdFft);
    Click(main, kIdPhase);
    Click(main, kIdOther);
    for (int family = 0; family < 2; ++family) {
        Pick(main, kIdMonoBinaural, family);
        const int n = Entries(main, kIdMeasurement);
        for (int i = 0; i < n; ++i) Pick(main, kIdMeasurement, i);
    }
    Pick(main, kIdMonoBinaural, 0);
}

class Lifetime : public ::testing::Test {
protected:
    void SetUp() override {
        dll = LoadLibraryA(RQ_PLUGIN_DLL);
        ASSERT_NE(dll, nullptr) << RQ_PLUGIN_DLL;
        load = reinterpret_cast<LoadEffectFn>(
            reinterpret_cast<void*>(GetProcAddress(dll, "LoadEffect")));
        unload = reinterpret_cast<UnLoadEffectFn>(
            reinterpret_cast<void*>(GetProcAddress(dll, "UnLoadEffect")));
        ASSERT_TRUE(load && unload);
        parent = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
        boxes.Install();  // a message box is closed and counted, never waited for
        dir = rqtest::TempDir("lifetime");
        left = WriteWave(dir + "\\left.wav", 48000, 20000.0, 1);
        right = WriteWave(dir + "\\right.wav", 48000, 15000.0, 2);
    }
    void TearDown() override {
        boxes.Remove();
        if (parent) DestroyWindow(parent);
    }

    // One host session: create, optionally load the pair, go through the views, clear both
    // channels, destroy.
    void Session(bool analyse) {
        QVEffect* effect = load(Host, 1, parent);
        ASSERT_NE(effect, nullptr);
        if (analyse) {
            g_toRead = PairBlock(left, right);
            g_readPos = 0;
            effect->LoadState();
            HWND main = effect->GetMainWindow();
            ASSERT_NE(main, nullptr);
            EveryView(main);
            Click(main, kIdClearLeft);
            Click(main, kIdClearRight);
        }
        unload(effect);
    }

    static void Report(const char* what, const Holdings& a, const Holdings& b, int cycles) {
        std::printf(
            "%s, %d cycles: windows %d -> %d, handles %d -> %d, GDI room %d -> %d, heap "
            "%lld -> %lld bytes, private %lld -> %lld bytes (%.1f bytes a cycle)\n",
            what, cycles, a.windows, b.windows, a.handles, b.handles, a.gdiRoom, b.gdiRoom, a.heap,
            b.heap, a.privateBytes, b.privateBytes,
            static_cast<double>(b.privateBytes - a.privateBytes) / cycles);
    }

    // Whatever a cycle holds, the process holds no more after `cycles` of them. Heap bytes
    // may move by what the system's own caches keep (a few bytes a cycle would be a leak of
    // ours: a cycle allocates megabytes).
    static void ExpectSame(const Holdings& a, const Holdings& b, int cycles) {
        EXPECT_EQ(b.windows, a.windows);
        EXPECT_LE(b.handles, a.handles);
        EXPECT_GE(b.gdiRoom, a.gdiRoom);
        EXPECT_LE(b.heap - a.heap, 4096 + 2LL * cycles);
    }

    HMODULE dll = nullptr;
    LoadEffectFn load = nullptr;
    UnLoadEffectFn unload = nullptr;
    HWND parent = nullptr;
    hosttest::MessageBoxGuard boxes;
    std::string dir, left, right;
};

// ---- what the tests do between and within cycles

// Whatever the windows posted (paints, the plot's redraw requests, the window system's events
// as messages) is handled before the next step, as a host's message loop would: left in the
// queue they pile up, and every later window creation works through them. Bounded, so a
// window that keeps posting cannot hold the test.
void PumpMessages() {
    MSG msg;
    for (int i = 0; i < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

struct Window3D {
    HWND window = nullptr, kinds = nullptr;
};

BOOL CALLBACK Find3D(HWND w, LPARAM p) {
    char text[32] = {};
    GetWindowTextA(w, text, sizeof text);
    if (std::strcmp(text, "3D Window") != 0) return TRUE;
    reinterpret_cast<Window3D*>(p)->window = w;
    return FALSE;
}

// The plug-in's 3D window and its list of kinds (the combo box that offers "ETC").
Window3D Find3DWindow() {
    Window3D found;
    EnumThreadWindows(GetCurrentThreadId(), Find3D, reinterpret_cast<LPARAM>(&found));
    for (HWND c = nullptr;
         found.window && (c = FindWindowExA(found.window, c, "COMBOBOX", nullptr)) != nullptr;)
        if (SendMessageA(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>("ETC")) != CB_ERR)
            found.kinds = c;
    return found;
}

// Picks the kind of that caption in the 3D window, which computes it.
bool Pick3DKind(const Window3D& w, const char* kind) {
    const LRESULT i = SendMessageA(w.kinds, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(kind));
    if (i == CB_ERR) return false;
    SendMessageA(w.kinds, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessageA(w.window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w.kinds), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(w.kinds));
    return true;
}

constexpr int kIdNormalizeLeft = 2013, kId3D = 2024;

// Committed private memory may move by what the runtime's and the system's heaps keep in
// reserve; a leak of ours shows as megabytes (a recomputation allocates several).
void ExpectCommittedMemoryKept(const Holdings& a, const Holdings& b) {
    EXPECT_LE(b.privateBytes - a.privateBytes, 2LL << 20)
        << (b.privateBytes - a.privateBytes) << " more bytes committed";
}

// A creation costs about a fifth of a second under Wine, an analysed pair half a second, as
// long as the messages are handled between cycles (see PumpMessages); the holdings are
// compared exactly, so a leak of one object a cycle shows.
TEST_F(Lifetime, CreatedAndDestroyedAThousandTimes) {
    Session(false);  // the first one registers the window classes and fills the caches
    Session(false);
    PumpMessages();
    const Holdings before = Measure();
    const int cycles = 1000;
    for (int i = 0; i < cycles; ++i) {
        Session(false);
        PumpMessages();
    }
    const Holdings after = Measure();
    Report("create/destroy", before, after, cycles);
    ExpectSame(before, after, cycles);
    ExpectCommittedMemoryKept(before, after);
    EXPECT_TRUE(boxes.Closed().empty()) << boxes.Closed().front();
}

TEST_F(Lifetime, APairLoadedAnalysedInEveryViewAndClearedTwoHundredTimes) {
    Session(true);
    Session(true);
    PumpMessages();
    const Holdings before = Measure();
    const int cycles = 200;
    for (int i = 0; i < cycles; ++i) {
        Session(true);
        PumpMessages();
    }
    const Holdings after = Measure();
    Report("load/analyse/clear", before, after, cycles);
    ExpectSame(before, after, cycles);
    ExpectCommittedMemoryKept(before, after);
    EXPECT_TRUE(boxes.Closed().empty()) << boxes.Closed().front();
}

// The 3D window open on a pair, each of its kinds computed and recomputed many times (a
// Normalize click recomputes what the window shows): the worker threads of every
// computation end with it, and nothing of theirs stays behind. Measured between sessions,
// when the plot's render thread has ended with its window.
TEST_F(Lifetime, The3DWindowRecomputesEveryKindWithoutKeepingMemory) {
    // Long enough that each worker's FFT scratch is hundreds of kilobytes.
    const std::string longLeft = WriteWave(dir + "\\long-left.wav", 48000, 20000.0, 3, 16384);
    const std::string longRight = WriteWave(dir + "\\long-right.wav", 48000, 15000.0, 4, 16384);
    const char* const kinds[] = {"FFT", "ETC", "Schroeder", "IACC", "ITD"};
    auto session = [&](int times) {
        QVEffect* effect = load(Host, 1, parent);
        ASSERT_NE(effect, nullptr);
        g_toRead = PairBlock(longLeft, longRight);
        g_readPos = 0;
        effect->LoadState();
        HWND main = effect->GetMainWindow();
        ASSERT_NE(main, nullptr);
        Click(main, kId3D);
        PumpMessages();
        const Window3D w = Find3DWindow();
        ASSERT_NE(w.window, nullptr);
        ASSERT_NE(w.kinds, nullptr);
        ASSERT_TRUE(IsWindowVisible(w.window));
        for (const char* kind : kinds) {
            SCOPED_TRACE(kind);
            ASSERT_TRUE(Pick3DKind(w, kind));
            PumpMessages();
            for (int i = 0; i < times; ++i) {
                Click(main, kIdNormalizeLeft);
                PumpMessages();
            }
        }
        unload(effect);
        PumpMessages();
    };
    session(1);  // plans, caches and the plot's first context
    session(1);
    const Holdings before = Measure();
    const int sessions = 12, times = 2;
    for (int i = 0; i < sessions; ++i) session(times);
    const Holdings after = Measure();
    const int computations = sessions * 5 * (times + 1);
    Report("3D recomputation", before, after, computations);
    EXPECT_EQ(after.windows, before.windows);
    EXPECT_LE(after.heap - before.heap, 4096 + 2LL * computations);
    ExpectCommittedMemoryKept(before, after);
    // Each session makes an OpenGL context and its font lists: Wine keeps some kernel and
    // GDI objects of those in caches of its own (up to 9 GDI objects either way, however
    // many sessions: 4 after 100), so these two get a fixed allowance.
    EXPECT_LE(after.handles, before.handles + 2);
    EXPECT_GE(after.gdiRoom, before.gdiRoom - 16);
    EXPECT_TRUE(boxes.Closed().empty()) << boxes.Closed().front();
}

}  // namespace
