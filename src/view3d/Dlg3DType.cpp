// Dlg3DType: creation and layout of the 3D window, its commands and the hand-over of the
// waterfall to the plot. Sections: 1. life  2. computation hooks  3. layout  4. commands
#include "view3d/Dlg3DType.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/Module.h"
#include "view3d/ColorMap.h"

namespace rq {

namespace {

constexpr int kBackButtonWhite = 108, kBackButtonDark = 109;  // bitmaps of the "W" button
constexpr const char* kSingleIrText =
    "This information is not available on a single impulse response.";

bool Checked(HWND h) { return h && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetChecked(HWND h, bool on) {
    if (h) SendMessageA(h, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
int SelectedData(HWND list, int fallback) {
    const LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR) return fallback;
    return static_cast<int>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}
void SelectData(HWND list, int data) {
    const LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (static_cast<int>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) ==
            data) {
            SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
}

}  // namespace

// ---------------------------------------------------------------- 1. life

Dlg3DType::Dlg3DType() = default;

Dlg3DType::~Dlg3DType() { Destroy(); }

bool Dlg3DType::Create(COLORREF background, const View3DInputs& inputs, HWND parentWindow, int left,
                       int top, int right, int bottom, int sampleRate, HFONT f) {
    in = inputs;
    font = f;
    waterfall.sampleRate = sampleRate;
    if (!BaseWnd::Create(background, parentWindow,
                         WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                             WS_THICKFRAME | WS_MAXIMIZEBOX,
                         left, top, right, bottom))
        return false;
    SetWindowTextA(window, "3D Window");
    for (AxisRange& r : waterfall.ranges) std::snprintf(r.format, sizeof r.format, "%%.0f");
    RECT client;
    GetClientRect(window, &client);
    clientWidth = client.right, clientHeight = client.bottom;
    plot.SetMessages(&Msgs());
    // The plot (its render thread and OpenGL context) starts when the window is first shown:
    // a plug-in whose 3D window is never opened does not pay for them.

    const DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    kindList =
        MakeControl("COMBOBOX", "3Dgraph", child | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 120, 200);
    for (const WaterfallKindInfo& k : WaterfallKinds()) {
        const LRESULT i = SendMessageA(kindList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(k.text));
        SendMessageA(kindList, CB_SETITEMDATA, static_cast<WPARAM>(i), k.kind);
    }
    SendMessageA(kindList, CB_SETCURSEL, 0, 0);
    logBox = MakeControl("BUTTON", "Log Scale", child | BS_AUTOCHECKBOX, 0, 0, 110, 20);
    leftButton = MakeControl("BUTTON", "IR left/mono", child | BS_RADIOBUTTON, 0, 0, 110, 20);
    rightButton = MakeControl("BUTTON", "IR right", child | BS_RADIOBUTTON, 0, 0, 110, 20);
    SetChecked(leftButton, true);
    colourMapButton = MakeControl("BUTTON", "Color Map", child | BS_PUSHBUTTON, 0, 0, 90, 22);
    fillBox = MakeControl("BUTTON", "Fill", child | BS_AUTOCHECKBOX, 0, 0, 100, 20);
    SetChecked(fillBox, true);
    surfaceButton = MakeControl("BUTTON", "Surface", child | BS_RADIOBUTTON, 0, 0, 100, 20);
    slicesButton = MakeControl("BUTTON", "Time Slices", child | BS_RADIOBUTTON, 0, 0, 100, 20);
    SetChecked(surfaceButton, true);
    const char* rangeTexts[3] = {"X Range: ", "Y Range: ", "Z Range: "};
    for (int a = 0; a < 3; ++a) {
        rangeLabels[a].Create(rangeTexts[a], window, 0, 0, 70, 20, background,
                              DT_LEFT | DT_VCENTER | DT_SINGLELINE, RGB(0, 0, 0));
        if (font) rangeLabels[a].SetFont(font);
    }
    for (NumberBox& b : rangeBoxes) b.Create(WS_BORDER, "%.0f", window, 0, 0, 60, 20, font);
    autoUpdateBox =
        MakeControl("BUTTON", "Autoupdate Plot", child | BS_AUTOCHECKBOX, 0, 0, 150, 20);
    SetChecked(autoUpdateBox, autoUpdate);
    for (int k = 0; k < 4; ++k) {
        parameterLabels[k].Create("", window, 0, 0, 62, 20, background,
                                  DT_LEFT | DT_VCENTER | DT_SINGLELINE, RGB(0, 0, 0));
        if (font) parameterLabels[k].SetFont(font);
    }
    backBitmaps[0] = LoadBitmapA(ModuleInstance(), MAKEINTRESOURCEA(kBackButtonWhite));
    backBitmaps[1] = LoadBitmapA(ModuleInstance(), MAKEINTRESOURCEA(kBackButtonDark));
    backButton = MakeControl(
        "BUTTON", "W", child | BS_PUSHBUTTON | (backBitmaps[1] ? BS_BITMAP : 0), 10, 10, 20, 20);
    if (backBitmaps[1])
        SendMessageA(backButton, BM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(backBitmaps[1]));
    progress.Create(background, window, 5, clientHeight - 18, clientWidth - 5, clientHeight - 5);

    colourMap = std::make_unique<DlgColorMap>();
    const int cmLeft = left + (right - left) * 2 / 3, cmTop = top + (bottom - top) / 4;
    colourMap->Create(background, &plot, window, cmLeft, cmTop, cmLeft + 86, cmTop + 238);

    PlaceControls(clientWidth, clientHeight);
    waterfall.maxGridRows = std::max(0, clientWidth / 2);
    waterfall.maxGridColumns = std::max(0, (clientHeight - kStripHeight3D) / 2);
    BuildParameterLists();
    ComputeData();
    ResetRanges();
    UpdatePlot();
    return true;
}

void Dlg3DType::Destroy() {
    // The plot first: its render thread must not outlive the data it draws.
    plot.Destroy();
    for (HWND* h : {&kindList, &logBox, &leftButton, &rightButton, &colourMapButton, &fillBox,
                    &surfaceButton, &slicesButton, &autoUpdateBox, &backButton}) {
        if (*h) DestroyWindow(*h);
        *h = nullptr;
    }
    progress.Destroy();
    for (HBITMAP& b : backBitmaps) {
        if (b) DeleteObject(b);
        b = nullptr;
    }
    for (TextLineWnd& l : rangeLabels) l.Destroy();
    for (NumberBox& b : rangeBoxes) b.Destroy();
    for (int k = 0; k < 4; ++k) {
        if (parameterLists[k]) DestroyWindow(parameterLists[k]);
        parameterLists[k] = nullptr;
        parameterLabels[k].Destroy();
    }
    if (colourMap) colourMap->Destroy();
    colourMap.reset();
    BaseWnd::Destroy();
    shown = false;
}

HWND Dlg3DType::MakeControl(const char* cls, const char* text, DWORD style, int x, int y, int width,
                            int height) {
    HWND h = CreateWindowExA(0, cls, text, style, x, y, width, height, window, nullptr,
                             ModuleInstance(), nullptr);
    if (h && font) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return h;
}

void Dlg3DType::Show() {
    if (!window) return;
    shown = true;
    plot.SetMessages(&Msgs());
    if (!plotStarted) {
        RECT client;
        GetClientRect(window, &client);
        plotStarted = plot.Create(window, 0, 0, std::max<int>(client.right, 1),
                                  std::max<int>(client.bottom - kStripHeight3D, 1));
    }
    RebuildStepsList();
    ComputeData();
    ResetRanges();
    UpdatePlot();
    ShowWindow(window, SW_SHOW);
    // The plot's window comes from its own thread: the button stays above it.
    SetWindowPos(backButton, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    resized = false;
    plot.RequestRedraw();
}

void Dlg3DType::Hide() {
    if (colourMap) colourMap->Hide();
    if (window) ShowWindow(window, SW_HIDE);
    shown = false;
}

int Dlg3DType::OnClose() {
    Hide();
    return 0;
}

// ---------------------------------------------------------------- 2. computation hooks

Messages& Dlg3DType::Msgs() {
    if (in.messages && *in.messages) return **in.messages;
    return silent;
}

int Dlg3DType::SampleCount() const {
    return in.store ? (*in.store)[waterfall.channel].sampleCount : 0;
}
int Dlg3DType::MaxLag() const { return in.maxLagSamples ? std::max(*in.maxLagSamples, 0) : 0; }

void Dlg3DType::Refresh() {
    ComputeData();
    ResetRanges();
    UpdatePlot();
}

int Dlg3DType::ComputeData() {
    if (!in.store || !in.engine) return kStatusNothing;
    Messages& m = Msgs();
    Progress& p =
        progress.Window() ? static_cast<Progress&>(progress) : static_cast<Progress&>(noProgress);
    return waterfall.ComputeData(*in.store, in.engine->Erb(), MaxLag(), p, m);
}

void Dlg3DType::ResetRanges() {
    waterfall.ResetRanges(SampleCount(), MaxLag());
    WriteRangeBoxes();
}

void Dlg3DType::UpdatePlot() {
    waterfall.UpdatePlot(plot, progress.Window() ? &progress : nullptr);
    updatePending = false;
}

void Dlg3DType::WriteRangeBoxes() {
    for (int b = 0; b < 6; ++b) {
        const AxisRange& r = waterfall.ranges[b / 2];
        rangeBoxes[b].SetValue(r.format, b % 2 ? r.max : r.min);
    }
}

void Dlg3DType::SetLogScale(bool on) {
    waterfall.SetLogScale(on, &plot);
    WriteRangeBoxes();
    UpdatePlot();
}

void Dlg3DType::SetSampleRate(int fs) {
    waterfall.sampleRate = fs;
    waterfall.RetextLists(SampleCount());
    FillParameterControls();
    if (!shown) return;
    ComputeData();
    ResetRanges();
    UpdatePlot();
    SetLogScale(waterfall.logScale);
}

void Dlg3DType::FillList(HWND list, const ParameterList& p) {
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const ListEntry& e : p.entries) {
        const LRESULT i =
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
        SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(i), e.data);
    }
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(p.selected), 0);
}

void Dlg3DType::FillParameterControls() {
    const ParameterList* lists[4] = {&waterfall.stepsList, &waterfall.windowList,
                                     &waterfall.fftList, &waterfall.smoothingList};
    for (int k = 0; k < 4; ++k)
        if (parameterLists[k]) FillList(parameterLists[k], *lists[k]);
}

void Dlg3DType::BuildParameterLists() {
    waterfall.BuildParameterLists(SampleCount());
    const bool spectral = IsSpectralKind(waterfall.kind);
    for (int k = 0; k < 4; ++k) {
        if (spectral && !parameterLists[k]) {
            parameterLists[k] =
                MakeControl("COMBOBOX", kParameterListNames[k],
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | CBS_DROPDOWNLIST | WS_VSCROLL,
                            0, 0, 118, 240);
        } else if (!spectral && parameterLists[k]) {
            DestroyWindow(parameterLists[k]);
            parameterLists[k] = nullptr;
        }
        parameterLabels[k].SetText(spectral ? kParameterLabels[k] : "");
    }
    FillParameterControls();
    waterfall.ApplyKindToPlot(plot);
    PlaceControls(clientWidth, clientHeight);
}

void Dlg3DType::RebuildStepsList() {
    if (waterfall.RebuildStepsList(SampleCount()) && parameterLists[0])
        FillList(parameterLists[0], waterfall.stepsList);
}

void Dlg3DType::ChannelsChanged() {
    const bool pair = in.store && in.store->Binaural();
    const bool twoChannelKind = KindInfo(waterfall.kind).needsPair;
    EnableWindow(leftButton, !twoChannelKind);
    EnableWindow(rightButton, pair && !twoChannelKind);
}

bool Dlg3DType::ForwardWheel(POINT screen, WPARAM wParam) {
    HWND w = plot.Window();
    if (!shown || !w) return false;
    RECT r;
    GetWindowRect(w, &r);
    if (!PtInRect(&r, screen)) return false;
    POINT p = screen;
    ScreenToClient(w, &p);
    plot.OnMouseWheel(p.x, p.y, wParam);
    return true;
}

// ---------------------------------------------------------------- 3. layout

void Dlg3DType::PlaceControls(int w, int h) {
    const int s = h - kStripHeight3D;  // top of the strip
    auto at = [](HWND c, int x, int y) {
        if (c) SetWindowPos(c, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    for (int k = 0; k < 4; ++k) {
        at(parameterLabels[k].Window(), 8, s + 10 + 23 * k);
        at(parameterLists[k], 72, s + 8 + 23 * k);
    }
    const int centre = 200 + std::max(0, w - kMinWidth3D) / 3;
    at(kindList, centre, s + 8);
    at(logBox, centre, s + 36);
    at(leftButton, centre, s + 60);
    at(rightButton, centre, s + 84);
    const int rightOfCentre = 330 + std::max(0, w - kMinWidth3D) / 2;
    at(colourMapButton, rightOfCentre, s + 8);
    at(fillBox, rightOfCentre, s + 36);
    at(surfaceButton, rightOfCentre, s + 60);
    at(slicesButton, rightOfCentre, s + 84);
    const int group = w - 210;
    for (int a = 0; a < 3; ++a) {
        at(rangeLabels[a].Window(), group, s + 8 + 25 * a);
        at(rangeBoxes[2 * a].Window(), group + 72, s + 8 + 25 * a);
        at(rangeBoxes[2 * a + 1].Window(), group + 137, s + 8 + 25 * a);
    }
    at(autoUpdateBox, group, s + 86);
    if (progress.Window())
        SetWindowPos(progress.Window(), nullptr, 5, h - 18, std::max(w - 10, 1), 13,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (backButton) ShowWindow(backButton, h > 180 ? SW_SHOWNA : SW_HIDE);
}

void Dlg3DType::OnPaint(HDC paintDc, const RECT& r) {
    if (HDC picture = PictureDc())
        BitBlt(paintDc, r.left, r.top, r.right - r.left, r.bottom - r.top, picture, r.left, r.top,
               SRCCOPY);
    else
        FillRect(paintDc, &r, BackBrush());
}

void Dlg3DType::OnSize(int w, int h, int sizeType) {
    clientWidth = w, clientHeight = h;
    ResizePicture(std::max(w, 1), std::max(h, 1));
    FillPicture();
    plot.Move(0, 0, w, std::max(h - kStripHeight3D, 1));
    waterfall.maxGridRows = std::max(0, w / 2);
    waterfall.maxGridColumns = std::max(0, (h - kStripHeight3D) / 2);
    PlaceControls(w, h);
    resized = true;
    if (sizeType == SIZE_MAXIMIZED) {
        plot.RequestRedraw();
        maximized = true;
    } else if (maximized) {
        plot.RequestRedraw();
        maximized = false;
    }
    InvalidateRect(window, nullptr, FALSE);
}

void Dlg3DType::OnSizing(WPARAM edge, LPARAM lParam) {
    RECT* r = reinterpret_cast<RECT*>(lParam);
    if (!r) return;
    if (r->right - r->left < kMinWidth3D) {
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
            r->left = r->right - kMinWidth3D;
        else
            r->right = r->left + kMinWidth3D;
    }
    if (r->bottom - r->top < kMinHeight3D) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            r->top = r->bottom - kMinHeight3D;
        else
            r->bottom = r->top + kMinHeight3D;
    }
}

void Dlg3DType::OnExitSizeMove() {
    if (!resized) return;
    resized = false;
    updatePending = true;
    if (autoUpdate) UpdatePlot();
}

// ---------------------------------------------------------------- 4. commands

void Dlg3DType::SetDisplayButtons() {
    plot.Lock();
    const bool surface = plot.Model().displayMode == DisplayMode::Surface;
    plot.Unlock();
    SetChecked(surfaceButton, surface);
    SetChecked(slicesButton, !surface);
}

void Dlg3DType::SetChannelButtons() {
    SetChecked(leftButton, waterfall.channel == 0);
    SetChecked(rightButton, waterfall.channel == 1);
}

void Dlg3DType::ChooseKind(int kind) {
    if (kind == waterfall.kind) return;
    const bool pair = in.store && in.store->Binaural();
    if (KindInfo(kind).needsPair && !pair) {
        Msgs().Show(kSingleIrText, "Warning", MsgButtons::Ok);
        SelectData(kindList, waterfall.kind);
        return;
    }
    waterfall.kind = kind;
    if (KindInfo(kind).needsPair) {
        EnableWindow(leftButton, FALSE);
        EnableWindow(rightButton, FALSE);
    } else {
        EnableWindow(leftButton, TRUE);
        EnableWindow(rightButton, pair);
    }
    BuildParameterLists();
    ComputeData();
    ResetRanges();
    UpdatePlot();
}

void Dlg3DType::ParameterChanged(int k) {
    if (!parameterLists[k]) return;
    const int value = SelectedData(parameterLists[k], 0);
    Messages& m = Msgs();
    ParameterChange change = ParameterChange::Unchanged;
    switch (k) {
        case 0: change = waterfall.SetSteps(value, SampleCount(), m); break;
        case 1: change = waterfall.SetWindowType(value); break;
        case 2: change = waterfall.SetFftSize(value, SampleCount(), m); break;
        default: change = waterfall.SetSmoothing(value); break;
    }
    if (change == ParameterChange::Refused) {
        SelectData(parameterLists[k], k == 0 ? waterfall.steps : waterfall.fftSize);
        return;
    }
    if (change == ParameterChange::Changed) {
        ComputeData();
        UpdatePlot();
    }
}

void Dlg3DType::ApplyRange(int box, double value) {
    if (box < 0 || box > 5) return;
    const int axis = box / 2;
    const bool maximum = box % 2 != 0;
    const bool changed = waterfall.SetRange(axis, maximum, value);
    const AxisRange& r = waterfall.ranges[axis];
    rangeBoxes[box].SetValue(r.format, maximum ? r.max : r.min);
    if (changed) UpdatePlot();
}

void Dlg3DType::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    const int code = HIWORD(wParam);
    if (!control) return;
    for (int b = 0; b < 6; ++b) {
        if (control != rangeBoxes[b].Window()) continue;
        if (code == kNumberBoxKey && LOWORD(wParam) == VK_RETURN)
            SetFocus(window);
        else if (code == kNumberBoxCommit)
            ApplyRange(b, rangeBoxes[b].GetValue());
        return;
    }
    for (int k = 0; k < 4; ++k)
        if (control == parameterLists[k] && code == CBN_SELCHANGE) {
            ParameterChanged(k);
            return;
        }
    if (control == kindList && code == CBN_SELCHANGE) {
        ChooseKind(SelectedData(kindList, waterfall.kind));
    } else if (code != BN_CLICKED) {
        return;
    } else if (control == fillBox) {
        plot.Lock();
        plot.Model().fill = Checked(fillBox);
        plot.Unlock();
        plot.RequestRedraw();
    } else if (control == surfaceButton || control == slicesButton) {
        const bool surface = control == surfaceButton;
        plot.Lock();
        plot.Model().displayMode = surface ? DisplayMode::Surface : DisplayMode::TimeSlices;
        plot.Model().surfaceStyle = surface ? 1 : -1;
        plot.Unlock();
        SetDisplayButtons();
        plot.RequestRedraw();
        SetChannelButtons();
    } else if (control == leftButton || control == rightButton) {
        const bool pair = in.store && in.store->Binaural();
        const int channel = pair && control == rightButton ? 1 : 0;
        SetChannelButtons();
        if (pair) {
            waterfall.channel = channel;
            SetChannelButtons();
            RebuildStepsList();
            ComputeData();
            UpdatePlot();
        }
        SetDisplayButtons();
    } else if (control == backButton) {
        plot.Lock();
        const bool white = !plot.Model().whiteBackground;
        plot.Model().whiteBackground = white;
        plot.Unlock();
        SetWindowTextA(backButton, white ? "B" : "W");
        if (HBITMAP b = backBitmaps[white ? 0 : 1])
            SendMessageA(backButton, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b));
        plot.RequestRedraw();
    } else if (control == logBox) {
        SetLogScale(Checked(logBox));
        plot.RequestRedraw();
    } else if (control == autoUpdateBox) {
        const bool on = Checked(autoUpdateBox);
        if (on && updatePending) UpdatePlot();
        updatePending = false;
        autoUpdate = on;
    } else if (control == colourMapButton) {
        if (colourMap) colourMap->Show();
    }
}

LRESULT Dlg3DType::OnUserMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kNumberBoxWheel) return 0;
    for (int b = 0; b < 6; ++b) {
        if (reinterpret_cast<HWND>(lParam) != rangeBoxes[b].Window()) continue;
        const double step = waterfall.ranges[b / 2].step;
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        ApplyRange(b, rangeBoxes[b].GetValue() + (delta > 0 ? step : -step));
        return 1;
    }
    return 0;
}

}  // namespace rq
