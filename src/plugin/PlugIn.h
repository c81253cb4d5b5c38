// PlugIn: the one object of the plug-in. The effect base (what the host sees) comes first,
// then the portable state; this class adds the windows and the host crossings.
#pragma once

#include <windows.h>

#include "host/QVEffect.h"
#include "plugin/PlugInState.h"
#include "plugin/Win32Messages.h"

class PlugIn final : public QVEffect, public rq::PlugInState {
public:
    PlugIn(HostCallback callback, int32_t context, HWND parent);
    ~PlugIn();

    // Slots the plug-in overrides.
    void* RQ_THISCALL DeletingDestructor(unsigned flags) override;
    void RQ_THISCALL GetName(char* buffer) override;
    bool RQ_THISCALL Slot5(int32_t, int32_t, int32_t) override;
    int32_t RQ_THISCALL Slot8(int32_t a, int32_t b) override;
    int32_t RQ_THISCALL Slot9(int32_t a, int32_t b) override;
    int32_t RQ_THISCALL Slot12(int32_t, int32_t, int32_t) override;
    HWND RQ_THISCALL GetMainWindow() override;
    void RQ_THISCALL SaveState() override;
    void RQ_THISCALL LoadState() override;
    void RQ_THISCALL SetHostValue(int32_t value, int32_t kind) override;

    void SetSampleRate(int rate) override;
    void EnableControls();

    HWND mainWnd = nullptr;        // the main dialog (template 101); owns the child controls
    HWND fileNameLabels[2] = {};   // the channels' file-name labels
    RECT clientRect = {};          // main window client rectangle
    RECT graphRect = {};           // client left, top, right, bottom - 163
    RECT stripRect = {};           // client left, bottom - 162, right, bottom

protected:
    void ShowChannelName(int channel, const char* text) override;
    void OnFirstLoad() override;
    void RunCurrentView() override;

private:
    static rq::HostAnswers AskHost(QVEffect* self);
    static INT_PTR CALLBACK MainDlgProc(HWND, UINT, WPARAM, LPARAM);
    void LayoutMainWindow(int width, int height, int sizeType);

    rq::Win32Messages win32Messages_;
};
