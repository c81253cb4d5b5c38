// The main window procedure and the command dispatch: each click, list change, box edit
// and graph notification is read from its control and handed to one operation of the state,
// which decides what it means and what follows (plugin/Operations.cpp); OnChanged shows the
// outcome. A command holds the state's Command, so whatever it asks to build is built once,
// at its end, and the table and the 3D window follow that build.
#include <functional>

#include "plugin/PlugIn.h"
#include "ui/Module.h"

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

void PlugIn::HandleCommand(HWND control, WPARAM wParam) {
    if (!control) return;  // menu and accelerator commands (IDCANCEL): nothing to do
    // Whatever the command changes, the view is built once, at its end.
    rq::PlugInState::Command command(*this);
    const rq::CommandOf cmd(control, wParam);
    const rq::ComboBox units[2] = {xUnitList, yUnitList};
    const struct Route {
        bool matches;
        std::function<void()> run;
    } routes[] = {
        {cmd.Clicked(loadButtons[0]), [&] { LoadFinished(0, LoadFile(0) != 0); }},
        {cmd.Clicked(loadButtons[1]), [&] { LoadFinished(1, LoadFile(1) != 0); }},
        {cmd.Clicked(clearButtons[0]), [&] { ClearChannel(0); }},
        {cmd.Clicked(clearButtons[1]), [&] { ClearChannel(1); }},
        {cmd.Clicked(saveButtons[0]), [&] { SaveChannel(0); }},
        {cmd.Clicked(saveButtons[1]), [&] { SaveChannel(1); }},
        {cmd.Clicked(normalizeBoxes[0]),
         [&] { SetNormalize(0, rq::CheckBox(normalizeBoxes[0]).IsChecked()); }},
        {cmd.Clicked(normalizeBoxes[1]),
         [&] { SetNormalize(1, rq::CheckBox(normalizeBoxes[1]).IsChecked()); }},
        {cmd.Clicked(refreshButton), [&] { Refresh(); }},
        {cmd.Clicked(diffButton), [&] { SetCombination(true, rq::CheckBox(diffButton).IsChecked()); }},
        {cmd.Clicked(addButton), [&] { SetCombination(false, rq::CheckBox(addButton).IsChecked()); }},
        {cmd.Clicked(invertBox), [&] { InvertChannels(); }},
        // A click on the ticked button of the current view unticks it: the state changes
        // nothing and the buttons show the view again.
        {cmd.Clicked(timeButton), [&] { SelectGroup(rq::kViewTime), ShowView(); }},
        {cmd.Clicked(fftButton), [&] { SelectGroup(rq::kViewSpectrum), ShowView(); }},
        {cmd.Clicked(phaseButton), [&] { SelectGroup(rq::kViewPhase), ShowView(); }},
        {cmd.Clicked(otherButton),
         [&] { SelectOther(rq::ComboBox(measurementList).SelectedData(0)), ShowView(); }},
        {cmd.Changed(measurementList),
         [&] { SelectMeasurement(rq::ComboBox(measurementList).SelectedData(0)); }},
        {cmd.Changed(xUnitList) || cmd.Changed(yUnitList),
         [&] { SelectUnits(units[0].SelectedData(-1), units[1].SelectedData(-1)); }},
        {cmd.Changed(monoBinauralList),
         [&] { SelectFamily(rq::ComboBox(monoBinauralList).SelectedData(0) == 1); }},
        {cmd.Clicked(logBox), [&] { SetLogScale(rq::CheckBox(logBox).IsChecked()); }},
        {cmd.Clicked(gridBox), [&] { SetShowGrid(rq::CheckBox(gridBox).IsChecked()); }},
        {cmd.Clicked(filterButton),
         [&] {
             if (!filterWindow) return;
             if (filterWindow->Shown())
                 filterWindow->Hide();
             else
                 filterWindow->Show();
         }},
        {cmd.Clicked(tableButton), [&] { ToggleTable(); }},
        {cmd.Clicked(view3DButton), [&] { Toggle3DView(); }},
        // The rate box: Enter gives the focus to the main window, which commits the box.
        {cmd.Is(sampleRateBox.Window(), rq::kNumberBoxKey) && cmd.Low() == VK_RETURN,
         [&] { SetFocus(mainWnd); }},
        {cmd.Is(sampleRateBox.Window(), rq::kNumberBoxCommit),
         [&] { EnterSampleRate(sampleRateBox.GetValue()); }},
    };
    for (const Route& r : routes) {
        if (!r.matches) continue;
        r.run();
        return;
    }
    HandleOptionCommand(cmd);
}

int PlugIn::HandleAppMessage(UINT message, WPARAM wParam, LPARAM) {
    const bool fromGraph = graph && reinterpret_cast<HWND>(wParam) == graph->Window();
    rq::PlugInState::Command command(*this);
    switch (message) {
        case kMsgBackgroundChanged: SwapBackground(wParam == 1 ? 1 : 0); return 1;
        case kMsgArrivalMoved:
            if (fromGraph) MoveArrival();
            return 1;
        case kMsgSelectorMoved:
            if (fromGraph) MoveSelectors();
            return 1;
        case kMsgRefresh3D: RefreshWaterfall(); return 1;
        default: return 0;
    }
}
