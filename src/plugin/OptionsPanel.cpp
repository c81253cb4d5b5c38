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

enum class Kind { None, List, Check, WideCheck };

struct Row {
    Kind kind = Kind::None;
    const char* caption = "";  // the label beside the control
    const char* text = "";     // check box caption
};

struct Panel {
    Row rows[4];
    bool lag = false;
};

// The panel of a view code.
Panel PanelOf(int code) {
    Panel p;
    auto list = [](const char* caption) { return Row{Kind::List, caption, ""}; };
    switch (code) {
        case 0:
            p.rows[0] = list("Bandwidth");
            p.rows[1] = list("Filter");
            p.rows[2] = Row{Kind::WideCheck, "", "Show Arrival"};
            p.rows[3] = Row{Kind::WideCheck, "", "Show IR Selectors"};
            break;
        case 32:
            p.rows[0] = list("FFT Size");
            p.rows[1] = list("Window");
            p.rows[2] = list("Algorithm");
            break;
        case 64:
            p.rows[0] = list("FFT Size");
            p.rows[1] = list("Window");
            p.rows[2] = list("View");
            break;
        case 96: p.rows[0] = Row{Kind::Check, "", "Show Schroeder"}; break;
        case 98:
        case 99:
        case 100:
        case 101:
        case 103:
        case 104:
            p.rows[0] = Row{Kind::Check, "", "BroadBand Val"};
            p.rows[1] = list("Bandwidth");
            break;
        case 107: p.rows[0] = list("FFT Size"); break;
        case 352:
        case 354:
        case 357:
            p.rows[0] = Row{Kind::None, "lag [ms]", ""};
            p.lag = true;
            break;
        case 353:
            p.rows[0] = list("FFT Size");
            p.rows[1] = list("Algorithm");
            break;
        default: break;
    }
    return p;
}

