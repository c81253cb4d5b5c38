// The options panel of the current view: up to four controls in one column of the control
// strip (rows at 6, 29, 53 and 77 pixels below its top) with caption labels, and what each
// control does. The panel is rebuilt only when the view changes.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/Spectrum.h"
#include "plugin/ComboLists.h"
#include "plugin/PlugIn.h"

namespace {

using rq::AddEntry;
using rq::SelectByData;
using rq::SelectedData;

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

bool Checked(HWND h) { return h && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

void PlugIn::StoreOptions() { optionsCopy = options; }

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

void PlugIn::FillBandFilterList(HWND list, int keepBand) {
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    AddEntry(list, "BroadBand", -99);
    const rq::BandBank& bands = Bands();
    const int n = static_cast<int>(std::min(bands.bandLabels.size(), bands.bandCentres.size()));
    for (int i = 0; i < n && i < options.bandDivision; ++i) {
        if (bands.bandCentres[i] > Rate() * 0.5) break;
        char text[64];
        std::snprintf(text, sizeof text, "%s Hz", bands.bandLabels[i].c_str());
        AddEntry(list, text, i);
    }
    if (!SelectByData(list, keepBand)) SendMessageA(list, CB_SETCURSEL, 0, 0);
}

void PlugIn::FillFftList(HWND list) {
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (int n : rq::kFftLengths) AddEntry(list, rq::FftLengthText(n, Rate()).c_str(), n);
    if (!SelectByData(list, options.fftLength)) SendMessageA(list, CB_SETCURSEL, 6, 0);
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

    auto setCheck = [](HWND h, int on) {
        if (h) SendMessageA(h, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    };
    for (int r = 0; r < rq::kOptionRows; ++r) {
        HWND h = optionControls[r];
        if (!h) continue;
        switch (optionContent[r]) {
            case rq::OptionContent::Bandwidth:
                AddEntry(h, "Octave", 7);
                AddEntry(h, "Third", 21);
                if (!SelectByData(h, options.bandDivision)) SendMessageA(h, CB_SETCURSEL, 1, 0);
                break;
            case rq::OptionContent::BandFilter: FillBandFilterList(h, options.selectedBand); break;
            case rq::OptionContent::FftSize: FillFftList(h); break;
            case rq::OptionContent::Window:
                for (const rq::WindowEntry& w : windowTable) AddEntry(h, w.name, w.code);
                if (!SelectByData(h, options.windowType)) SendMessageA(h, CB_SETCURSEL, 0, 0);
                break;
            case rq::OptionContent::Smoothing:
                AddEntry(h, "None", 0);
                for (int sm : rq::smoothingChoices) AddEntry(h, rq::SmoothingText(sm).c_str(), sm);
                if (!SelectByData(h, options.smoothing)) SendMessageA(h, CB_SETCURSEL, 0, 0);
                break;
            case rq::OptionContent::PhaseView:
                AddEntry(h, "Phase Wrap", 0);
                AddEntry(h, "Phase UnWrap", 1);
                AddEntry(h, "Group Delay Wrap", 2);
                AddEntry(h, "Group Delay UnWrap", 3);
                if (!SelectByData(h, options.phaseView)) SendMessageA(h, CB_SETCURSEL, 0, 0);
                break;
            case rq::OptionContent::ShowArrival: setCheck(h, options.showArrival); break;
            case rq::OptionContent::ShowSelectors: setCheck(h, options.showSelectors); break;
            case rq::OptionContent::ShowSchroeder: setCheck(h, options.showSchroeder); break;
            case rq::OptionContent::Broadband: setCheck(h, showBroadband); break;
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

    if (key == rq::kViewTime) RefreshTimeMarkers();
}

void PlugIn::RefreshTimeMarkers() {
    if (!graph) return;
    rq::GraphModel& m = graph->Model();
    UpdateArrivalMarkers(m);
    UpdateArrivalLabel();
    UpdateSelectorMarkers(m);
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

bool PlugIn::HandleOptionCommand(HWND control, WPARAM wParam, bool& rebuild, bool& refreshTable) {
    const int note = HIWORD(wParam);
    if (lagBox && control == lagBox->Window()) {
        if (note == rq::kNumberBoxKey && LOWORD(wParam) == VK_RETURN) {
            SetFocus(mainWnd);  // commits the box
        } else if (note == rq::kNumberBoxCommit) {
            double v = lagBox->GetValue() / 1000.0;
            if (!(v > 0.0)) v = 0.0;
            if (v > 1.0) v = 1.0;
            maxLagSamples = static_cast<int>(std::floor(v * Rate()));
            lagBox->SetValue(nullptr, v * 1000.0);
            InvalidateChannel(0, rq::kInvalidateMode4);
            rebuild = true;
        }
        return true;
    }
    int row = -1;
    for (int r = 0; r < rq::kOptionRows; ++r)
        if (control == optionControls[r]) row = r;
    if (row < 0) return false;
    const bool isList = note == CBN_SELCHANGE;
    const bool isClick = note == BN_CLICKED;
    rq::GraphModel* m = graph ? &graph->Model() : nullptr;

    auto changed = [&](int& field, int value) {
        if (field == value) return false;
        field = value;
        StoreOptions();
        return true;
    };
    // The transfer function reads both spectra and the smoothing: its view is not refilled
    // in the table when only its own options change.
    const bool transferView = panelViewCode == rq::kViewItf;

    switch (optionContent[row]) {
        case rq::OptionContent::Bandwidth: {
            if (!isList) break;
            const int div = SelectedData(control, options.bandDivision);
            if (div == options.bandDivision) break;
            SetBandDivision(div);
            if (panelViewCode == rq::kViewTime) {
                // The band filter list follows the new bank and starts at broadband again.
                HWND filterList = nullptr;
                for (int r = 0; r < rq::kOptionRows; ++r)
                    if (optionContent[r] == rq::OptionContent::BandFilter)
                        filterList = optionControls[r];
                if (filterList) FillBandFilterList(filterList, -99);
                options.selectedBand = -99;
                StoreOptions();
            }
            refreshTable = rebuild = true;
            break;
        }
        case rq::OptionContent::BandFilter:
            if (isList && changed(options.selectedBand, SelectedData(control, -99))) rebuild = true;
            break;
        case rq::OptionContent::ShowArrival:
            if (!isClick) break;
            options.showArrival = Checked(control) ? 1 : 0;
            StoreOptions();
            if (m) UpdateArrivalMarkers(*m);
            UpdateArrivalLabel();
            RedrawGraph();
            break;
        case rq::OptionContent::ShowSelectors:
            if (!isClick) break;
            options.showSelectors = Checked(control) ? 1 : 0;
            StoreOptions();
            if (m) UpdateSelectorMarkers(*m);
            InvalidateChannel(0, rq::kInvalidateSelection);
            InvalidateChannel(1, rq::kInvalidateSelection);
            RedrawGraph();
            Refresh3DView();
            break;
        case rq::OptionContent::FftSize:
            if (isList && changed(options.fftLength, SelectedData(control, options.fftLength))) {
                for (int c = 0; c < 2; ++c) InvalidateChannel(c, rq::kInvalidateSpectrum);
                refreshTable = !transferView;
                rebuild = true;
            }
            break;
        case rq::OptionContent::Window:
            if (isList && changed(options.windowType, SelectedData(control, 0))) {
                for (int c = 0; c < 2; ++c) InvalidateChannel(c, rq::kInvalidateSpectrum);
                refreshTable = rebuild = true;
            }
            break;
        case rq::OptionContent::Smoothing:
            if (isList && changed(options.smoothing, SelectedData(control, 0))) {
                // The transfer function is smoothed too: it must be made again.
                engine.DropMagnitudes();
                refreshTable = !transferView;
                rebuild = true;
            }
            break;
        case rq::OptionContent::PhaseView:
            if (isList && changed(options.phaseView, SelectedData(control, 0))) {
                FillUnitLists();
                rebuild = true;
            }
            break;
        case rq::OptionContent::ShowSchroeder:
            // The runner draws the Schroeder overlay of the ETC view (and re-applies diff or
            // sum), so a rebuild from the cached curves is all it takes.
            if (!isClick) break;
            options.showSchroeder = Checked(control) ? 1 : 0;
            StoreOptions();
            rebuild = true;
            break;
        case rq::OptionContent::Broadband:
            if (!isClick) break;
            showBroadband = Checked(control) ? 1 : 0;
            if (m) m->showReferenceLines = showBroadband;
            RedrawGraph();
            break;
        default: break;
    }
    return true;
}
