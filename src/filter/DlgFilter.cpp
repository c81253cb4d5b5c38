// DlgFilter.cpp - the filter window.
#include "filter/DlgFilter.h"

#include <commctrl.h>

#include <cmath>
#include <cstdio>

#include "ui/Controls.h"
#include "ui/Module.h"
#include "ui/NumberText.h"

namespace rq {
namespace {

// The two-entry tables here are indexed by Unit() of the stored unit code, so their order must
// follow the codes: 0 for linear and Sample, 1 for dB and msec.
constexpr const char* kGainFormats[2] = {"%.3f", "%.2f"};   // linear, dB
constexpr const char* kDelayFormats[2] = {"%.0f", "%.1f"};  // samples, msec
constexpr double kGainSteps[2] = {1.0, 0.5};
// One wheel step is a whole sample or 0.05 msec. The msec step is finer than the one decimal its
// box shows, which is why FieldWheeled starts from the stored value.
constexpr double kDelaySteps[2] = {1.0, 0.05};
constexpr const char* kFreqFormat = "%.1f";

bool Checked(HWND h) { return CheckBox(h).IsChecked(); }
void SetChecked(HWND h, bool on) { CheckBox(h).SetChecked(on); }
void AddItem(HWND list, const char* text, int data) { ComboBox(list).Add(text, data); }
int SelectedData(HWND list, int fallback) { return ComboBox(list).SelectedData(fallback); }
void SelectData(HWND list, int data) { ComboBox(list).SelectByData(data); }
// Turns any code other than 1 into 0, so an unexpected stored unit cannot index past the two-entry
// tables. ShowValues also selects list entries with the result.
int Unit(int u) { return u == 1 ? 1 : 0; }

}  // namespace

// Runs while the number boxes and labels still exist, so Destroy can detach them from the window
// before the members themselves are destroyed.
DlgFilter::~DlgFilter() { Destroy(); }

HWND DlgFilter::MakeControl(const char* cls, const char* text, DWORD style, int x, int y, int w,
                            int h) {
    // The menu argument, which for a child window is its control ID, is null. The controls have no
    // IDs, so the handlers tell them apart by window handle.
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window,
                             nullptr, ModuleInstance(), nullptr);
    // WM_SETFONT does not hand over ownership: the font must outlive the controls. FALSE asks for
    // no immediate redraw.
    if (c && font_) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return c;
}

// Builds the window and its controls but leaves showing it to Show. The state pointer is kept and
// not deleted here, so it must stay valid as long as the window can call it.
bool DlgFilter::Create(FilterOperations* state, HWND parentWindow, int left, int top, int width,
                       int height, HFONT font) {
    // A second call while the window exists is refused; otherwise it would overwrite the handles
    // of the live controls.
    if (window || !state) return false;
    // Registers the tab control's window class, without which creating the tab below would fail.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    state_ = state;
    font_ = font;
    current_ = 0;
    shown_ = false;
    // The last two arguments are the right and bottom edges, not a width and height. The label
    // calls below pass their corners the same way.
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
    // The structure wants a non-const pointer, but inserting an item only reads the text, so
    // casting away const on a literal does no harm.
    item.pszText = const_cast<char*>("Left/Mono");
    // The insert positions 0 and 1 are also the channel numbers: OnNotify passes the selected
    // index straight to ChangeTab.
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
    // For a drop-down list the height includes the opened list, so 60 is not the height of the
    // closed field. A height too small for the entries would cut the list short.
    gainUnitList = MakeControl("COMBOBOX", "", list, 110, 30, 75, 60);
    AddItem(gainUnitList, "linear", kGainLinear);
    AddItem(gainUnitList, "dB", kGainDb);
    delayBox.Create(0, kDelayFormats[1], window, 50, 54, 50, 24, font_);
    delayUnitList = MakeControl("COMBOBOX", "", list, 110, 55, 75, 60);
    AddItem(delayUnitList, "Sample", kDelaySamples);
    AddItem(delayUnitList, "msec", kDelayMsec);
    dcBox = MakeControl("BUTTON", "DC Reject Filter", check, 10, 95, 100, 20);
    iirBox = MakeControl("BUTTON", "IIR Filter", check, 10, 135, 80, 20);
    // The position in this array is the filter kind: OnCommand passes the index to SetFilterKind
    // and ShowValues compares it with iirKind. Reordering the captions would change what each
    // button sets.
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
    // WS_GROUP here ends the group begun by the "LP" button, so the three kind buttons form a
    // radio group of their own.
    notchBox = MakeControl("BUTTON", "Notch Filter", check | WS_GROUP, 10, 285, 80, 20);
    notchFreqBox.Create(0, kFreqFormat, window, 70, 309, 56, 24, font_);
    notchQBox.Create(0, kFreqFormat, window, 70, 334, 56, 24, font_);
    linkBox = MakeControl("BUTTON", "Link Channel", check, 10, 375, 80, 20);
    copyButton = MakeControl("BUTTON", "Copy to Right", BS_PUSHBUTTON, 110, 375, 75, 20);
    bypassBox = MakeControl("BUTTON", "Bypass", check, 10, 400, 80, 20);
    resetButton = MakeControl("BUTTON", "Reset", BS_PUSHBUTTON, 110, 400, 75, 20);

    // Gives both lists valid content at once; ShowChannel then fills every field from the stored
    // settings and may replace this choice.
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
    // The handles are cleared before the window goes, so a notification sent while it is being
    // destroyed matches none of them. OnCommand has already turned away null controls.
    tab = gainUnitList = delayUnitList = dcBox = iirBox = notchBox = nullptr;
    slopeList = prototypeList = linkBox = copyButton = bypassBox = resetButton = nullptr;
    for (HWND& k : kindButtons) k = nullptr;
    shown_ = false;
    // Comes last because it destroys the parent, and Windows destroys the child controls along
    // with it.
    BaseWnd::Destroy();
}

