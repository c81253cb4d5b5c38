// The main window's control strip: creation, layout, the unit and measurement lists, the
// enabling after the first load, and the controls that show the state.
//
// Positions: L and R are the client's left and right, S the top of the 162-pixel strip
// (client bottom - 162). Every control has one row in kPlaces; LayoutMainWindow moves them
// all from there, so creation and layout cannot disagree.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "plugin/PlugIn.h"
#include "ui/Module.h"

namespace {

constexpr int kStripHeight = 162;
// Client width, not window width: MinimumWindowSize adds the frame. At 710 the file name labels
// are still 345 pixels wide (710 - 365).
constexpr int kMinLayoutWidth = 710;

// Control ids: not used by the dispatch (it compares handles) but they keep the controls
// apart for tools that look them up.
enum ControlId : int {
    kIdTime = 2001,
    kIdFft,
    kIdPhase,
    kIdOther,
    kIdMonoBinaural,
    kIdMeasurement,
    // Each Left id must be followed directly by its Right one, because CreateControls forms the id
    // as kIdLoadLeft + c with c = 0 or 1: 2007 and 2008 here. The same holds for Save, Clear and
    // Normalize.
    kIdLoadLeft,
    kIdLoadRight,
    kIdSaveLeft,
    kIdSaveRight,
    kIdClearLeft,
    kIdClearRight,
    kIdNormalizeLeft,
    kIdNormalizeRight,
    kIdRefresh,
    kIdDiff,
    kIdAdd,
    kIdInvert,
    kIdXUnits,
    kIdYUnits,
    kIdGrid,
    kIdLog,
    kIdFilter,
    kId3D,
    kIdTable,
    kIdRate,
};

}  // namespace

// Creates a visible child of mainWnd at 0, 0; PlaceControls gives it its position afterwards, so
// only the size matters here. Returns null when the window could not be created.
HWND PlugIn::MakeControl(const char* cls, const char* text, DWORD style, int id, int width,
                         int height) {
    // For a child window the menu parameter carries the control id, hence the cast to HMENU.
    HWND h = CreateWindowExA(
        0, cls, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0, 0, width, height, mainWnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), rq::ModuleInstance(), this);
    // WM_SETFONT hands over no ownership: mainFont_ has to exist before the first control is made
    // and to outlive them all.
    if (h && mainFont_)
        SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(mainFont_.Get()), FALSE);
    return h;
}

