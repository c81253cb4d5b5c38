// The product's Messages seam: real message boxes.
#pragma once

#include <windows.h>

#include "engine/Messages.h"

namespace rq {

class Win32Messages final : public Messages {
public:
    HWND owner = nullptr;  // owner of boxes that have one (the main window)
    int Show(const char* text, const char* caption, MsgButtons buttons, bool ownerless) override {
        UINT type = buttons == MsgButtons::YesNo      ? MB_YESNO
                    : buttons == MsgButtons::OkCancel ? MB_OKCANCEL
                                                      : MB_OK;
        return MessageBoxA(ownerless ? nullptr : owner, text, caption, type | MB_ICONWARNING);
    }
};

}  // namespace rq
