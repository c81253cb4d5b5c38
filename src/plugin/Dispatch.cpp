// The main window procedure and the command dispatch: what each click, list change, box
// edit and graph notification does to the state, and which follow-up work runs after it.
//
// A handler changes the state and sets two flags local to the command: rebuild (run the
// view at the end) and refresh table (refill the table window when it is shown). The
// table, 3D and filter windows arrive with their own subsystems; until then their refresh
// and toggle calls are the empty statements marked "window not built yet".
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "plugin/PlugIn.h"
#include "ui/Module.h"

namespace {

// A double from a box or a marker to an int, truncated toward zero and held inside
// lo .. hi; NaN gives lo. A plain cast of a value outside the int range is undefined.
int TruncateInto(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

bool Checked(HWND h) { return h && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetChecked(HWND h, bool on) {
    if (h) SendMessageA(h, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
int SelectedData(HWND list, int fallback) {
    LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR) return fallback;
    return static_cast<int>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

}  // namespace

INT_PTR CALLBACK PlugIn::MainDlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, lp);
        if (HICON icon = LoadIconA(rq::ModuleInstance(), MAKEINTRESOURCEA(129)))
            SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        return TRUE;
    }
    auto* self = reinterpret_cast<PlugIn*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return FALSE;  // messages before the object is attached are ignored
    return self->HandleMessage(hwnd, msg, wp, lp);
}

INT_PTR PlugIn::HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg >= 0x8000) {
        // A dialog procedure hands results back through DWLP_MSGRESULT.
        LRESULT r = HandleAppMessage(msg, wp, lp);
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, r);
        return r;
    }
    switch (msg) {
        case WM_SIZE:
            if (!mainWnd) mainWnd = hwnd;
            LayoutMainWindow(LOWORD(lp), HIWORD(lp), static_cast<int>(wp));
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return FALSE;
        }
        case WM_NCLBUTTONDBLCLK: {
            RECT rc;
            GetClientRect(hwnd, &rc);
            if (rc.bottom - rc.top >= 1 && graph) {
                graph->ResetRange();
                graph->Redraw();
            }
            return TRUE;
        }
        case WM_KEYDOWN:
            if (wp == VK_ESCAPE) {
                progressBar.RequestCancel();
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND:
            // The system menu's close arrives as IDCANCEL: it matches no control, and the
            // window, whose life is the plug-in's, stays open.
            HandleCommand(reinterpret_cast<HWND>(lp), wp);
            return TRUE;
        case WM_CLOSE: return TRUE;
        case WM_GETMINMAXINFO:
            reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = MinimumWindowSize();
            return TRUE;
        case WM_MOUSEWHEEL:
            // The wheel over the 3D plot zooms it.
            if (view3d) {
                const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
                view3d->ForwardWheel(at, wp);
            }
            return TRUE;
        case WM_ENTERSIZEMOVE:
        case WM_EXITSIZEMOVE:
            if (graph && graph->Window()) PostMessageA(graph->Window(), msg, wp, lp);
            return TRUE;
        default: return FALSE;
    }
}

void PlugIn::SelectView(HWND button) {
    // Time, FFT and Phase: a radio group made of push-like check boxes.
    if (!Checked(button)) {
        SetChecked(button, true);
        return;
    }
    for (HWND h : {timeButton, fftButton, phaseButton, otherButton})
        if (h != button) SetChecked(h, false);
    EnableWindow(measurementList, FALSE);
    rq::GraphModel* m = graph ? &graph->Model() : nullptr;
    previousViewCode = viewCode;
    const int group = button == timeButton ? rq::kViewTime
                      : button == fftButton ? rq::kViewSpectrum
                                            : rq::kViewPhase;
    // The binaural bit stays: Time, FFT and Phase are the same views in either family.
    viewCode = (viewCode & (rq::kViewBinauralBit | 31) & ~31) | group;
    if (group == rq::kViewTime) {
        // The time view has no logarithmic axis.
        EnableWindow(logBox, FALSE);
        if (m) m->logX = false;
    } else {
        EnableWindow(logBox, TRUE);
        logScale = Checked(logBox) ? 1 : 0;
        if (m) m->logX = logScale != 0;
    }
    // The captions and the home range are the runner's, from the view catalogue.
    BuildOptionsPanel();
    FillUnitLists();
    BuildView();
}

