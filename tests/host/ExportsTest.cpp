// The DLL as a host built by another compiler sees it: loaded by path, the three exports
// found by name, every slot called through the raw table of virtual operations with the
// thiscall convention, and the object's fields read at their offsets.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

typedef int32_t (*Callback)(void* effect, int32_t code, int32_t a, int32_t b);
typedef void* (*LoadEffectFn)(Callback, int32_t, HWND);
typedef int32_t (*UnLoadEffectFn)(void*);
typedef void (*DefPropsFn)(char*, int32_t*, int32_t*);

#define TC __attribute__((thiscall))
typedef void*(TC* Slot0)(void*, unsigned);
typedef void(TC* Void1)(void*, char*);
typedef void(TC* Void0)(void*);
typedef int32_t(TC* Int0)(void*);
typedef int32_t(TC* Int1)(void*, int32_t);
typedef int32_t(TC* Int2)(void*, int32_t, int32_t);
typedef int32_t(TC* Int3)(void*, int32_t, int32_t, int32_t);
typedef int32_t(TC* Int4)(void*, int32_t, int32_t, int32_t, int32_t);
typedef int32_t(TC* Int7)(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
typedef int32_t(TC* Int11)(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t, int32_t, int32_t);
typedef bool(TC* Bool3)(void*, int32_t, int32_t, int32_t);
typedef void(TC* Void2)(void*, int32_t, int32_t);
typedef void(TC* Void3)(void*, int32_t, int32_t, int32_t);
typedef HWND(TC* Hwnd0)(void*);

// The fake host: answers and records.
struct Call {
    int32_t code, a, b;
};
std::vector<Call> g_calls;
std::vector<unsigned char> g_written;  // what SaveState wrote
std::vector<unsigned char> g_toRead;   // what LoadState reads
size_t g_readPos = 0;
int32_t g_format = 1;
std::vector<int> g_writeSizes, g_readSizes;

int32_t FakeHost(void*, int32_t code, int32_t a, int32_t b) {
    g_calls.push_back({code, a, b});
    switch (code) {
        case 11: return a == 0 ? 77 : 44100;
        case 17: return g_format;
        case 13: {
            auto* p = reinterpret_cast<const unsigned char*>(static_cast<intptr_t>(b));
            g_written.insert(g_written.end(), p, p + a);
            g_writeSizes.push_back(a);
            return 0;
        }
        case 14: {
            auto* p = reinterpret_cast<unsigned char*>(static_cast<intptr_t>(b));
            for (int i = 0; i < a; ++i)
                p[i] = g_readPos < g_toRead.size() ? g_toRead[g_readPos++] : 0;
            g_readSizes.push_back(a);
            return 0;
        }
        case 129: return 4129;
        case 130: return 4130;
        case 2: return 4002;
        case 3: return 4003;
        default: return 0;
    }
}

class Dll : public ::testing::Test {
protected:
    void SetUp() override {
        dll = LoadLibraryA(RQ_PLUGIN_DLL);
        ASSERT_NE(dll, nullptr) << RQ_PLUGIN_DLL;
        load = reinterpret_cast<LoadEffectFn>(
            reinterpret_cast<void*>(GetProcAddress(dll, "LoadEffect")));
        unload = reinterpret_cast<UnLoadEffectFn>(
            reinterpret_cast<void*>(GetProcAddress(dll, "UnLoadEffect")));
        props = reinterpret_cast<DefPropsFn>(
            reinterpret_cast<void*>(GetProcAddress(dll, "QVKXPSDefProps")));
        ASSERT_TRUE(load && unload && props);
        g_calls.clear();
        g_written.clear();
        g_toRead.clear();
        g_readPos = 0;
        g_writeSizes.clear();
        g_readSizes.clear();
        g_format = 1;
        parent = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
        // The DLL stays loaded: the window classes it registered stay valid for later tests.
    }
    template <class F>
    static F SlotOf(void* effect, int slot) {
        void** vtable = *reinterpret_cast<void***>(effect);
        return reinterpret_cast<F>(vtable[slot]);
    }
    static int32_t Word(void* effect, int offset) {
        int32_t v;
        std::memcpy(&v, reinterpret_cast<unsigned char*>(effect) + offset, 4);
        return v;
    }

    HMODULE dll = nullptr;
    LoadEffectFn load = nullptr;
    UnLoadEffectFn unload = nullptr;
    DefPropsFn props = nullptr;
    HWND parent = nullptr;
};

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

TEST_F(Dll, PlainExports) {
    char name[16];
    std::memset(name, 'Z', sizeof name);
    int32_t value = 0;
    int32_t pr[5] = {7, 7, 7, 7, 7};
    props(name, &value, pr);
    EXPECT_EQ(std::string(name, 12), "Ressoquarian");
    EXPECT_EQ(name[12], 'Z');  // no terminator
    EXPECT_EQ(value, 75);
    EXPECT_EQ(pr[0], 0);
    EXPECT_EQ(pr[1], 0);
    EXPECT_EQ(pr[2], 7);
    EXPECT_EQ(pr[3], 7);
    EXPECT_EQ(pr[4], 1);
    std::memset(name, 'Z', sizeof name);
    value = 0;
    props(name, &value, nullptr);
    EXPECT_EQ(std::string(name, 12), "Ressoquarian");
    EXPECT_EQ(value, 75);
    EXPECT_EQ(unload(nullptr), 1);
}

TEST_F(Dll, ConstructionAsksTheHostAndLaysOutTheFields) {
    void* e = load(FakeHost, 0x5151, parent);
    ASSERT_NE(e, nullptr);
    ASSERT_GE(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].code, 11);
    EXPECT_EQ(g_calls[0].a, 0);
    EXPECT_EQ(g_calls[0].b, 1);
    EXPECT_EQ(g_calls[1].code, 11);
    EXPECT_EQ(g_calls[1].a, 1);
    EXPECT_EQ(g_calls[2].code, 17);
    EXPECT_EQ(g_calls[2].a, 1);
    EXPECT_EQ(g_calls[2].b, 0);
    EXPECT_EQ(Word(e, 4), static_cast<int32_t>(reinterpret_cast<intptr_t>(&FakeHost)));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(e)[8], 0);
    EXPECT_EQ(Word(e, 12), 0x5151);
    EXPECT_EQ(Word(e, 24), static_cast<int32_t>(reinterpret_cast<intptr_t>(parent)));
    EXPECT_EQ(Word(e, 28), 2);
    EXPECT_EQ(Word(e, 32), 77);
    EXPECT_EQ(Word(e, 36), 44100);

    HWND main = SlotOf<Hwnd0>(e, 13)(e);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(GetParent(main) == parent || GetWindow(main, GW_OWNER) == parent, true);
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.bottom - r.top, 720);
    EXPECT_FALSE(IsWindowVisible(main));  // the host shows it
    EXPECT_EQ(unload(e), 1);
    EXPECT_FALSE(IsWindow(main));
}

