// ToolTips: the tooltips of a window's controls, one tooltip window for all of them.
//
// The tooltip window is a pop-up owned by the controls' top-level window, so it does not go
// with a child window that holds the controls: whoever creates it destroys it, before the
// controls (Destroy, or the destructor). The texts are copied by the tooltip window.
//
// UI thread only.
#pragma once
#include <windows.h>

#include <string>

namespace rq {

class ToolTips {
public:
    ToolTips() = default;
    ~ToolTips() { Destroy(); }
    ToolTips(const ToolTips&) = delete;
    ToolTips& operator=(const ToolTips&) = delete;

    // The tooltip window for the controls whose parent is `owner`. False when it cannot be
    // made (the controls work without tooltips).
    bool Create(HWND owner);
    // Shows `text` while the pointer rests on `control`, a child of the owner.
    bool Add(HWND control, const char* text);
    void Destroy();

    HWND Window() const { return tip_; }
    // The text shown for `control`; empty when it has none.
    std::string TextOf(HWND control) const;

private:
    HWND tip_ = nullptr;    // the tooltip window; owned
    HWND owner_ = nullptr;  // not owned
};

}  // namespace rq
