// The three exports the host finds by name, and the entry point.
#include <windows.h>

#include <new>

#include "plugin/PlugIn.h"
#include "ui/Module.h"

extern "C" {

__declspec(dllexport) QVEffect* LoadEffect(HostCallback callback, int32_t hostContext,
                                           HWND parentWindow) {
    // Nothing may escape into the host: any failure while building means "no effect".
    try {
        return new PlugIn(callback, hostContext, parentWindow);
    } catch (...) {
        return nullptr;
    }
}

__declspec(dllexport) int32_t UnLoadEffect(QVEffect* effect) {
    if (effect) effect->DeletingDestructor(1);
    return 1;
}

__declspec(dllexport) void QVKXPSDefProps(char* name, int32_t* value, int32_t* props) {
    // Exactly 12 characters and no terminator: the host's buffer layout wants it so.
    if (name) {
        static const char kName[12] = {'R', 'e', 's', 's', 'o', 'q', 'u', 'a', 'r', 'i', 'a', 'n'};
        for (int i = 0; i < 12; ++i) name[i] = kName[i];
    }
    if (value) *value = 75;
    if (props) {
        props[0] = 0;
        props[1] = 0;
        props[4] = 1;
    }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) rq::SetModuleInstance(instance);
    return TRUE;
}

}  // extern "C"