// Needs mainWnd, clientRect and stripRect to be set, as the children hang on the first and take
// their places from the other two. The font and the bitmaps come first because the controls use
// them. Whatever makes no sense without an impulse response starts with WS_DISABLED;
// EnableControls, ShowControls and ShowView switch most of it on later.
void PlugIn::CreateControls() {
    mainFont_.Reset(CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                                DEFAULT_PITCH | FF_DONTCARE, "Palatino"));
    // The order here must match the names taken from bitmaps_ below: clear, load, save, refresh,
    // diff, add. Swapping two ids swaps the pictures on the buttons.
    static constexpr int kBitmapIds[6] = {119, 120, 121, 125, 126, 128};
    for (int i = 0; i < 6; ++i)
        bitmaps_[i].Reset(LoadBitmapA(rq::ModuleInstance(), MAKEINTRESOURCEA(kBitmapIds[i])));
    HBITMAP clearPic = bitmaps_[0].Get(), loadPic = bitmaps_[1].Get(), savePic = bitmaps_[2].Get(),
            refreshPic = bitmaps_[3].Get(), diffPic = bitmaps_[4].Get(), addPic = bitmaps_[5].Get();

    // An auto check box flips its own tick at a click, before any command has decided. That is why
    // ShowControls and ShowView write the ticks back from the state; with one channel loaded, for
    // example, SetCombination refuses and diff has to come up again.
    const DWORD pushLike = BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP;
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;

    timeButton = MakeControl("BUTTON", "Time", pushLike | WS_DISABLED, kIdTime, 36, 20);
    fftButton = MakeControl("BUTTON", "FFT", pushLike | WS_DISABLED, kIdFft, 36, 20);
    phaseButton = MakeControl("BUTTON", "Phase", pushLike | WS_DISABLED, kIdPhase, 44, 20);
    otherButton = MakeControl("BUTTON", "Other", pushLike | WS_DISABLED, kIdOther, 50, 20);
    // The height given to a combo box includes its dropped list, so 60 is room for the entries and
    // not the height of the closed box.
    monoBinauralList = MakeControl("COMBOBOX", "", list | WS_DISABLED, kIdMonoBinaural, 71, 60);
    const rq::ComboBox family(monoBinauralList);
    // Index and item data agree, 0 for mono and 1 for binaural. ShowFamily selects by index, so
    // the order of these two lines matters.
    family.Add("Mono", 0);
    family.Add("Binaural", 1);
    family.Select(0);
    measurementList = MakeControl("COMBOBOX", "", list | WS_DISABLED, kIdMeasurement, 125, 240);
    FillMonoMeasurements();

    // The button only borrows the bitmap; bitmaps_ stays the owner and must keep it until the
    // button is destroyed.
    auto withPicture = [](HWND h, HBITMAP pic) {
        if (h && pic) SendMessageA(h, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pic));
    };
    for (int c = 0; c < 2; ++c) {
        loadButtons[c] =
            MakeControl("BUTTON", "Load IR", push | BS_BITMAP, kIdLoadLeft + c, 20, 20);
        withPicture(loadButtons[c], loadPic);
        saveButtons[c] =
            MakeControl("BUTTON", "Save IR", push | BS_BITMAP, kIdSaveLeft + c, 20, 20);
        withPicture(saveButtons[c], savePic);
        clearButtons[c] = MakeControl("BUTTON", "x", push | BS_BITMAP, kIdClearLeft + c, 20, 20);
        withPicture(clearButtons[c], clearPic);
        normalizeBoxes[c] =
            MakeControl("BUTTON", "Normalize", check | WS_DISABLED, kIdNormalizeLeft + c, 65, 20);
    }
    refreshButton = MakeControl("BUTTON", "Refresh", push | BS_BITMAP, kIdRefresh, 20, 20);
    withPicture(refreshButton, refreshPic);
    diffButton = MakeControl("BUTTON", "diff", pushLike | BS_BITMAP, kIdDiff, 20, 20);
    withPicture(diffButton, diffPic);
    addButton = MakeControl("BUTTON", "add", pushLike | BS_BITMAP, kIdAdd, 20, 20);
    withPicture(addButton, addPic);
    invertBox = MakeControl("BUTTON", "Invert IRs", check | WS_DISABLED, kIdInvert, 65, 20);
    // The picture buttons say in a tooltip what they do.
    if (pictureTips.Create(mainWnd)) {
        const struct {
            HWND button;
            const char* tip;
        } tips[] = {{loadButtons[0], "Load IR left/mono"},
                    {loadButtons[1], "Load IR right"},
                    {saveButtons[0], "Save IR left/mono"},
                    {saveButtons[1], "Save IR right"},
                    {clearButtons[0], "Clear IR left/mono"},
                    {clearButtons[1], "Clear IR right"},
                    {refreshButton, "Load both IR files again"},
                    {diffButton, "Show the difference of the curves"},
                    {addButton, "Show the sum of the curves"}};
        for (const auto& t : tips) pictureTips.Add(t.button, t.tip);
    }

    xUnitList = MakeControl("COMBOBOX", "", list | WS_DISABLED, kIdXUnits, 110, 100);
    yUnitList = MakeControl("COMBOBOX", "", list | WS_DISABLED, kIdYUnits, 110, 80);
    gridBox = MakeControl("BUTTON", "Show Grid", check, kIdGrid, 100, 20);
    rq::CheckBox(gridBox).SetChecked(true);
    logBox = MakeControl("BUTTON", "Log Scale", check | WS_DISABLED, kIdLog, 100, 20);
    filterButton = MakeControl("BUTTON", "Filter", push | WS_DISABLED, kIdFilter, 70, 20);
    view3DButton = MakeControl("BUTTON", "3D View", push | WS_DISABLED, kId3D, 70, 20);
    tableButton = MakeControl("BUTTON", "Tabular", push | WS_DISABLED, kIdTable, 70, 20);

    // Labels: TextLineWnd with the main font on the button face.
    auto label = [&](rq::TextLineWnd& w, const char* text, int width, UINT flags) {
        if (w.Create(text, mainWnd, 0, 0, width, 20, faceColour_, flags,
                     GetSysColor(COLOR_BTNTEXT)))
            w.SetFont(mainFont_.Get());
    };
    label(channelCaptions[0], "IR left/mono:", 65, DT_RIGHT);
    label(channelCaptions[1], "IR right:", 65, DT_RIGHT);
    // The width of 100 is provisional: PlaceControls stretches these two labels with the window.
    for (auto& l : fileNameLabels) label(l, "", 100, DT_LEFT);
    label(xCaption, "X Scale", 50, DT_RIGHT);
    label(yCaption, "Y Scale", 50, DT_RIGHT);
    label(rateCaption, "SR: ", 70, DT_RIGHT);
    for (auto& l : optionLabels) label(l, "", 60, DT_LEFT);
    if (optionLabels[3].Window()) ShowWindow(optionLabels[3].Window(), SW_HIDE);

    if (sampleRateBox.Create(WS_BORDER | ES_AUTOHSCROLL, "%.0f", mainWnd, 0, 0, 50, 20,
                             mainFont_.Get())) {
        // The id is set afterwards because this box is not made by MakeControl, which passes the
        // id at creation.
        SetWindowLongPtrA(sampleRateBox.Window(), GWLP_ID, kIdRate);
        sampleRateBox.SetValue(nullptr, Rate());
    }
    const int s = stripRect.top;
    // Create is given edges, while PlaceControls passes a width and a height for the same bar.
    // Both must agree: at a client width of 710 the bar runs from 135 to 575, which is 710 - 270 =
    // 440 wide, and 152 - 139 = 13 high.
    progressBar.Create(faceColour_, mainWnd, clientRect.left + 135, s + 139, clientRect.right - 135,
                       s + 152);

    ShowUnitLists();
    PlaceControls();
}

