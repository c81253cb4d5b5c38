// PrgBar: the progress bar with Escape-to-cancel, and the Progress that analyses report to.
//
// Idle (hidden, or showing "Processing stopped by user") -> Begin -> busy -> End -> idle.
// While busy a watcher thread checks the keyboard every 80 ms and sets the cancel flag
// when Escape is down with Shift, Control and Alt all up; the next Step clears the flag
// and answers "stop". End signals the watcher and waits for it, so no thread outlives a
// busy phase (nor the bar: Destroy ends a busy phase first).
//
// Threads: everything runs on the UI thread except the watcher, which only reads the key
// state and stores 1 into the atomic cancel flag.
#pragma once
#include <atomic>

#include "analysis/Progress.h"
#include "ui/BaseWnd.h"

namespace rq {

inline constexpr const char* kStopText = "Processing stopped by user";

class PrgBar : public BaseWnd, public Progress {
public:
    // Reads one key like GetAsyncKeyState: the high bit set while the key is down.
    using KeyStateReader = SHORT(WINAPI*)(int virtualKey);

    PrgBar() = default;
    ~PrgBar() override;

    // A hidden child window (clipping children and siblings) of the given rectangle.
    bool Create(COLORREF windowColour, HWND parent, int left, int top, int right, int bottom);
    // Ends a busy phase (joining the watcher), then releases every GDI object and the window.
    void Destroy();

    void Begin(int steps) override;
    bool Step() override;           // true: continue; false: the user cancelled
    void End(int status) override;  // status < 0: cancelled, the stop text stays on show

    // The main window's Escape: cancels a running computation, does nothing when idle.
    void RequestCancel() { cancelRequested.store(busy ? 1 : 0); }

    // Where the watcher reads keys (GetAsyncKeyState by default, null restores it).
    void SetKeyStateReader(KeyStateReader reader);
    // One check of the watcher: sets the cancel flag when Escape alone is down.
    void PollKeys();

    bool IsBusy() const { return busy != 0; }
    bool StopTextShown() const { return stopTextShown != 0; }
    bool WatcherRunning() const { return static_cast<bool>(thread); }
    bool CancelPending() const { return cancelRequested.load() != 0; }
    int StepCounter() const { return stepCounter; }
    int TotalSteps() const { return totalSteps; }
    int InnerWidth() const { return innerWidth; }
    double StepWidth() const { return stepWidth; }
    RECT TextRect() const { return textRect; }

    void OnSize(int width, int height, int sizeType) override;

private:
    static DWORD WINAPI WatcherMain(void* bar);
    void StopWatcher();
    void DrawFrame();
    void DrawStopText();
    void MeasureText();

    std::atomic<int> cancelRequested{0};   // 1: the user asked to stop; cleared by Step
    KernelHandle stopEvent;                // auto-reset; Begin makes it, End signals it
    int leftMargin = 0, bottomMargin = 0;  // pixels
    int width = 0, height = 0;             // client size, pixels
    RECT textRect = {};                    // where the stop text goes, centred
    KernelHandle thread;                   // the watcher, only while busy
    BrushOwner fillBrush;                  // filled steps, RGB(0x96, 0xB4, 0xFF)
    BrushOwner emptyBrush;                 // the empty bar, the window colour
    PenOwner framePen;                     // 1-pixel frame, window colour darkened
    char stopText[100] = {};
    int stopTextLength = 0;
    FontOwner font;         // "Times New Roman" 14 bold, for the stop text
    int busy = 0;           // 1 between Begin and End
    int stopTextShown = 0;  // the stop text is on display
    int totalSteps = 1;
    int innerWidth = 0;      // pixels, frame included
    int stepCounter = 0;     // steps done since Begin
    double stepWidth = 1.0;  // pixels per step
    std::atomic<KeyStateReader> keyReader{nullptr};
};

}  // namespace rq
