// Helpers for the window tests: a real top-level parent that records what its children send
// it, message pumping, and reading the pixels of an off-screen picture.
#pragma once
#include <windows.h>

#include <vector>

namespace uitest {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A hidden top-level window that logs WM_COMMAND and messages >= 0x8000.
class ParentWindow {
public:
    ParentWindow();
    ~ParentWindow();
    HWND Get() const { return hwnd_; }
    std::vector<Received> log;
    // Called for every logged message as it arrives (for ordering checks), or null.
    void (*onReceive)(const Received&) = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
};

// Dispatches whatever is queued for this thread.
void Pump();

// The colour a DC really stores for `colour` (the screen depth may round it).
COLORREF Stored(HDC dc, COLORREF colour);
// Columns [first, last] of the picture where some pixel of the rows differs from `back`;
// {-1, -1} when none.
struct Columns {
    int first, last;
};
Columns InkColumns(HDC dc, int width, int height, COLORREF back);

}  // namespace uitest