void PlugIn::DestroyControls() {
    pictureTips.Destroy();
    // Addresses, not handles, so that the loop can null the members themselves. Every control made
    // with MakeControl has to be listed here, or its member keeps a dead handle that the null
    // checks elsewhere would let through.
    HWND* all[] = {&timeButton,        &fftButton,
                   &phaseButton,       &otherButton,
                   &monoBinauralList,  &measurementList,
                   &loadButtons[0],    &loadButtons[1],
                   &saveButtons[0],    &saveButtons[1],
                   &clearButtons[0],   &clearButtons[1],
                   &normalizeBoxes[0], &normalizeBoxes[1],
                   &refreshButton,     &diffButton,
                   &addButton,         &invertBox,
                   &xUnitList,         &yUnitList,
                   &gridBox,           &logBox,
                   &filterButton,      &view3DButton,
                   &tableButton};
    for (HWND* h : all) {
        if (*h) DestroyWindow(*h);
        *h = nullptr;
    }
    for (auto& l : channelCaptions) l.Destroy();
    for (auto& l : fileNameLabels) l.Destroy();
    xCaption.Destroy();
    yCaption.Destroy();
    rateCaption.Destroy();
    for (auto& l : optionLabels) l.Destroy();
    sampleRateBox.Destroy();
    // The buttons that showed the bitmaps are gone; the owners delete them now.
    for (auto& b : bitmaps_) b.Reset();
}