TEST_F(Dll, EverySlotThroughTheRawTable) {
    void* e = load(FakeHost, 1, parent);
    ASSERT_NE(e, nullptr);
    char buf[16];
    std::memset(buf, 'Z', sizeof buf);
    SlotOf<Void1>(e, 1)(e, buf);
    EXPECT_EQ(std::string(buf, 12), "Ressoquarian");
    EXPECT_EQ(buf[12], 'Z');
    SlotOf<Void0>(e, 2)(e);
    EXPECT_EQ(SlotOf<Int3>(e, 3)(e, 1, 2, 3), 1);
    SlotOf<Void0>(e, 4)(e);
    EXPECT_TRUE(SlotOf<Bool3>(e, 5)(e, 1, 2, 3));
    EXPECT_EQ(SlotOf<Int0>(e, 6)(e), 4129);
    EXPECT_EQ(SlotOf<Int0>(e, 7)(e), 4130);
    EXPECT_EQ(SlotOf<Int2>(e, 8)(e, 5, 6), 4129);  // the plug-in forwards to slot 6
    EXPECT_EQ(SlotOf<Int2>(e, 9)(e, 5, 6), 4130);
    SlotOf<Void3>(e, 10)(e, 1, 2, 3);
    EXPECT_EQ(SlotOf<Int2>(e, 11)(e, 1, 2), 0);
    EXPECT_EQ(SlotOf<Int3>(e, 12)(e, 1, 2, 3), -1);
    EXPECT_EQ(SlotOf<Int1>(e, 14)(e, 1), 0);
    EXPECT_EQ(SlotOf<Int7>(e, 15)(e, 1, 2, 3, 4, 5, 6, 7), 1);
    EXPECT_EQ(SlotOf<Int2>(e, 16)(e, 1, 2), 1);
    SlotOf<Void2>(e, 19)(e, 1, 2);
    SlotOf<Void2>(e, 20)(e, 99, 0);  // kind 0: ignored
    EXPECT_EQ(Word(e, 32), 77);
    SlotOf<Void2>(e, 20)(e, 99, 1);
    EXPECT_EQ(Word(e, 32), 99);
    SlotOf<Void3>(e, 21)(e, 1, 2, 3);
    EXPECT_EQ(SlotOf<Int3>(e, 22)(e, 1, 2, 3), 0);
    EXPECT_EQ(SlotOf<Int11>(e, 23)(e, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), 0);
    EXPECT_EQ(SlotOf<Int4>(e, 24)(e, 1, 2, 3, 4), 0);
    SlotOf<Void0>(e, 25)(e);

    // SaveState: seven chunks with the initial values.
    g_calls.clear();
    SlotOf<Void0>(e, 17)(e);
    EXPECT_EQ(g_writeSizes, (std::vector<int>{8, 8, 16, 261, 4, 261, 4}));
    ASSERT_EQ(g_written.size(), 562u);
    int32_t w[8];
    std::memcpy(w, g_written.data(), sizeof w);
    EXPECT_EQ(w[0], -1);
    EXPECT_EQ(w[3], -1);
    EXPECT_EQ(w[4], 44100);
    EXPECT_EQ(w[5], 1);
    EXPECT_EQ(w[6], 0);
    EXPECT_EQ(w[7], 1);
    for (size_t i = 32; i < 562; ++i) ASSERT_EQ(g_written[i], 0) << i;

    // Slot 0 with flag 0 destroys without freeing (the block is left to leak here), and
    // returns the object.
    HWND main = SlotOf<Hwnd0>(e, 13)(e);
    EXPECT_EQ(SlotOf<Slot0>(e, 0)(e, 0), e);
    EXPECT_FALSE(IsWindow(main));
}

