#include "ui/ToolTips.h"

#include <commctrl.h>

#include "ui/Module.h"

namespace rq {

namespace {

// The first version of the record: every version of the common controls takes it.
TOOLINFOA ToolOf(HWND owner, HWND control) {
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = owner;
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    return ti;
}

}  // namespace

bool ToolTips::Create(HWND owner) {
    if (tip_ || !owner) return false;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                           WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, ModuleInstance(), nullptr);
    owner_ = tip_ ? owner : nullptr;
    return tip_ != nullptr;
}

bool ToolTips::Add(HWND control, const char* text) {
    if (!tip_ || !control || !text) return false;
    TOOLINFOA ti = ToolOf(owner_, control);
    // The tooltip watches the control's mouse messages itself.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.lpszText = const_cast<char*>(text);
    return SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)) != FALSE;
}

void ToolTips::Destroy() {
    // Its owner takes it along when it goes first.
    if (tip_ && IsWindow(tip_)) DestroyWindow(tip_);
    tip_ = nullptr;
    owner_ = nullptr;
}

std::string ToolTips::TextOf(HWND control) const {
    if (!tip_) return {};
    char text[INFOTIPSIZE] = {};  // older versions copy up to this many, whatever one says
    TOOLINFOA ti = ToolOf(owner_, control);
    ti.lpszText = text;
    SendMessageA(tip_, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
    return text;
}

}  // namespace rq
