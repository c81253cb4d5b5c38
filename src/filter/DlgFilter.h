// DlgFilter: the "Filter Window", where the user sets each channel's filter chain and sees
// its effect at once.
//
// The window is a view of the plug-in state's filter chain: every change of a control is one
// operation of the state (filter/FilterOperations.h: SetFilterValue and the rest), which holds the value
// in its range (filter/FilterChain.h has the rules), stores it in the current channel's
// settings (both channels' while "Link Channel" is set), derives the channels again through
// the chain and builds the view; the window writes the stored value back in the field's
// format. The state's owner tells the window when the settings changed from elsewhere (a
// load, a new rate) and it shows them again (ShowChannel).
//
// Index of DlgFilter.cpp: creation and destruction; ShowChannel and the channel tabs; the
// value setters; the command, notification, wheel and close handlers; SetSampleRate.
//
// The window is an owned top-level window with caption and close box; closing it only
// hides it. UI thread only.
#pragma once
#include <windows.h>

#include "filter/FilterChain.h"
#include "filter/FilterOperations.h"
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
    // coordinates) and its controls with `font` (the caller's, kept alive while the window
    // lives), showing channel 0 of `state`'s chain. `state` is not owned and outlives the
    // window.
    bool Create(FilterOperations* state, HWND parent, int left, int top, int width, int height,
                HFONT font);
    void Destroy();

    void Show();  // shows the window and ShowChannel(current channel)
    void Hide();
    bool Shown() const { return shown_; }

    // Puts the channel's settings into the controls; a channel without samples gives way to
    // the other one when that has samples and the channels are not linked.
    void ShowChannel(int channel);

    FilterChain& Chain() { return state_->Chain(); }
    const FilterSettings& Settings(int c) const { return state_->FilterSettingsOf(c); }
    int CurrentChannel() const { return current_; }

    // The value setters of the six fields: a value equal to the stored one does nothing,
    // otherwise the state holds it in range, stores it and applies the filters, and the
    // field shows what was stored.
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
    void SetValue(FilterOperations::FilterField field, NumberBox& box, const char* format,
                  double FilterSettings::*member, double v);
    bool HasSamples(int c) const { return state_->FilterChannelHasSamples(c); }
    void FieldCommitted(HWND box);
    void FieldWheeled(HWND box, WPARAM wheel);

    FilterOperations* state_ = nullptr;  // not owned: its chain is what the window shows
    HFONT font_ = nullptr;          // the caller's
    int current_ = 0;               // the channel shown; the other is 1 - current_
    bool shown_ = false;
    TextLineWnd labels_[kLabels];
};

}  // namespace rq
