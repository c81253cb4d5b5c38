// QVEffect: the effect base class the host talks to, laid out as the host expects.
//
// The host was built by another Windows compiler: it calls the 26 virtual operations
// through the first word of the object, with the thiscall convention (object in ECX,
// arguments on the stack, callee pops), and it reads the fields below at fixed offsets.
// So: no C++ virtual destructor here (g++ would emit two slots for it); slot 0 is an
// explicit deleting destructor taking the flags word. Every slot's argument count matters:
// with callee-popped stacks a wrong count corrupts the host's stack.
//
// The host callback is a plain cdecl function of four arguments.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#if defined(__i386__)
#define RQ_THISCALL __attribute__((thiscall))
#else
#define RQ_THISCALL
#endif

class QVEffect;
typedef int32_t (*HostCallback)(QVEffect* effect, int32_t code, int32_t a, int32_t b);

// Host callback codes the plug-in sends.
enum HostCode : int32_t {
    kHostBaseCode2 = 2,
    kHostBaseCode3 = 3,
    kHostQuery = 11,
    kHostWriteChunk = 13,
    kHostReadChunk = 14,
    kHostQuerySampleFormat = 17,
    kHostModalState = 128,
    kHostCode129 = 129,
    kHostCode130 = 130,
};

class QVEffect {
public:
    QVEffect(HostCallback callback, int32_t context, HWND parent);

    virtual void* RQ_THISCALL DeletingDestructor(unsigned flags);   // 0
    virtual void RQ_THISCALL GetName(char* buffer);                 // 1
    virtual void RQ_THISCALL Slot2();                               // 2
    virtual int32_t RQ_THISCALL Slot3(int32_t, int32_t, int32_t);   // 3
    virtual void RQ_THISCALL Slot4();                               // 4
    virtual bool RQ_THISCALL Slot5(int32_t, int32_t, int32_t);      // 5
    virtual int32_t RQ_THISCALL Slot6();                            // 6
    virtual int32_t RQ_THISCALL Slot7();                            // 7
    virtual int32_t RQ_THISCALL Slot8(int32_t a, int32_t b);        // 8
    virtual int32_t RQ_THISCALL Slot9(int32_t a, int32_t b);        // 9
    virtual void RQ_THISCALL Slot10(int32_t, int32_t, int32_t);     // 10
    virtual int32_t RQ_THISCALL Slot11(int32_t, int32_t);           // 11
    virtual int32_t RQ_THISCALL Slot12(int32_t, int32_t, int32_t);  // 12
    virtual HWND RQ_THISCALL GetMainWindow();                       // 13
    virtual int32_t RQ_THISCALL Slot14(int32_t);                    // 14
    virtual int32_t RQ_THISCALL Slot15(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t);                         // 15
    virtual int32_t RQ_THISCALL Slot16(int32_t, int32_t);                // 16
    virtual void RQ_THISCALL SaveState();                                // 17
    virtual void RQ_THISCALL LoadState();                                // 18
    virtual void RQ_THISCALL Slot19(int32_t, int32_t);                   // 19
    virtual void RQ_THISCALL SetHostValue(int32_t value, int32_t kind);  // 20
    virtual void RQ_THISCALL Slot21(int32_t, int32_t, int32_t);          // 21
    virtual int32_t RQ_THISCALL Slot22(int32_t, int32_t, int32_t);       // 22
    virtual int32_t RQ_THISCALL Slot23(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t, int32_t, int32_t, int32_t,
                                       int32_t);                             // 23
    virtual int32_t RQ_THISCALL Slot24(int32_t, int32_t, int32_t, int32_t);  // 24
    virtual void RQ_THISCALL Slot25();                                       // 25

    int32_t Call(int32_t code, int32_t a, int32_t b) {
        return hostCallback ? hostCallback(this, code, a, b) : 0;
    }

    // Fields in the order the host reads them (after the vtable pointer).
    HostCallback hostCallback;  // offset 4
    uint8_t flag = 0;           // offset 8
    int32_t hostContext;        // offset 12: second argument of LoadEffect, kept unchanged
    float reserved0 = 0.0f;     // offset 16
    float reserved1 = 0.0f;     // offset 20
    HWND parentWindow;          // offset 24: parent of the main window
    int32_t count = 2;          // offset 28
    int32_t hostValue = 0;      // offset 32: HostQuery(0, 1), replaced by SetHostValue
    int32_t sampleRate = 0;     // offset 36: the host's view of the current rate, Hz

protected:
    ~QVEffect() = default;  // destruction goes through slot 0 only
};

// The host-facing offsets are checked by the end-to-end test, which reads the object's
// words the way the host does.
