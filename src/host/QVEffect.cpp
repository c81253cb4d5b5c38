#include "host/QVEffect.h"

#include <new>

QVEffect::QVEffect(HostCallback callback, int32_t context, HWND parent)
    : hostCallback(callback), hostContext(context), parentWindow(parent) {}

void* QVEffect::DeletingDestructor(unsigned flags) {
    this->~QVEffect();
    if (flags & 1) ::operator delete(this);
    return this;
}

void QVEffect::GetName(char*) {}
void QVEffect::Slot2() {}
int32_t QVEffect::Slot3(int32_t, int32_t, int32_t) { return 1; }
void QVEffect::Slot4() {}
bool QVEffect::Slot5(int32_t, int32_t, int32_t) { return false; }
int32_t QVEffect::Slot6() { return Call(kHostCode129, 0, 0); }
int32_t QVEffect::Slot7() { return Call(kHostCode130, 0, 0); }
int32_t QVEffect::Slot8(int32_t a, int32_t b) { return Call(kHostBaseCode2, a, b); }
int32_t QVEffect::Slot9(int32_t a, int32_t b) { return Call(kHostBaseCode3, a, b); }
void QVEffect::Slot10(int32_t, int32_t, int32_t) {}
int32_t QVEffect::Slot11(int32_t, int32_t) { return 0; }
int32_t QVEffect::Slot12(int32_t, int32_t, int32_t) { return 0; }
HWND QVEffect::GetMainWindow() { return nullptr; }
int32_t QVEffect::Slot14(int32_t) { return 0; }
int32_t QVEffect::Slot15(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    return 1;
}
int32_t QVEffect::Slot16(int32_t, int32_t) { return 1; }
void QVEffect::SaveState() {}
void QVEffect::LoadState() {}
void QVEffect::Slot19(int32_t, int32_t) {}
void QVEffect::SetHostValue(int32_t, int32_t) {}
void QVEffect::Slot21(int32_t, int32_t, int32_t) {}
int32_t QVEffect::Slot22(int32_t, int32_t, int32_t) { return 0; }
int32_t QVEffect::Slot23(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, int32_t) {
    return 0;
}
int32_t QVEffect::Slot24(int32_t, int32_t, int32_t, int32_t) { return 0; }
void QVEffect::Slot25() {}