TEST_F(Dll, StateRoundTripThroughTheHost) {
    std::string dir = rqtest::TempDir("e2e");
    std::string a = WriteWave(dir, "a.wav", 44100, {0, 100, 20000, -3});
    std::string b = WriteWave(dir, "b.wav", 44100, {5, -20000, 7});

    void* first = load(FakeHost, 1, parent);
    g_toRead = Block(a, 1, b, 1);
    SlotOf<Void0>(first, 18)(first);
    EXPECT_EQ(g_readSizes, (std::vector<int>{8, 8, 16, 261, 4, 261, 4}));
    SlotOf<Void0>(first, 17)(first);
    ASSERT_EQ(g_written.size(), 562u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&g_written[32])), a);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&g_written[32 + 265])), b);
    EXPECT_EQ(g_written[32 + 261], 1);
    unload(first);

    // A fresh instance restores what the first one saved.
    void* second = load(FakeHost, 1, parent);
    g_toRead = g_written;
    g_readPos = 0;
    g_written.clear();
    SlotOf<Void0>(second, 18)(second);
    SlotOf<Void0>(second, 17)(second);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&g_written[32])), a);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&g_written[32 + 265])), b);
    unload(second);

    // Empty paths: nothing loads; saving again persists empty slots.
    void* third = load(FakeHost, 1, parent);
    g_toRead = Block("", 0, "", 0);
    g_readPos = 0;
    g_written.clear();
    SlotOf<Void0>(third, 18)(third);
    SlotOf<Void0>(third, 17)(third);
    EXPECT_EQ(g_written[32], 0);
    EXPECT_EQ(g_written[32 + 265], 0);
    unload(third);
}

}  // namespace
