// The options panel of the current view: up to four controls in one column of the control
// strip (rows at 6, 29, 53 and 77 pixels below its top) with caption labels; each control's
// command is one operation of the state. The panel is rebuilt only when the view changes.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/Spectrum.h"
#include "plugin/PlugIn.h"

namespace {

constexpr int kRows[4] = {6, 29, 53, 77};
constexpr int kIdOption = 2101;  // 2101 .. 2104; the lag box 2105
constexpr int kIdLag = 2105;

// The panel belongs to a view: the time, spectrum and phase groups share one panel each
// (the phase sub-views differ only in the View list's choice), so the panel is keyed by the
// group's slot for them and by the view's slot otherwise.
int PanelKey(int viewCode) {
    const int group = rq::ViewGroup(viewCode);
    return group == rq::kViewGroupOther ? viewCode : group;
}

}  // namespace

void PlugIn::DestroyOptionsPanel() {
    for (HWND& h : optionControls) {
        if (h) DestroyWindow(h);
        h = nullptr;
    }
    // NumberBox::Destroy puts the EDIT's own procedure ("AN_WP") back before destroying it.
    if (lagBox) {
        lagBox->Destroy();
        lagBox.reset();
    }
    panelViewCode = -1;
}

void PlugIn::FillBandFilterList(HWND h) {
    const rq::ComboBox list(h);
    list.Clear();
    for (const ListItem& e : BandFilterEntries()) list.Add(e.text.c_str(), e.data);
    if (!list.SelectByData(options.selectedBand)) list.Select(0);
}

void PlugIn::FillFftList(HWND h) {
    const rq::ComboBox list(h);
    list.Clear();
    for (int n : rq::kFftLengths) list.Add(rq::FftLengthText(n, Rate()).c_str(), n);
    if (!list.SelectByData(options.fftLength)) list.Select(6);
}

void PlugIn::ShowPanelForRate() {
    // The lists that show rate-dependent values, and the lag in milliseconds.
    for (int r = 0; r < rq::kOptionRows; ++r) {
        if (!optionControls[r]) continue;
        if (optionContent[r] == rq::OptionContent::BandFilter)
            FillBandFilterList(optionControls[r]);
        if (optionContent[r] == rq::OptionContent::FftSize) FillFftList(optionControls[r]);
    }
    if (lagBox && lagBox->Window() && Rate() > 0)
        lagBox->SetValue(nullptr, maxLagSamples * 1000.0 / Rate());
}