// Refreshes the fields each time, since the settings or the loaded channels may have changed while
// the window was hidden. If the current channel has lost its samples, ShowChannel may move to the
// other one.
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

// Closing only hides the window: the controls and the current channel are kept, and Show can bring
// them back without another Create.
int DlgFilter::OnClose() {
    Hide();
    return 0;
}

// ---------------------------------------------------------------- channels

void DlgFilter::FillSlopeList(int prototype) {
    // Clearing the list also drops its selection, so callers select the stored order again
    // afterwards. Each entry carries its filter order as item data, which lets that order be found
    // whatever its position under the new prototype.
    ComboBox(slopeList).Clear();
    int count = 0;
    const SlopeEntry* e = SlopesOf(prototype, count);
    for (int i = 0; i < count; ++i) AddItem(slopeList, e[i].text, e[i].order);
}

void DlgFilter::EnableFrequencyFields() {
    const int kind = Settings(current_).iirKind;
    // A low pass has no lower cutoff and a high pass no upper one, so that field is greyed out. A
    // band pass keeps both.
    EnableWindow(lowBox.Window(), kind != kLowPass);
    EnableWindow(highBox.Window(), kind != kHighPass);
}

// TCM_SETCURSEL does not send TCN_SELCHANGE, so setting the tab from ChangeTab does not call
// ChangeTab again.
void DlgFilter::SelectTab(int channel) { SendMessageA(tab, TCM_SETCURSEL, channel, 0); }

// Handles a click on a tab, and also the move to the other channel that ShowChannel asks for.
void DlgFilter::ChangeTab(int chosen) {
    chosen = chosen == 1 ? 1 : 0;
    // The tab control has already moved to the clicked tab by the time it notifies, so a refusal
    // must put the old tab back. Otherwise the tab would name one channel while the fields edit
    // the other.
    if (!HasSamples(chosen) || Chain().linked) {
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
    // With only the right channel loaded, asking for channel 0 goes to 1. When neither has
    // samples, or the channels are linked, the requested channel stays. ChangeTab cannot refuse
    // this move, because its two conditions have just been checked here.
    if (!HasSamples(channel) && HasSamples(other) && !Chain().linked) {
        ChangeTab(other);
        return;
    }
    current_ = channel;
    SelectTab(current_);
    ShowValues();
}

// Copies the stored settings of the current channel into the controls and writes nothing back to
// them.
void DlgFilter::ShowValues() {
    const FilterSettings& s = Settings(current_);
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
    // The slope list depends on the prototype, so it is refilled before the order is selected; the
    // other way round, the refill would wipe the selection.
    FillSlopeList(s.prototype);
    SelectData(slopeList, s.order);
}

// ---------------------------------------------------------------- value setters

void DlgFilter::SetValue(FilterOperations::FilterField field, NumberBox& box, const char* format,
                         double FilterSettings::*member, double v) {
    // The box is rewritten from the store and not from v, so it shows the value actually kept, in
    // the field's own format. When the store returns false the box is left as it is.
    if (state_->SetFilterValue(current_, field, v))
        box.SetValue(format, Settings(current_).*member);
}

void DlgFilter::SetGain(double v) {
    // The format follows the unit in force, so 1.5 reads "1.500" as a linear gain and "1.50" in
    // dB.
    SetValue(FilterOperations::FilterField::Gain, gainBox,
             kGainFormats[Unit(Settings(current_).gainUnit)], &FilterSettings::gain, v);
}

void DlgFilter::SetDelay(double v) {
    SetValue(FilterOperations::FilterField::Delay, delayBox,
             kDelayFormats[Unit(Settings(current_).delayUnit)], &FilterSettings::delay, v);
}

void DlgFilter::SetLowFreq(double v) {
    SetValue(FilterOperations::FilterField::LowFreq, lowBox, kFreqFormat, &FilterSettings::lowFreq, v);
}

void DlgFilter::SetHighFreq(double v) {
    SetValue(FilterOperations::FilterField::HighFreq, highBox, kFreqFormat, &FilterSettings::highFreq,
             v);
}

void DlgFilter::SetNotchFreq(double v) {
    SetValue(FilterOperations::FilterField::NotchFreq, notchFreqBox, kFreqFormat,
             &FilterSettings::notchFreq, v);
}

void DlgFilter::SetNotchQ(double v) {
    SetValue(FilterOperations::FilterField::NotchQ, notchQBox, kFreqFormat, &FilterSettings::notchQ, v);
}

// ---------------------------------------------------------------- handlers

void DlgFilter::FieldCommitted(HWND box) {
    // The box is found by comparing handles. Each setter sends the value to the store and, if it
    // is accepted, formats the box again, so typed text takes on the field's usual number of
    // decimals.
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
    // Only the sign of the wheel movement counts: a fast turn reported as 240 moves the value one
    // step, the same as 120.
    const int delta = GET_WHEEL_DELTA_WPARAM(wheel);
    if (delta == 0) return;
    const double sign = delta > 0 ? 1.0 : -1.0;
    const FilterSettings& s = Settings(current_);
    // From the stored value, not from the rounded text: 0.05 msec steps in a "%.1f" box
    // would otherwise stop where the rounding gives the same text back.
    auto from = [box](double stored, const char* format) {
        // The extra byte is for the terminating zero. StepBase gets the text along with the stored
        // value, so it can compare what the box shows with what is stored.
        char text[NumberBox::kMaxText + 1] = {};
        GetWindowTextA(box, text, sizeof text);
        return StepBase(stored, text, format);
    };
    // Gain and delay take their step from the unit: a gain of 1.0 goes to 2.0 when linear and to
    // 1.5 in dB. The frequency and quality fields below always move by 1.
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
    // The wheel data arrives in wParam and the box's handle in lParam. 1 reports the message as
    // handled, 0 leaves it unhandled.
    if (message == kNumberBoxWheel) {
        FieldWheeled(reinterpret_cast<HWND>(lParam), wParam);
        return 1;
    }
    return 0;
}

void DlgFilter::OnNotify(WPARAM, LPARAM lParam) {
    const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
    // Any child control can send notifications here, so both the sender and the code are checked
    // before the selection is read.
    if (n && n->hwndFrom == tab && n->code == TCN_SELCHANGE)
        ChangeTab(static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0)));
}