// The view the panel belongs to: the time, spectrum and phase groups share one panel each.
int PanelCode(int viewCode) {
    const int group = viewCode & 0x60;
    return group != 96 ? group : viewCode;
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
    const int code = PanelCode(viewCode);
    if (code == panelViewCode) return;
    DestroyOptionsPanel();
    panelViewCode = code;

    const Panel p = PanelOf(code);
    for (int r = 0; r < 4; ++r) {
        const Row& row = p.rows[r];
        if (r < 3) optionLabels[r].SetText(row.caption);
        HWND h = nullptr;
        if (row.kind == Kind::List) {
            h = MakeControl("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                            kIdOption + r, 110, 200);
        } else if (row.kind == Kind::Check || row.kind == Kind::WideCheck) {
            h = MakeControl("BUTTON", row.text, BS_AUTOCHECKBOX | WS_TABSTOP, kIdOption + r,
                            row.kind == Kind::WideCheck ? 300 : 100, 20);
        }
        optionControls[r] = h;
    }

    HWND* c = optionControls;
    auto setCheck = [](HWND h, int on) {
        if (h) SendMessageA(h, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    };
    auto fillBandwidth = [this](HWND h) {
        AddEntry(h, "Octave", 7);
        AddEntry(h, "Third", 21);
        if (!SelectByData(h, options.bandDivision)) SendMessageA(h, CB_SETCURSEL, 1, 0);
    };
    auto fillWindows = [this](HWND h) {
        for (const rq::WindowEntry& w : windowTable) AddEntry(h, w.name, w.code);
        if (!SelectByData(h, options.windowType)) SendMessageA(h, CB_SETCURSEL, 0, 0);
    };
    auto fillSmoothing = [this](HWND h) {
        AddEntry(h, "None", 0);
        for (int s : rq::smoothingChoices) AddEntry(h, rq::SmoothingText(s).c_str(), s);
        if (!SelectByData(h, options.smoothing)) SendMessageA(h, CB_SETCURSEL, 0, 0);
    };
    switch (code) {
        case 0:
            fillBandwidth(c[0]);
            FillBandFilterList(c[1], options.selectedBand);
            setCheck(c[2], options.showArrival);
            setCheck(c[3], options.showSelectors);
            break;
        case 32:
            FillFftList(c[0]);
            fillWindows(c[1]);
            fillSmoothing(c[2]);
            break;
        case 64:
            FillFftList(c[0]);
            fillWindows(c[1]);
            AddEntry(c[2], "Phase Wrap", 0);
            AddEntry(c[2], "Phase UnWrap", 1);
            AddEntry(c[2], "Group Delay Wrap", 2);
            AddEntry(c[2], "Group Delay UnWrap", 3);
            if (!SelectByData(c[2], options.phaseView)) SendMessageA(c[2], CB_SETCURSEL, 0, 0);
            break;
        case 96: setCheck(c[0], options.showSchroeder); break;
        case 98:
        case 99:
        case 100:
        case 101:
        case 103:
        case 104:
            setCheck(c[0], showBroadband);
            fillBandwidth(c[1]);
            break;
        case 107: FillFftList(c[0]); break;
        case 353:
            FillFftList(c[0]);
            fillSmoothing(c[1]);
            break;
        default: break;
    }
    if (p.lag) {
        lagBox = std::make_unique<rq::NumberBox>();
        if (lagBox->Create(WS_BORDER | ES_AUTOHSCROLL, "%.1f", mainWnd, 0, 0, 60, 20,
                           mainFont_.Get())) {
            SetWindowLongPtrA(lagBox->Window(), GWLP_ID, kIdLag);
            lagBox->SetValue(nullptr, Rate() > 0 ? maxLagSamples * 1000.0 / Rate() : 0.0);
        }
    }
    PlaceOptionsPanel(false);

    if (code == 0 && graph) {
        rq::GraphModel& m = graph->Model();
        const double toUnit = SamplesPerTimeUnit();
        m.SetArrivalMarkers(options.showArrival, channels[0].arrivalIndex / toUnit,
                            channels[1].arrivalIndex / toUnit);
        UpdateArrivalLabel();
        UpdateSelectorMarkers(m);
    }
}

void PlugIn::PlaceOptionsPanel(bool fromLayout) {
    const int l = clientRect.left, s = stripRect.top;
    const bool wide = panelViewCode == 352 || panelViewCode == 354 || panelViewCode == 357;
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
        at(optionControls[r], x, s + kRows[r] - (panelViewCode == 0 ? raise[r] : 0));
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
    for (int r = 0; r < 4; ++r)
        if (control == optionControls[r]) row = r;
    if (row < 0) return false;
    const bool isList = note == CBN_SELCHANGE;
    const bool isClick = note == BN_CLICKED;
    const int code = panelViewCode;
    rq::GraphModel* m = graph ? &graph->Model() : nullptr;

    auto rebuildBands = [this](int division) {
        options.bandDivision = division;
        StoreOptions();
        rq::FreeBandFilters(bands);
        rq::BuildBandFilters(bands, division, Rate());
    };
    auto changed = [&](int& field, int value) {
        if (field == value) return false;
        field = value;
        StoreOptions();
        return true;
    };

    if (code == 0) {
        if (row == 0 && isList) {
            const int div = SelectedData(control, options.bandDivision);
            if (div != options.bandDivision) {
                rebuildBands(div);
                // Per-band results of the old division no longer match the bank.
                InvalidateChannel(0, rq::kInvalidateMode3);
                InvalidateChannel(1, rq::kInvalidateMode3);
                FillBandFilterList(optionControls[1], -99);
                options.selectedBand = -99;
                StoreOptions();
                refreshTable = rebuild = true;
            }
        } else if (row == 1 && isList) {
            if (changed(options.selectedBand, SelectedData(control, -99))) rebuild = true;
        } else if (row == 2 && isClick) {
            options.showArrival = Checked(control) ? 1 : 0;
            StoreOptions();
            if (m) {
                m->arrivalColour[0] = channels[0].curveColours[7];
                m->arrivalColour[1] = channels[1].curveColours[7];
                const double toUnit = SamplesPerTimeUnit();
                m->SetArrivalMarkers(options.showArrival, channels[0].arrivalIndex / toUnit,
                                     channels[1].arrivalIndex / toUnit);
            }
            UpdateArrivalLabel();
            RedrawGraph();
        } else if (row == 3 && isClick) {
            options.showSelectors = Checked(control) ? 1 : 0;
            StoreOptions();
            if (m) UpdateSelectorMarkers(*m);
            InvalidateChannel(0, rq::kInvalidateSelection);
            InvalidateChannel(1, rq::kInvalidateSelection);
            RedrawGraph();
        }
        return true;
    }
    const bool fftView = code == 32 || code == 64 || code == 107 || code == 353;
    if (fftView && row == 0 && isList) {
        if (changed(options.fftLength, SelectedData(control, options.fftLength))) {
            for (int c = 0; c < 2; ++c) {
                InvalidateChannel(c, rq::kInvalidateSpectrum);
                channels[c].fftSizeUsed = options.fftLength;
            }
            refreshTable = code != 353;
            rebuild = true;
        }
        return true;
    }
    if ((code == 32 || code == 64) && row == 1 && isList) {
        if (changed(options.windowType, SelectedData(control, 0))) {
            for (int c = 0; c < 2; ++c) {
                InvalidateChannel(c, rq::kInvalidateSpectrum);
                channels[c].fftSizeUsed = options.fftLength;
            }
            refreshTable = rebuild = true;
        }
        return true;
    }
    if (((code == 32 && row == 2) || (code == 353 && row == 1)) && isList) {
        if (changed(options.smoothing, SelectedData(control, 0))) {
            for (auto& ch : channels) rq::FreeVector(ch.magnitude);
            // The transfer function is smoothed too: it must be made again.
            rq::FreeVector(itfCurve);
            refreshTable = code != 353;
            rebuild = true;
        }
        return true;
    }
    if (code == 64 && row == 2 && isList) {
        if (changed(options.phaseView, SelectedData(control, 0))) {
            FillUnitLists();
            rebuild = true;
        }
        return true;
    }
    if (code == 96 && row == 0 && isClick) {
        // The runner draws the Schroeder overlay of the ETC view (and re-applies diff or
        // sum), so a rebuild from the cached curves is all it takes.
        options.showSchroeder = Checked(control) ? 1 : 0;
        StoreOptions();
        rebuild = true;
        return true;
    }
    const bool bandView =
        code == 98 || code == 99 || code == 100 || code == 101 || code == 103 || code == 104;
    if (bandView && row == 0 && isClick) {
        showBroadband = Checked(control) ? 1 : 0;
        if (m) m->showReferenceLines = showBroadband;
        RedrawGraph();
        return true;
    }
    if (bandView && row == 1 && isList) {
        const int div = SelectedData(control, options.bandDivision);
        if (div != options.bandDivision) {
            InvalidateChannel(0, rq::kInvalidateMode3);
            InvalidateChannel(1, rq::kInvalidateMode3);
            rebuildBands(div);
            refreshTable = rebuild = true;
        }
        return true;
    }
    return true;
}