void PlugIn::SelectOther() {
    if (!Checked(otherButton)) {
        SetChecked(otherButton, true);
        return;
    }
    for (HWND h : {timeButton, fftButton, phaseButton}) SetChecked(h, false);
    EnableWindow(measurementList, TRUE);
    previousViewCode = viewCode;
    viewCode = (viewCode & rq::kViewBinauralBit) + rq::kViewGroupOther +
               SelectedData(measurementList, 0);
    if (graph) SetViewCaptions(graph->Model());
    BuildOptionsPanel();
    FillUnitLists();
    BuildView();
}

void PlugIn::ChooseFamily(int binaural) {
    if (binaural) {
        if (store[1].sampleCount <= 0) {
            messages->Show("This information is not available on a single impulse response.",
                           "Warning", rq::MsgButtons::Ok);
            SendMessageA(monoBinauralList, CB_SETCURSEL, 0, 0);
            return;
        }
        if (binauralMode == 0) FillBinauralMeasurements();
        previousViewCode = viewCode;
        viewCode |= rq::kViewBinauralBit;
        if (rq::ViewGroup(viewCode) == rq::kViewGroupOther) {
            viewCode = rq::kViewIaccTime;
            if (graph) SetViewCaptions(graph->Model());
        }
        monoMode = 0;
        binauralMode = 1;
    } else {
        if (monoMode == 0) FillMonoMeasurements();
        previousViewCode = viewCode;
        viewCode &= ~rq::kViewBinauralBit;
        if (rq::ViewGroup(viewCode) == rq::kViewGroupOther) {
            viewCode = rq::kViewEtc;
            if (graph) SetViewCaptions(graph->Model());
        }
        monoMode = 1;
        binauralMode = 0;
    }
    FillUnitLists();
    BuildOptionsPanel();
    BuildView();
}