void DlgFilter::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    const WORD code = HIWORD(wParam);
    // Menu and accelerator commands have no control handle; everything below compares handles.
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
    // Bound before the setters below run and read again after them, to show the values the store
    // ended up with. This works only as long as Settings returns a reference to the live settings,
    // not a copy.
    const FilterSettings& s = Settings(current_);
    using Switch = FilterOperations::FilterSwitch;

    if (code == CBN_SELCHANGE) {
        if (control == gainUnitList) {
            // The unit is stored first, so the line after it picks the format for the new unit and
            // shows the gain as now stored. The old unit is the fallback if nothing is selected.
            state_->SetFilterGainUnit(current_, SelectedData(gainUnitList, s.gainUnit));
            gainBox.SetValue(kGainFormats[Unit(s.gainUnit)], s.gain);
        } else if (control == delayUnitList) {
            state_->SetFilterDelayUnit(current_, SelectedData(delayUnitList, s.delayUnit));
            delayBox.SetValue(kDelayFormats[Unit(s.delayUnit)], s.delay);
        } else if (control == slopeList) {
            state_->SetFilterSlope(current_, SelectedData(slopeList, s.order));
        } else if (control == prototypeList) {
            const int prototype = SelectedData(prototypeList, s.prototype);
            state_->SetFilterPrototype(current_, prototype);
            // The refill removes the old selection, so the order is selected from the settings as
            // they stand after the prototype change.
            FillSlopeList(prototype);
            SelectData(slopeList, s.order);
        }
        return;
    }
    if (code != BN_CLICKED) return;

    if (control == dcBox || control == iirBox || control == notchBox) {
        const Switch which = control == dcBox    ? Switch::DcReject
                             : control == iirBox ? Switch::Iir
                                                 : Switch::Notch;
        // An automatic check box has already flipped when BN_CLICKED arrives, so its state is the
        // new value to store.
        state_->SetFilterSwitch(current_, which, Checked(control));
        return;
    }
    for (int k = 0; k < 3; ++k) {
        if (control != kindButtons[k]) continue;
        state_->SetFilterKind(current_, k);
        // Sets all three buttons so that exactly one is ticked. The upper frequency is then shown
        // again from the store and the cutoff fields are enabled for the new kind.
        for (int j = 0; j < 3; ++j) SetChecked(kindButtons[j], j == k);
        highBox.SetValue(kFreqFormat, s.highFreq);
        EnableFrequencyFields();
        return;
    }
    if (control == linkBox) {
        // Linking needs both channels: otherwise the box unticks again.
        if (!state_->SetFilterLink(current_, Checked(linkBox))) {
            SetChecked(linkBox, false);
            return;
        }
        // Copying one channel to the other is offered only while they are not linked.
        EnableWindow(copyButton, !Chain().linked);
    } else if (control == copyButton) {
        state_->CopyFilterSettings(current_);
    } else if (control == bypassBox) {
        state_->SetFilterBypass(current_, Checked(bypassBox));
    } else if (control == resetButton) {
        state_->ResetFilter(current_);
        // Shows the current channel again, because its fields would otherwise keep the values from
        // before the reset.
        ShowChannel(current_);
    }
}

}  // namespace rq
