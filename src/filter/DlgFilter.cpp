// DlgFilter.cpp - the filter window.
#include "filter/DlgFilter.h"

#include <commctrl.h>

#include <cmath>
#include <cstdio>

#include "ui/Module.h"
#include "ui/NumberText.h"

namespace rq {
namespace {

constexpr const char* kGainFormats[2] = {"%.3f", "%.2f"};   // linear, dB
constexpr const char* kDelayFormats[2] = {"%.0f", "%.1f"};  // samples, msec
constexpr double kGainSteps[2] = {1.0, 0.5};
constexpr double kDelaySteps[2] = {1.0, 0.05};
constexpr const char* kFreqFormat = "%.1f";

bool Checked(HWND h) { return h && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetChecked(HWND h, bool on) {
    if (h) SendMessageA(h, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
void AddItem(HWND list, const char* text, int data) {
    const LRESULT i = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (i >= 0) SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(i), data);
}
int SelectedData(HWND list, int fallback) {
    const LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (i < 0) return fallback;
    return static_cast<int>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}
void SelectData(HWND list, int data) {
    const LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) {
            SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
}
int Unit(int u) { return u == 1 ? 1 : 0; }

}  // namespace

DlgFilter::~DlgFilter() { Destroy(); }

HWND DlgFilter::MakeControl(const char* cls, const char* text, DWORD style, int x, int y, int w,
                            int h) {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window,
                             nullptr, ModuleInstance(), nullptr);
    if (c && font_) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return c;
}

bool DlgFilter::Create(FilterTarget* target, HWND parentWindow, int left, int top, int width,
                       int height, HFONT font, int sampleRate) {
    if (window || !target) return false;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    target_ = target;
    font_ = font;
    chain_ = FilterChain{};
    chain_.SetSampleRate(sampleRate);
    current_ = 0;
    shown_ = false;
    if (!BaseWnd::Create(GetSysColor(COLOR_BTNFACE), parentWindow,
                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, left, top,
                         left + width, top + height))
        return false;
    SetWindowTextA(window, kFilterWindowTitle);
    RECT client;
    GetClientRect(window, &client);

    tab = MakeControl(WC_TABCONTROLA, "", WS_CLIPSIBLINGS, 0, 0, client.right, 21);
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>("Left/Mono");
    SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    item.pszText = const_cast<char*>("Right");
    SendMessageA(tab, TCM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(&item));

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Every label ends before the field or list beside it: "Frequency" 70 pixels wide from
    // x 15 would cover the first digits of the notch frequency at x 70.
    struct Label {
        const char* text;
        int x, y, w, h;
    } const labels[kLabels] = {{"Gain", 10, 33, 30, 20},       {"Delay", 10, 58, 30, 20},
                               {"L.Freq", 130, 168, 50, 20},   {"H.Freq", 130, 194, 50, 20},
                               {"Slope", 15, 228, 50, 20},     {"Prototype", 15, 253, 50, 20},
                               {"Frequency", 15, 313, 55, 20}, {"Quality F.", 15, 338, 50, 20}};
    for (int i = 0; i < kLabels; ++i) {
        const Label& l = labels[i];
        labels_[i].Create(l.text, window, l.x, l.y, l.x + l.w, l.y + l.h, face, 0, 0);
        if (font_) labels_[i].SetFont(font_);
    }

    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    gainBox.Create(0, kGainFormats[0], window, 50, 29, 50, 24, font_);
    gainUnitList = MakeControl("COMBOBOX", "", list, 110, 30, 75, 60);
    AddItem(gainUnitList, "linear", kGainLinear);
    AddItem(gainUnitList, "dB", kGainDb);
    delayBox.Create(0, kDelayFormats[1], window, 50, 54, 50, 24, font_);
    delayUnitList = MakeControl("COMBOBOX", "", list, 110, 55, 75, 60);
    AddItem(delayUnitList, "Sample", kDelaySamples);
    AddItem(delayUnitList, "msec", kDelayMsec);
    dcBox = MakeControl("BUTTON", "DC Reject Filter", check, 10, 95, 100, 20);
    iirBox = MakeControl("BUTTON", "IIR Filter", check, 10, 135, 80, 20);
    const char* kinds[3] = {"LP", "BP", "HP"};
    for (int k = 0; k < 3; ++k)
        kindButtons[k] =
            MakeControl("BUTTON", kinds[k], BS_AUTORADIOBUTTON | (k == 0 ? WS_GROUP : 0), 15,
                        160 + 20 * k, 35, 20);
    lowBox.Create(0, kFreqFormat, window, 69, 164, 56, 24, font_);
    highBox.Create(0, kFreqFormat, window, 69, 190, 56, 24, font_);
    slopeList = MakeControl("COMBOBOX", "", list, 70, 225, 95, 140);
    prototypeList = MakeControl("COMBOBOX", "", list, 70, 250, 95, 80);
    AddItem(prototypeList, "Butterworth", kButterworth);
    AddItem(prototypeList, "Linkwitz-Riley", kLinkwitzRiley);
    AddItem(prototypeList, "Bessel", kBessel);
    notchBox = MakeControl("BUTTON", "Notch Filter", check | WS_GROUP, 10, 285, 80, 20);
    notchFreqBox.Create(0, kFreqFormat, window, 70, 309, 56, 24, font_);
    notchQBox.Create(0, kFreqFormat, window, 70, 334, 56, 24, font_);
    linkBox = MakeControl("BUTTON", "Link Channel", check, 10, 375, 80, 20);
    copyButton = MakeControl("BUTTON", "Copy to Right", BS_PUSHBUTTON, 110, 375, 75, 20);
    bypassBox = MakeControl("BUTTON", "Bypass", check, 10, 400, 80, 20);
    resetButton = MakeControl("BUTTON", "Reset", BS_PUSHBUTTON, 110, 400, 75, 20);

    SelectData(prototypeList, kButterworth);
    FillSlopeList(kButterworth);
    ShowChannel(0);
    return true;
}

void DlgFilter::Destroy() {
    // The fields put their EDIT procedures back before the window takes its children down.
    for (NumberBox* b : {&gainBox, &delayBox, &lowBox, &highBox, &notchFreqBox, &notchQBox})
        b->Destroy();
    for (TextLineWnd& l : labels_) l.Destroy();
    tab = gainUnitList = delayUnitList = dcBox = iirBox = notchBox = nullptr;
    slopeList = prototypeList = linkBox = copyButton = bypassBox = resetButton = nullptr;
    for (HWND& k : kindButtons) k = nullptr;
    shown_ = false;
    BaseWnd::Destroy();
}

void DlgFilter::Show() {
    if (!window) return;
    shown_ = true;
    ShowWindow(window, SW_SHOW);
    ShowChannel(current_);
}

void DlgFilter::Hide() {
    if (window) ShowWindow(window, SW_HIDE);
    shown_ = false;
}

int DlgFilter::OnClose() {
    Hide();
    return 0;
}

// ---------------------------------------------------------------- channels

void DlgFilter::FillSlopeList(int prototype) {
    SendMessageA(slopeList, CB_RESETCONTENT, 0, 0);
    int count = 0;
    const SlopeEntry* e = SlopesOf(prototype, count);
    for (int i = 0; i < count; ++i) AddItem(slopeList, e[i].text, e[i].order);
}

void DlgFilter::EnableFrequencyFields() {
    const int kind = chain_.settings[current_].iirKind;
    EnableWindow(lowBox.Window(), kind != kLowPass);
    EnableWindow(highBox.Window(), kind != kHighPass);
}

void DlgFilter::SelectTab(int channel) { SendMessageA(tab, TCM_SETCURSEL, channel, 0); }

void DlgFilter::ChangeTab(int chosen) {
    chosen = chosen == 1 ? 1 : 0;
    if (target_->SampleCount(chosen) <= 0 || chain_.linked) {
        SelectTab(current_);
        return;
    }
    current_ = chosen;
    SelectTab(current_);
    SetWindowTextA(copyButton, current_ == 1 ? "Copy to Left" : "Copy to Right");
    ShowValues();
}

void DlgFilter::ShowChannel(int channel) {
    if (!window) return;
    channel = channel == 1 ? 1 : 0;
    const int other = 1 - channel;
    if (target_->SampleCount(channel) <= 0 && target_->SampleCount(other) > 0 && !chain_.linked) {
        ChangeTab(other);
        return;
    }
    current_ = channel;
    SelectTab(current_);
    ShowValues();
}

void DlgFilter::ShowValues() {
    const FilterSettings& s = chain_.settings[current_];
    gainBox.SetValue(kGainFormats[Unit(s.gainUnit)], s.gain);
    delayBox.SetValue(kDelayFormats[Unit(s.delayUnit)], s.delay);
    SelectData(gainUnitList, Unit(s.gainUnit));
    SelectData(delayUnitList, Unit(s.delayUnit));
    SetChecked(dcBox, s.dcReject != 0);
    SetChecked(iirBox, s.iirOn != 0);
    SetChecked(notchBox, s.notchOn != 0);
    for (int k = 0; k < 3; ++k) SetChecked(kindButtons[k], s.iirKind == k);
    EnableFrequencyFields();
    lowBox.SetValue(kFreqFormat, s.lowFreq);
    highBox.SetValue(kFreqFormat, s.highFreq);
    notchFreqBox.SetValue(kFreqFormat, s.notchFreq);
    notchQBox.SetValue(kFreqFormat, s.notchQ);
    SelectData(prototypeList, s.prototype);
    FillSlopeList(s.prototype);
    SelectData(slopeList, s.order);
}

// ---------------------------------------------------------------- value setters

void DlgFilter::SetGain(double v) {
    FilterSettings& s = chain_.settings[current_];
    if (v == s.gain) return;
    v = HoldGain(v, s.gainUnit);
    Store([v](FilterSettings& t) { t.gain = v; });
    gainBox.SetValue(kGainFormats[Unit(s.gainUnit)], s.gain);
    ApplyFilters(current_);
}

void DlgFilter::SetDelay(double v) {
    FilterSettings& s = chain_.settings[current_];
    if (v == s.delay) return;
    v = HoldDelay(v, s.delayUnit, chain_.SampleRate());
    Store([v](FilterSettings& t) { t.delay = v; });
    delayBox.SetValue(kDelayFormats[Unit(s.delayUnit)], s.delay);
    ApplyFilters(current_);
}

void DlgFilter::SetLowFreq(double v) {
    FilterSettings& s = chain_.settings[current_];
    if (v == s.lowFreq) return;
    v = HoldLowFreq(v, s);
    Store([v](FilterSettings& t) { t.lowFreq = v; });
    lowBox.SetValue(kFreqFormat, s.lowFreq);
    ApplyFilters(current_);
}

void DlgFilter::SetHighFreq(double v) {
    FilterSettings& s = chain_.settings[current_];
    if (v == s.highFreq) return;
    v = HoldHighFreq(v, s, chain_.SampleRate());
    Store([v](FilterSettings& t) { t.highFreq = v; });
    highBox.SetValue(kFreqFormat, s.highFreq);
    ApplyFilters(current_);
}

void DlgFilter::SetNotchFreq(double v) {
    FilterSettings& s = chain_.settings[current_];
    if (v == s.notchFreq) return;
    v = HoldNotchFreq(v, chain_.SampleRate());
    Store([v](FilterSettings& t) { t.notchFreq = v; });
    notchFreqBox.SetValue(kFreqFormat, s.notchFreq);
    ApplyFilters(current_);
}

void DlgFilter::SetNotchQ(double v) {
    FilterSettings& s = chain_.settings[current_];
    if (v == s.notchQ) return;
    v = HoldNotchQ(v);
    Store([v](FilterSettings& t) { t.notchQ = v; });
    notchQBox.SetValue(kFreqFormat, s.notchQ);
    ApplyFilters(current_);
}

// ---------------------------------------------------------------- handlers

void DlgFilter::FieldCommitted(HWND box) {
    if (box == gainBox.Window())
        SetGain(gainBox.GetValue());
    else if (box == delayBox.Window())
        SetDelay(delayBox.GetValue());
    else if (box == lowBox.Window())
        SetLowFreq(lowBox.GetValue());
    else if (box == highBox.Window())
        SetHighFreq(highBox.GetValue());
    else if (box == notchFreqBox.Window())
        SetNotchFreq(notchFreqBox.GetValue());
    else if (box == notchQBox.Window())
        SetNotchQ(notchQBox.GetValue());
}

void DlgFilter::FieldWheeled(HWND box, WPARAM wheel) {
    const int delta = GET_WHEEL_DELTA_WPARAM(wheel);
    if (delta == 0) return;
    const double sign = delta > 0 ? 1.0 : -1.0;
    const FilterSettings& s = chain_.settings[current_];
    // From the stored value, not from the rounded text: 0.05 msec steps in a "%.1f" box
    // would otherwise stop where the rounding gives the same text back.
    auto from = [box](double stored, const char* format) {
        char text[NumberBox::kMaxText + 1] = {};
        GetWindowTextA(box, text, sizeof text);
        return StepBase(stored, text, format);
    };
    if (box == gainBox.Window())
        SetGain(from(s.gain, kGainFormats[Unit(s.gainUnit)]) + sign * kGainSteps[Unit(s.gainUnit)]);
    else if (box == delayBox.Window())
        SetDelay(from(s.delay, kDelayFormats[Unit(s.delayUnit)]) +
                 sign * kDelaySteps[Unit(s.delayUnit)]);
    else if (box == lowBox.Window())
        SetLowFreq(from(s.lowFreq, kFreqFormat) + sign);
    else if (box == highBox.Window())
        SetHighFreq(from(s.highFreq, kFreqFormat) + sign);
    else if (box == notchFreqBox.Window())
        SetNotchFreq(from(s.notchFreq, kFreqFormat) + sign);
    else if (box == notchQBox.Window())
        SetNotchQ(from(s.notchQ, kFreqFormat) + sign);
}

LRESULT DlgFilter::OnUserMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kNumberBoxWheel) {
        FieldWheeled(reinterpret_cast<HWND>(lParam), wParam);
        return 1;
    }
    return 0;
}