void PlugIn::BuildOptionsPanel() {
    if (!mainWnd) return;
    const int key = PanelKey(viewCode);
    if (key == panelViewCode) return;
    DestroyOptionsPanel();
    panelViewCode = key;

    // The panel of the group's first view (any phase sub-view has the same rows).
    const rq::ViewDescriptor* view = rq::FindView(key, 0);
    static const rq::ViewDescriptor kNone{};
    const rq::ViewDescriptor& v = view ? *view : kNone;
    for (int r = 0; r < rq::kOptionRows; ++r) {
        const rq::OptionRow& row = v.rows[r];
        if (r < 3) {
            const char* caption = row.caption ? row.caption : "";
            optionLabels[r].SetText(caption);
            // An empty caption would paint its background over the wide check box beside it
            // (the arrival values of the time view): it is not shown at all.
            if (HWND lw = optionLabels[r].Window()) ShowWindow(lw, *caption ? SW_SHOWNA : SW_HIDE);
        }
        HWND h = nullptr;
        if (row.kind == rq::OptionKind::List) {
            h = MakeControl("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                            kIdOption + r, 110, 200);
        } else if (row.kind == rq::OptionKind::Check || row.kind == rq::OptionKind::WideCheck) {
            h = MakeControl("BUTTON", row.text, BS_AUTOCHECKBOX | WS_TABSTOP, kIdOption + r,
                            row.kind == rq::OptionKind::WideCheck ? 300 : 100, 20);
        }
        optionControls[r] = h;
        optionContent[r] = row.content;
    }

    for (int r = 0; r < rq::kOptionRows; ++r) {
        HWND h = optionControls[r];
        if (!h) continue;
        const rq::ComboBox list(h);
        const rq::CheckBox box(h);
        switch (optionContent[r]) {
            case rq::OptionContent::Bandwidth:
                list.Add("Octave", 7);
                list.Add("Third", 21);
                if (!list.SelectByData(options.bandDivision)) list.Select(1);
                break;
            case rq::OptionContent::BandFilter: FillBandFilterList(h); break;
            case rq::OptionContent::FftSize: FillFftList(h); break;
            case rq::OptionContent::Window:
                for (const rq::WindowEntry& w : windowTable) list.Add(w.name, w.code);
                if (!list.SelectByData(options.windowType)) list.Select(0);
                break;
            case rq::OptionContent::Smoothing:
                list.Add("None", 0);
                for (int sm : rq::smoothingChoices) list.Add(rq::SmoothingText(sm).c_str(), sm);
                if (!list.SelectByData(options.smoothing)) list.Select(0);
                break;
            case rq::OptionContent::PhaseView:
                list.Add("Phase Wrap", 0);
                list.Add("Phase UnWrap", 1);
                list.Add("Group Delay Wrap", 2);
                list.Add("Group Delay UnWrap", 3);
                if (!list.SelectByData(options.phaseView)) list.Select(0);
                break;
            case rq::OptionContent::ShowArrival: box.SetChecked(options.showArrival != 0); break;
            case rq::OptionContent::ShowSelectors:
                box.SetChecked(options.showSelectors != 0);
                break;
            case rq::OptionContent::ShowSchroeder:
                box.SetChecked(options.showSchroeder != 0);
                break;
            case rq::OptionContent::Broadband: box.SetChecked(showBroadband != 0); break;
            default: break;
        }
    }
    if (v.lagBox) {
        lagBox = std::make_unique<rq::NumberBox>();
        if (lagBox->Create(WS_BORDER | ES_AUTOHSCROLL, "%.1f", mainWnd, 0, 0, 60, 20,
                           mainFont_.Get())) {
            SetWindowLongPtrA(lagBox->Window(), GWLP_ID, kIdLag);
            lagBox->SetValue(nullptr, Rate() > 0 ? maxLagSamples * 1000.0 / Rate() : 0.0);
        }
    }
    PlaceOptionsPanel(false);
    // The "Show Arrival" box shows the arrivals when ticked.
    if (key == rq::kViewTime) UpdateArrivalLabel();
}

void PlugIn::PlaceOptionsPanel(bool fromLayout) {
    const int l = clientRect.left, s = stripRect.top;
    const rq::ViewDescriptor* view = rq::FindView(panelViewCode, 0);
    const bool wide = view && view->lagBox;
    const int x = l + (wide ? 300 : 250);
    auto at = [](HWND h, int px, int py) {
        if (h) SetWindowPos(h, nullptr, px, py, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // The time view's two check boxes: a new panel raises them by 3 and 8 pixels; the
    // window layout puts "Show Arrival" on its row and "Show IR Selectors" 3 pixels up.
    static constexpr int kBuildRaise[4] = {0, 0, 3, 8};
    static constexpr int kLayoutRaise[4] = {0, 0, 0, 3};
    const int* raise = fromLayout ? kLayoutRaise : kBuildRaise;
    for (int r = 0; r < 4; ++r) {
        at(optionLabels[r].Window(), l + 365, s + kRows[r] + 3);
        at(optionControls[r], x, s + kRows[r] - (panelViewCode == rq::kViewTime ? raise[r] : 0));
    }
    if (lagBox) at(lagBox->Window(), x, s + kRows[0]);
}

bool PlugIn::HandleOptionCommand(const rq::CommandOf& cmd) {
    if (lagBox && cmd.Control() == lagBox->Window()) {
        if (cmd.Code() == rq::kNumberBoxKey && cmd.Low() == VK_RETURN) {
            SetFocus(mainWnd);  // commits the box
        } else if (cmd.Code() == rq::kNumberBoxCommit) {
            lagBox->SetValue(nullptr, SetLag(lagBox->GetValue()));
        }
        return true;
    }
    int row = -1;
    for (int r = 0; r < rq::kOptionRows; ++r)
        if (cmd.Control() == optionControls[r]) row = r;
    if (row < 0) return false;
    HWND h = optionControls[row];
    const rq::ComboBox list(h);
    const bool on = rq::CheckBox(h).IsChecked();
    const bool listChanged = cmd.Changed(h), clicked = cmd.Clicked(h);
    switch (optionContent[row]) {
        case rq::OptionContent::Bandwidth:
            if (listChanged) SetBandDivision(list.SelectedData(options.bandDivision));
            break;
        case rq::OptionContent::BandFilter:
            if (listChanged) SetBandFilter(list.SelectedData(-99));
            break;
        case rq::OptionContent::FftSize:
            if (listChanged) SetFftLength(list.SelectedData(options.fftLength));
            break;
        case rq::OptionContent::Window:
            if (listChanged) SetWindow(list.SelectedData(0));
            break;
        case rq::OptionContent::Smoothing:
            if (listChanged) SetSmoothing(list.SelectedData(0));
            break;
        case rq::OptionContent::PhaseView:
            if (listChanged) SetPhaseView(list.SelectedData(0));
            break;
        case rq::OptionContent::ShowArrival:
            if (clicked) SetShowArrival(on);
            break;
        case rq::OptionContent::ShowSelectors:
            if (clicked) SetShowSelectors(on);
            break;
        case rq::OptionContent::ShowSchroeder:
            if (clicked) SetShowSchroeder(on);
            break;
        case rq::OptionContent::Broadband:
            if (clicked) SetShowBroadband(on);
            break;
        default: break;
    }
    return true;
}
