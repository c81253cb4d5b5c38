// The DLL as a host built by another compiler sees it: loaded by path, the three exports
// found by name, every slot called through the raw table of virtual operations with the
// thiscall convention, and the object's fields read at their offsets.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "TestSupport.h"

namespace {

using hosttest::Block;
using hosttest::FakeHost;
using hosttest::gHost;
using hosttest::WriteWave;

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

class Dll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dll.Load()) << RQ_PLUGIN_DLL;
        load = dll.load;
        unload = dll.unload;
        props = dll.props;
        hosttest::ResetFakeHost();
        boxes.Install();
        parent = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
        boxes.Remove();
        EXPECT_TRUE(boxes.Closed().empty()) << boxes.Closed().front();
        // Each test frees the DLL as a host does after its last effect; the next one loads
        // it afresh.
        dll.Free();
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

    hosttest::PluginDll dll;
    hosttest::LoadEffectFn load = nullptr;
    hosttest::UnLoadEffectFn unload = nullptr;
    hosttest::DefPropsFn props = nullptr;
    hosttest::MessageBoxGuard boxes;
    HWND parent = nullptr;
};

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
    ASSERT_GE(gHost.calls.size(), 3u);
    EXPECT_EQ(gHost.calls[0].code, 11);
    EXPECT_EQ(gHost.calls[0].a, 0);
    EXPECT_EQ(gHost.calls[0].b, 1);
    EXPECT_EQ(gHost.calls[1].code, 11);
    EXPECT_EQ(gHost.calls[1].a, 1);
    EXPECT_EQ(gHost.calls[2].code, 17);
    EXPECT_EQ(gHost.calls[2].a, 1);
    EXPECT_EQ(gHost.calls[2].b, 0);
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
    gHost.calls.clear();
    SlotOf<Void0>(e, 17)(e);
    EXPECT_EQ(gHost.writeSizes, (std::vector<int>{8, 8, 16, 261, 4, 261, 4}));
    ASSERT_EQ(gHost.written.size(), 562u);
    int32_t w[8];
    std::memcpy(w, gHost.written.data(), sizeof w);
    EXPECT_EQ(w[0], -1);
    EXPECT_EQ(w[3], -1);
    EXPECT_EQ(w[4], 44100);
    EXPECT_EQ(w[5], 1);
    EXPECT_EQ(w[6], 0);
    EXPECT_EQ(w[7], 1);
    for (size_t i = 32; i < 562; ++i) ASSERT_EQ(gHost.written[i], 0) << i;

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
    gHost.toRead = Block(a, 1, b, 1);
    SlotOf<Void0>(first, 18)(first);
    EXPECT_EQ(gHost.readSizes, (std::vector<int>{8, 8, 16, 261, 4, 261, 4}));
    SlotOf<Void0>(first, 17)(first);
    ASSERT_EQ(gHost.written.size(), 562u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&gHost.written[32])), a);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&gHost.written[32 + 265])), b);
    EXPECT_EQ(gHost.written[32 + 261], 1);
    unload(first);

    // A fresh instance restores what the first one saved.
    void* second = load(FakeHost, 1, parent);
    gHost.toRead = gHost.written;
    gHost.readPos = 0;
    gHost.written.clear();
    SlotOf<Void0>(second, 18)(second);
    SlotOf<Void0>(second, 17)(second);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&gHost.written[32])), a);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&gHost.written[32 + 265])), b);
    unload(second);

    // Empty paths: nothing loads; saving again persists empty slots.
    void* third = load(FakeHost, 1, parent);
    gHost.toRead = Block("", 0, "", 0);
    gHost.readPos = 0;
    gHost.written.clear();
    SlotOf<Void0>(third, 18)(third);
    SlotOf<Void0>(third, 17)(third);
    EXPECT_EQ(gHost.written[32], 0);
    EXPECT_EQ(gHost.written[32 + 265], 0);
    unload(third);
}

}  // namespace