void DlgFilter::OnNotify(WPARAM, LPARAM lParam) {
    const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
    if (n && n->hwndFrom == tab && n->code == TCN_SELCHANGE)
        ChangeTab(static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0)));
}

void DlgFilter::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    const WORD code = HIWORD(wParam);
    if (!control) return;
    if (code == kNumberBoxKey) {
        // Enter commits: the field loses the focus and sends its value.
        if (LOWORD(wParam) == VK_RETURN) SetFocus(window);
        return;
    }
    if (code == kNumberBoxCommit) {
        FieldCommitted(control);
        return;
    }
    FilterSettings& s = chain_.settings[current_];
    FilterSettings& o = chain_.settings[1 - current_];
    const int fs = chain_.SampleRate();

    if (code == CBN_SELCHANGE) {
        if (control == gainUnitList) {
            const int unit = SelectedData(gainUnitList, s.gainUnit);
            if (unit == s.gainUnit) return;
            auto convert = [unit](FilterSettings& t) {
                if (t.gainUnit == unit) return;
                t.gain = HoldGain(ConvertGain(t.gain, unit), unit);
                t.gainUnit = unit;
            };
            convert(s);
            if (chain_.linked) convert(o);
            gainBox.SetValue(kGainFormats[Unit(s.gainUnit)], s.gain);
            ApplyFilters(current_);
        } else if (control == delayUnitList) {
            const int unit = SelectedData(delayUnitList, s.delayUnit);
            if (unit == s.delayUnit) return;
            auto convert = [unit, fs](FilterSettings& t) {
                if (t.delayUnit == unit) return;
                t.delay = HoldDelay(ConvertDelay(t.delay, unit, fs), unit, fs);
                t.delayUnit = unit;
            };
            convert(s);
            if (chain_.linked) convert(o);
            delayBox.SetValue(kDelayFormats[Unit(s.delayUnit)], s.delay);
            ApplyFilters(current_);
        } else if (control == slopeList) {
            const int order = SelectedData(slopeList, s.order);
            Store([order](FilterSettings& t) { t.order = order; });
            ApplyFilters(current_);
        } else if (control == prototypeList) {
            const int prototype = SelectedData(prototypeList, s.prototype);
            FillSlopeList(prototype);
            const int order = ChooseSlope(prototype, s.order);
            SelectData(slopeList, order);
            Store([prototype, order](FilterSettings& t) {
                t.prototype = prototype;
                t.order = order;
            });
            ApplyFilters(current_);
        }
        return;
    }
    if (code != BN_CLICKED) return;

    if (control == dcBox || control == iirBox || control == notchBox) {
        const int on = Checked(control) ? 1 : 0;
        Store([control, on, this](FilterSettings& t) {
            (control == dcBox ? t.dcReject : control == iirBox ? t.iirOn : t.notchOn) = on;
        });
        ApplyFilters(current_);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        if (control != kindButtons[k]) continue;
        Store([k](FilterSettings& t) { t.iirKind = k; });
        for (int j = 0; j < 3; ++j) SetChecked(kindButtons[j], j == k);
        if (s.highFreq < s.lowFreq) SetHighFreq(s.lowFreq);
        EnableFrequencyFields();
        ApplyFilters(current_);
        return;
    }
    if (control == linkBox) {
        if (target_->SampleCount(0) <= 0 || target_->SampleCount(1) <= 0) {
            SetChecked(linkBox, false);
            return;
        }
        chain_.linked = Checked(linkBox);
        if (chain_.linked) o = s;
        EnableWindow(copyButton, !chain_.linked);
        ApplyFilters(current_);
    } else if (control == copyButton) {
        o = s;
        ApplyFilters(1 - current_);
    } else if (control == bypassBox) {
        if (Checked(bypassBox))
            chain_.Bypass(*target_, current_);
        else
            ApplyFilters(current_);
    } else if (control == resetButton) {
        chain_.Reset(*target_, current_);
        ShowChannel(current_);
    }
}

// ---------------------------------------------------------------- rate

void DlgFilter::SetSampleRate(int fs) {
    chain_.SetSampleRate(fs);
    const double half = fs / 2.0;
    const FilterSettings& s = chain_.settings[current_];
    if (half < s.highFreq) {
        if (half < s.lowFreq) SetLowFreq(fs / 4.0);
        SetHighFreq(half);
    }
    if (half < s.notchFreq) SetNotchFreq(half);
    HoldToRate(chain_.settings[1 - current_], fs);
    ApplyFilters(current_);
}

}  // namespace rq
