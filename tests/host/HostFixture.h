// The host's half of the tests that drive the DLL through its exports, as a host built by
// another compiler does: the library loaded by path with its exports found by name, a host
// callback that answers and records, the persisted state block and wave files for it, the
// message pump of the host's user-interface thread, and a guard against message boxes.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hosttest {

// The exports as the host declares them: plain C types, the effect as an opaque pointer.
typedef int32_t (*Callback)(void* effect, int32_t code, int32_t a, int32_t b);
typedef void* (*LoadEffectFn)(Callback, int32_t, HWND);
typedef int32_t (*UnLoadEffectFn)(void*);
typedef void (*DefPropsFn)(char*, int32_t*, int32_t*);

// The plug-in DLL (RQ_PLUGIN_DLL) and its three exports.
struct PluginDll {
    HMODULE module = nullptr;
    LoadEffectFn load = nullptr;
    UnLoadEffectFn unload = nullptr;
    DefPropsFn props = nullptr;

    // False, with nothing held, when the library or one of the exports is missing.
    bool Load();
    // Frees the library (what the host does after its last effect); the exports go with it.
    void Free();
    ~PluginDll() { Free(); }
};

// What the fake host was told and what it answers with. The rate is 44100 Hz, the host value
// 77, the sample format `format`; callback codes 129, 130, 2 and 3 answer 4129, 4130, 4002
// and 4003. SaveState's chunks collect in `written`; LoadState's are read from `toRead`.
struct Call {
    int32_t code, a, b;
};
struct FakeHostRecord {
    std::vector<Call> calls;
    std::vector<unsigned char> written;  // what SaveState wrote
    std::vector<unsigned char> toRead;   // what LoadState reads
    std::size_t readPos = 0;
    int32_t format = 1;
    std::vector<int> writeSizes, readSizes;
};
extern FakeHostRecord gHost;
int32_t FakeHost(void* effect, int32_t code, int32_t a, int32_t b);
void ResetFakeHost();

// The 562-byte persisted state of a left and a right file (paths as the DLL reads them).
std::vector<unsigned char> Block(const std::string& left, int leftType, const std::string& right,
                                 int rightType);
// A mono 16-bit wave file `dir`\`name`; returns its path.
std::string WriteWave(const std::string& dir, const std::string& name, int rate,
                      const std::vector<int16_t>& samples);

// Handles every message waiting for the calling thread, as the host's loop does between
// two user actions.
void PumpMessages();

// While installed on the calling thread, a message box that appears is closed at once and
// its caption recorded, so a test fails instead of waiting for a person. One at a time.
class MessageBoxGuard {
public:
    void Install();
    void Remove();
    ~MessageBoxGuard() { Remove(); }
    const std::vector<std::string>& Closed() const { return closed_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    HHOOK hook_ = nullptr;
    std::vector<std::string> closed_;
};

}  // namespace hosttest