// Reads clientRect and stripRect and changes neither, so they must be up to date before the call.
// Controls placed from l stay at the left edge, those placed from r follow the right one; of the
// controls placed here only the file name labels and the progress bar change their width.
void PlugIn::PlaceControls() {
    const int l = clientRect.left, r = clientRect.right, s = stripRect.top;
    auto at = [](HWND h, int x, int y) {
        // SWP_NOSIZE makes the two zeros meaningless and keeps the size from creation, including
        // the drop-down height of the combo boxes.
        if (h) SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    at(timeButton, l + 10, s + 8);
    at(fftButton, l + 50, s + 8);
    at(phaseButton, l + 90, s + 8);
    at(otherButton, l + 10, s + 35);
    at(monoBinauralList, l + 64, s + 34);
    at(measurementList, l + 10, s + 62);
    for (int c = 0; c < 2; ++c) {
        // One row per channel: s + 91 for left/mono and s + 112 for right, which leaves one pixel
        // between the 20-pixel buttons.
        const int y = s + 91 + 21 * c;
        at(loadButtons[c], l + 10, y);
        at(saveButtons[c], l + 30, y);
        at(clearButtons[c], l + 50, y);
        at(normalizeBoxes[c], l + 80, y);
        at(channelCaptions[c].Window(), l + 155, y + 2);
        // The label starts 230 from the left and ends 135 before the right edge, hence 365: at a
        // width of 710 it covers 230 to 575.
        if (HWND h = fileNameLabels[c].Window())
            SetWindowPos(h, nullptr, l + 230, y + 2, r - l - 365, 20,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    at(refreshButton, l + 10, s + 136);
    at(diffButton, l + 30, s + 136);
    at(addButton, l + 50, s + 136);
    at(invertBox, l + 80, s + 136);
    at(xCaption.Window(), r - 270, s + 11);
    at(xUnitList, r - 210, s + 7);
    at(yCaption.Window(), r - 270, s + 38);
    at(yUnitList, r - 210, s + 34);
    at(gridBox, r - 80, s + 8);
    at(logBox, r - 80, s + 29);
    at(filterButton, r - 80, s + 52);
    at(view3DButton, r - 80, s + 80);
    at(tableButton, r - 80, s + 108);
    at(rateCaption.Window(), r - 130, s + 139);
    at(sampleRateBox.Window(), r - 57, s + 136);
    if (HWND h = progressBar.Window())
        SetWindowPos(h, nullptr, l + 135, s + 139, r - l - 270, 13, SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceOptionsPanel(true);
}

// The smallest client is 710 x 163, the strip plus the one row above it, at which the graph has
// height zero. AdjustWindowRectEx grows the rectangle by the frame and can make left and top
// negative, so the size is taken as differences. Before the window exists the bare client size is
// returned.
POINT PlugIn::MinimumWindowSize() const {
    RECT r = {0, 0, kMinLayoutWidth, kStripHeight + 1};
    if (mainWnd)
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(mainWnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(mainWnd, GWL_EXSTYLE)));
    return {r.right - r.left, r.bottom - r.top};
}

// With sizeType 0 the client area is read from the window and width only decides whether the
// horizontal layout follows. With any other value width and height themselves become the client
// area, the width raised to at least 710: 600 gives 710, 900 stays 900.
void PlugIn::LayoutMainWindow(int width, int height, int sizeType) {
    if (sizeType != 0) {
        clientRect = {0, 0, width > kMinLayoutWidth ? width : kMinLayoutWidth, height};
    } else {
        RECT rc;
        GetClientRect(mainWnd, &rc);
        // The vertical extent is taken over at any width, so the strip stays at the bottom even
        // while the horizontal layout is held. The test below is strict: a width of exactly 710
        // keeps the earlier left and right too.
        clientRect.top = rc.top;
        clientRect.bottom = rc.bottom;
        // A window narrower than 710 pixels keeps the previous horizontal layout.
        if (width > kMinLayoutWidth) {
            clientRect.left = rc.left;
            clientRect.right = rc.right;
        }
    }
    const RECT& c = clientRect;
    // For a client height of 600 the graph gets 0 to 437 and the strip 438 to 600; the single row
    // between them belongs to neither.
    graphRect = {c.left, c.top, c.right, c.bottom - kStripHeight - 1};
    stripRect = {c.left, c.bottom - kStripHeight, c.right, c.bottom};
    // Must follow the two rectangles above, from which it computes the positions.
    PlaceControls();

    if (graph && graph->Window()) {
        // A client of 163 pixels or less leaves no room for the graph: zero height then.
        const int gh = graphRect.bottom - graphRect.top;
        MoveWindow(graph->Window(), graphRect.left, graphRect.top, graphRect.right - graphRect.left,
                   gh > 0 ? gh : 0, TRUE);
        rq::GraphModel& m = graph->Model();
        // The limits are written back as they are: a new window size does not change the range on
        // the axes.
        m.SetRange(m.xMin, m.xMax, m.yMin, m.yMax, false);
        if (sizeType == 1) m.UpdateLayout();
        graph->Redraw();
    }
    // A minimised window reports 0 x 0; giving that size to the window would lose its
    // restored size, so only a real size is applied.
    if (sizeType == 1 && width > 0 && height > 0)
        SetWindowPos(mainWnd, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// The measurement list of one family: the catalogue's listed views in their list order, each
// with its sub-view as item data.
void FillMeasurements(HWND h, bool binaural) {
    const rq::ComboBox list(h);
    list.Clear();
    std::vector<const rq::ViewDescriptor*> entries;
    // entries holds pointers into the catalogue, not copies, so they are good only while the
    // catalogue's descriptors stay in place. Views without a list text are left out.
    for (const rq::ViewDescriptor& v : rq::ViewCatalogue())
        if (v.listText && rq::IsBinauralView(v.code) == binaural) entries.push_back(&v);
    // std::sort does not keep the order of equal elements, so two views of one family need
    // different list positions for a fixed order.
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->listPosition < b->listPosition; });
    for (const rq::ViewDescriptor* v : entries) list.Add(v->listText, rq::SubViewOf(v->code));
    // PlugInState::SelectFamily shows kViewEtc or kViewIaccTime when the family changes in the
    // "other" group. List and view agree only if those two have the lowest list position of their
    // family.
    list.Select(0);
}

}  // namespace

// Leaves listFamily_ alone; ShowFamily records the family after the fill.
void PlugIn::FillMonoMeasurements() {
    if (measurementList) FillMeasurements(measurementList, false);
}

void PlugIn::FillBinauralMeasurements() {
    if (measurementList) FillMeasurements(measurementList, true);
}

// Does not write to the boxes itself: UpdateUnitLists sets the selected units and marks the lists
// as changed, and ShowUnitLists is what fills them.
void PlugIn::FillUnitLists() { UpdateUnitLists(); }

// Display only: CurrentUnitLists decides what is offered and selected, and the state is not
// changed here.
void PlugIn::ShowUnitLists() {
    if (!xUnitList || !yUnitList) return;
    const rq::UnitLists lists = CurrentUnitLists();
    const rq::ComboBox xs(xUnitList), ys(yUnitList);
    xs.Clear();
    ys.Clear();
    for (const rq::UnitChoice& e : lists.x) xs.Add(e.text, e.code);
    for (const rq::UnitChoice& e : lists.y) ys.Add(e.text, e.code);
    // The selection is a unit code, not an index, and is -1 when the view's stored unit is not in
    // the list. For y, a view that can offer dBSPL falls back to dB instead, for example when one
    // channel has no calibration.
    xs.SelectByData(lists.xSelected);
    ys.SelectByData(lists.ySelected);
}

void PlugIn::EnableControls() {
    controlsShownEnabled_ = true;
    // Left out on purpose are the controls with a condition of their own: the measurement list
    // waits for the "Other" group in ShowView, Invert for two loaded channels and the right
    // Normalize box for its channel, both in ShowControls.
    HWND on[] = {monoBinauralList, loadButtons[1], clearButtons[0], clearButtons[1],  timeButton,
                 fftButton,        phaseButton,    otherButton,     view3DButton,     filterButton,
                 tableButton,      xUnitList,      yUnitList,       normalizeBoxes[0]};
    for (HWND h : on)
        if (h) EnableWindow(h, TRUE);
    // Time is ticked because PlugInState::AfterLoad sets the view to kViewTime at the first load.
    rq::CheckBox(timeButton).SetChecked(true);
    for (HWND h : {fftButton, phaseButton, otherButton}) rq::CheckBox(h).SetChecked(false);
}

void PlugIn::ShowControls() {
    // The boxes of the channels: on once a channel was loaded, ticked as their records are.
    for (int c = 0; c < 2; ++c) {
        const rq::CheckBox box(normalizeBoxes[c]);
        // Only ever switched on here: a box once offered stays usable after its channel is
        // cleared, since SetNormalize records the choice for the next load.
        if (normalizeOffered[c]) box.Enable(true);
        box.SetChecked(store[c].normalized != 0);
    }
    if (store[0].sampleCount > 0 && store[1].sampleCount > 0) rq::CheckBox(invertBox).Enable(true);
    // SetCombination and ClearChannel can reset these flags without a click on the button, so the
    // ticks are taken from the state each time.
    rq::CheckBox(diffButton).SetChecked(diffActive != 0);
    rq::CheckBox(addButton).SetChecked(addActive != 0);
    // The box shows the rate in force (also when a value typed was refused).
    if (sampleRateBox.Window()) sampleRateBox.SetValue(nullptr, Rate());
}

void PlugIn::ShowView() {
    // Time, FFT, Phase and Other: a radio group made of push-like check boxes.
    const int group = rq::ViewGroup(viewCode);
    const struct {
        HWND button;
        int group;
    } buttons[] = {{timeButton, rq::kViewTime},
                   {fftButton, rq::kViewSpectrum},
                   {phaseButton, rq::kViewPhase},
                   {otherButton, rq::kViewGroupOther}};
    // All four are written, not just the new one: clicking the button that is already down makes
    // it untick itself, and this puts the tick back.
    for (const auto& b : buttons) rq::CheckBox(b.button).SetChecked(b.group == group);
    if (measurementList) EnableWindow(measurementList, group == rq::kViewGroupOther);
}

void PlugIn::ShowFamily() {
    // Also undoes a refused choice: with no right channel SelectFamily leaves binauralMode at 0,
    // so the list returns to Mono. The measurement list is then not refilled and keeps its
    // selection.
    rq::ComboBox(monoBinauralList).Select(binauralMode ? 1 : 0);
    // Filling a family empties the list and selects its first entry: only when it changes.
    if (listFamily_ != binauralMode) {
        if (binauralMode)
            FillBinauralMeasurements();
        else
            FillMonoMeasurements();
        listFamily_ = binauralMode;
    }
}
