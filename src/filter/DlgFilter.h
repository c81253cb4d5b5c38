// DlgFilter: the "Filter Window", where the user sets each channel's filter chain and sees
// its effect at once.
//
// Every accepted change of a control stores the value in the current channel's settings
// (both channels' while "Link Channel" is set) and runs ApplyFilters, which derives the
// channel's samples again from the loaded ones through the chain and lets the views follow
// (through the FilterTarget the plug-in passes). Values are held in their ranges as they are
// stored (filter/FilterChain.h has the rules) and written back in the field's format.
//
// Index of DlgFilter.cpp: creation and destruction; ShowChannel and the channel tabs; the
// value setters; the command, notification, wheel and close handlers; SetSampleRate.
//
// The window is an owned top-level window with caption and close box; closing it only
// hides it. UI thread only.
#pragma once
#include <windows.h>

#include "filter/FilterChain.h"
#include "ui/BaseWnd.h"
#include "ui/NumberBox.h"
#include "ui/TextLineWnd.h"

namespace rq {

inline constexpr const char* kFilterWindowTitle = "Filter Window";
inline constexpr int kFilterClientWidth = 195, kFilterClientHeight = 430;

class DlgFilter : public BaseWnd {
public:
    DlgFilter() = default;
    ~DlgFilter() override;

    // Builds the hidden window (outer rectangle left, top, width, height in screen
    // coordinates), its controls with `font` (the caller's, kept alive while the window
    // lives), the default settings of both channels and channel 0 on show. `target` is what
    // ApplyFilters changes; not owned.
    bool Create(FilterTarget* target, HWND parent, int left, int top, int width, int height,
                HFONT font, int sampleRate);
    void Destroy();

    void Show();  // shows the window and ShowChannel(current channel)
    void Hide();
    bool Shown() const { return shown_; }

    // Puts the channel's settings into the controls; a channel without samples gives way to
    // the other one when that has samples and the channels are not linked.
    void ShowChannel(int channel);
    void SetSampleRate(int fs);
    void ApplyFilters(int channel) { chain_.ApplyFilters(*target_, channel); }

    FilterChain& Chain() { return chain_; }
    const FilterSettings& Settings(int c) const { return chain_.settings[c == 1 ? 1 : 0]; }
    int CurrentChannel() const { return current_; }

    // The value setters of the six fields: a value equal to the stored one does nothing,
    // otherwise it is held in range, stored, written back and the filters are applied.
    void SetGain(double v);
    void SetDelay(double v);
    void SetLowFreq(double v);
    void SetHighFreq(double v);
    void SetNotchFreq(double v);
    void SetNotchQ(double v);

    // The controls: children of the window, destroyed with it (tests drive them as a user
    // does).
    HWND tab = nullptr;
    NumberBox gainBox, delayBox, lowBox, highBox, notchFreqBox, notchQBox;
    HWND gainUnitList = nullptr, delayUnitList = nullptr;
    HWND dcBox = nullptr, iirBox = nullptr, notchBox = nullptr;
    HWND kindButtons[3] = {};  // "LP", "BP", "HP"
    HWND slopeList = nullptr, prototypeList = nullptr;
    HWND linkBox = nullptr, copyButton = nullptr, bypassBox = nullptr, resetButton = nullptr;
    static constexpr int kLabels = 8;
    const TextLineWnd& Label(int i) const { return labels_[i]; }  // 0 .. kLabels - 1

    void OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnNotify(WPARAM wParam, LPARAM lParam) override;
    int OnClose() override;
    LRESULT OnUserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND MakeControl(const char* cls, const char* text, DWORD style, int x, int y, int w, int h);
    void FillSlopeList(int prototype);
    void EnableFrequencyFields();
    void SelectTab(int channel);
    void ChangeTab(int chosen);
    void ShowValues();
    // The settings a change goes to: the current channel's, and the other's while linked.
    template <class F>
    void Store(F&& change) {
        change(chain_.settings[current_]);
        if (chain_.linked) change(chain_.settings[1 - current_]);
    }
    void FieldCommitted(HWND box);
    void FieldWheeled(HWND box, WPARAM wheel);

    FilterTarget* target_ = nullptr;  // not owned
    FilterChain chain_;               // settings and filter states of both channels
    HFONT font_ = nullptr;            // the caller's
    int current_ = 0;                 // the channel shown; the other is 1 - current_
    bool shown_ = false;
    TextLineWnd labels_[kLabels];
};

}  // namespace rq