void PlugIn::HandleCommand(HWND control, WPARAM wParam) {
    if (!control) return;  // menu and accelerator commands (IDCANCEL): nothing to do
    // Whatever the command changes, the view is built once, at its end.
    CommandScope scope(*this);
    const int code = HIWORD(wParam);
    bool rebuild = false;
    bool refreshTable = false;
    rq::GraphModel* m = graph ? &graph->Model() : nullptr;

    for (int c = 0; c < 2; ++c) {
        if (control == loadButtons[c] && code == BN_CLICKED) {
            if (!LoadFile(c)) {
                if (graph) graph->Redraw();
                return;
            }
            previousViewCode = viewCode;
            if (!controlsEnabled) {
                EnableControls();
                viewCode = 0;
                BuildOptionsPanel();
                FillUnitLists();
            }
            if (store[1 - c].sampleCount > 0) {
                if (view3d) view3d->ChannelsChanged();
                pairLoaded = 1;
                EnableWindow(invertBox, TRUE);
            }
            // Loading both channels from one file fills the other too.
            for (int k = 0; k < 2; ++k)
                if (k == c || store[k].sampleCount > 0) EnableWindow(normalizeBoxes[k], TRUE);
            rebuild = refreshTable = true;
            Refresh3DView(true);
            // dBSPL availability may have changed with the new file.
            if (rq::ViewGroup(viewCode) == rq::kViewSpectrum) FillUnitLists();
            break;
        }
        if (control == clearButtons[c] && code == BN_CLICKED) {
            ClearChannel(c);
            if (view3d) view3d->ChannelsChanged();
            SetChecked(diffButton, diffActive != 0);
            SetChecked(addButton, addActive != 0);
            rebuild = refreshTable = true;
            break;
        }
        if (control == saveButtons[c] && code == BN_CLICKED) {
            SaveChannel(c);
            return;
        }
        if (control == normalizeBoxes[c] && code == BN_CLICKED) {
            const int state = Checked(control) ? 1 : 0;
            if (state != store[c].normalized) {
                SetNormalize(c, state);
                rebuild = refreshTable = true;
                Refresh3DView();
            }
            break;
        }
    }

    if (control == refreshButton && code == BN_CLICKED) {
        for (int c = 0; c < 2; ++c) {
            if (store[c].sampleCount <= 0) continue;
            // Loading clears the record, path included: keep a copy.
            char path[rq::kPathBytes];
            std::memcpy(path, store[c].filePath, sizeof path);
            path[sizeof path - 1] = 0;
            const rq::OpenOptions o = openOptions;
            LoadChannel(c, path, store[c].fileType, false, o.rawSampleRate, o.rawChannelCount,
                        o.rawOpenAll, o.filterIndex);
        }
        rebuild = refreshTable = true;
        Refresh3DView();
    } else if ((control == diffButton || control == addButton) && code == BN_CLICKED) {
        const bool diff = control == diffButton;
        HWND other = diff ? addButton : diffButton;
        if (store[0].sampleCount <= 0 || store[1].sampleCount <= 0) {
            SetChecked(control, false);
            diffActive = addActive = 0;
            return;
        }
        if (m) {
            if (Checked(control)) {
                if (Checked(other)) {
                    SetChecked(other, false);
                    RestoreCurves(*m);
                }
                if (diff)
                    DiffCurves(*m);
                else
                    SumCurves(*m);
            } else {
                RestoreCurves(*m);
            }
        }
        diffActive = Checked(diffButton) ? 1 : 0;
        addActive = Checked(addButton) ? 1 : 0;
        if (graph) graph->Redraw();
        return;
    } else if (control == invertBox && code == BN_CLICKED) {
        InvertChannels();
        // The Normalize boxes follow their records.
        for (int c = 0; c < 2; ++c) SetChecked(normalizeBoxes[c], store[c].normalized != 0);
        UpdateArrivalLabel();
        rebuild = refreshTable = true;
        Refresh3DView(true);
    } else if ((control == timeButton || control == fftButton || control == phaseButton) &&
               code == BN_CLICKED) {
        SelectView(control);
        return;
    } else if (control == otherButton && code == BN_CLICKED) {
        SelectOther();
        return;
    } else if (control == measurementList && code == CBN_SELCHANGE) {
        previousViewCode = viewCode;
        viewCode = (viewCode & rq::kViewBinauralBit) + rq::kViewGroupOther +
                   SelectedData(measurementList, 0);
        if (m) SetViewCaptions(*m);
        FillUnitLists();
        BuildOptionsPanel();
        rebuild = true;
    } else if ((control == xUnitList || control == yUnitList) && code == CBN_SELCHANGE) {
        ConvertCurvesToSelectedUnits();
        refreshTable = true;
    } else if (control == monoBinauralList && code == CBN_SELCHANGE) {
        ChooseFamily(SelectedData(monoBinauralList, 0));
        return;
    } else if (control == logBox && code == BN_CLICKED) {
        logScale = Checked(logBox) ? 1 : 0;
        if (m) {
            m->logX = logScale != 0;
            currentRange[2] = m->GetYMin();
            currentRange[3] = m->GetYMax();
            // A placed marker ends with the redraw below (its pixels belong to the old axis).
            m->SetRange(currentRange[0], currentRange[1], currentRange[2], currentRange[3], false);
            SaveViewRange(*m, currentRange[0], currentRange[1], currentRange[2], currentRange[3]);
        }
        if (graph) graph->Redraw();
        return;
    } else if (control == gridBox && code == BN_CLICKED) {
        if (m) m->showGrid = Checked(gridBox);
        if (graph) graph->Redraw();
        return;
    } else if (control == filterButton && code == BN_CLICKED) {
        if (filterWindow) {
            if (filterWindow->Shown()) filterWindow->Hide();
            else filterWindow->Show();
        }
        return;
    } else if (control == tableButton && code == BN_CLICKED) {
        ToggleTable();
        return;
    } else if (control == view3DButton && code == BN_CLICKED) {
        Toggle3DView();
        return;
    } else if (control == sampleRateBox.Window()) {
        if (code == rq::kNumberBoxKey && LOWORD(wParam) == VK_RETURN)
            SetFocus(mainWnd);
        else if (code == rq::kNumberBoxCommit)
            SetSampleRate(TruncateInto(sampleRateBox.GetValue(), 0, INT_MAX));
        return;
    } else if (!HandleOptionCommand(control, wParam, rebuild, refreshTable)) {
        // not one of ours
    }

    if (rebuild) BuildView();
    // After the build (the command's scope makes it first).
    if (refreshTable) RefreshTable();
}

int PlugIn::HandleAppMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case kMsgBackgroundChanged: SwapBackground(wParam == 1 ? 1 : 0); return 1;
        case kMsgArrivalMoved:
            if (graph && reinterpret_cast<HWND>(wParam) == graph->Window()) ArrivalMoved();
            return 1;
        case kMsgSelectorMoved:
            if (graph && reinterpret_cast<HWND>(wParam) == graph->Window()) SelectorMoved();
            return 1;
        case kMsgRefresh3D: Refresh3DView(); return 1;
        default: return 0;
    }
}

void PlugIn::SwapBackground(int white) {
    whiteBackground = white;
    const rq::Colour* next[2] = {colourSets[white ? 2 : 0], colourSets[white ? 3 : 1]};
    auto swap = [](rq::Colour& colour, const rq::Colour* from, const rq::Colour* to) {
        for (int k = 0; k < 8; ++k) {
            if (colour == from[k]) {
                colour = to[k];
                return;
            }
        }
    };
    if (graph) {
        rq::GraphModel& m = graph->Model();
        const bool combined = diffActive || addActive;
        for (rq::GraphSet* s : m.GetSets()) {
            const int c = combined ? 0 : (s->channel == 1 ? 1 : 0);
            swap(s->colour, store[c].curveColours, next[c]);
        }
        if (combined) {
            for (rq::CurveBackup& b : diffSumBackup) {
                // A backup curve belongs to the channel whose colours it carries.
                for (int c = 0; c < 2; ++c) {
                    const rq::Colour before = b.colour;
                    swap(b.colour, store[c].curveColours, next[c]);
                    if (b.colour != before) break;
                }
            }
        } else {
            m.arrivalColour[0] = next[0][7];
            m.arrivalColour[1] = next[1][7];
        }
    }
    for (int c = 0; c < 2; ++c)
        std::memcpy(store[c].curveColours, next[c], sizeof(rq::Colour) * 8);
    if (graph) graph->Redraw();
}

void PlugIn::ArrivalMoved() {
    rq::GraphModel& m = graph->Model();
    const double toSamples = SamplesPerTimeUnit();
    for (int c = 0; c < 2; ++c) {
        double v = m.arrivalPos[c] * toSamples;
        const int n = store[c].sampleCount;
        if (n > 0 && v > n - 1) v = n - 1;
        // Before the first sample there is no arrival: the marker stops at 0.
        if (!(v > 0.0)) v = 0.0;
        const int index = TruncateInto(v, 0, n > 0 ? n - 1 : 0);
        const bool changed = index != store[c].arrivalIndex;
        store[c].arrivalIndex = index;
        m.arrivalPos[c] = index / toSamples;
        if (changed) InvalidateChannel(c, rq::kInvalidateSelection);
    }
    UpdateArrivalLabel();
    graph->Redraw();
}

void PlugIn::SelectorMoved() {
    rq::GraphModel& m = graph->Model();
    const double toSamples = SamplesPerTimeUnit();
    double start = m.selectorStart * toSamples;
    double end = m.selectorEnd * toSamples;
    if (start < 0) start = 0;
    if (end < start) std::swap(start, end);
    // A swap can bring a negative end to the front: no selection starts before sample 0.
    if (start < 0) start = 0;
    int lowest = -1, highest = -1;
    for (int c = 0; c < 2; ++c) {
        rq::ChannelData& ch = store[c];
        if (ch.sampleCount <= 0) continue;
        const int last = ch.sampleCount - 1;
        const int s = TruncateInto(start, 0, last);
        const int e = TruncateInto(end, 0, last);
        ch.selStart = ch.selectorStart = s;
        ch.selEnd = ch.selectorEnd = e;
        lowest = lowest < 0 ? s : std::min(lowest, s);
        highest = std::max(highest, e);
    }
    if (lowest >= 0) {
        m.selectorStart = lowest / toSamples;
        m.selectorEnd = highest / toSamples;
    }
    m.selectorOn = options.showSelectors != 0;
    InvalidateChannel(0, rq::kInvalidateSelection);
    InvalidateChannel(1, rq::kInvalidateSelection);
    graph->Redraw();
    Refresh3DView();
}
