#include "table/DlgTableType.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ir/FileIo.h"
#include "table/TableExport.h"
#include "ui/Module.h"

namespace rq {

namespace {

constexpr int kTabSelectorId = 1201;
constexpr int kChannelSelectorId = 1202;
constexpr int kExportId = 1203;

HWND MakeList(HWND parent, const char* name, int id, HFONT font) {
    HWND h = CreateWindowExA(
        0, "COMBOBOX", name, WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 110, 240,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ModuleInstance(), nullptr);
    if (h && font) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return h;
}

void AddEntry(HWND list, const char* text, int data) {
    const LRESULT i = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (i >= 0) SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(i), data);
}

}  // namespace

bool Win32ExportDialog::Ask(HWND owner, int filterIndex, ExportChoice& choice) {
    // The wide dialog: a folder or name in any script comes back, as UTF-8.
    wchar_t name[256] = {};
    std::wstring filter(sizeof kExportFilter, L'\0');
    for (std::size_t i = 0; i < sizeof kExportFilter; ++i)
        filter[i] = static_cast<unsigned char>(kExportFilter[i]);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
    ofn.lpstrFile = name;
    ofn.nMaxFile = 254;
    ofn.lpstrTitle = L"Export Data";
    ofn.Flags = OFN_NOCHANGEDIR;  // the process keeps its current folder
    if (!GetSaveFileNameW(&ofn)) return false;
    choice.path = Utf8FromWide(name);
    choice.filterIndex = static_cast<int>(ofn.nFilterIndex);
    return true;
}

DlgTableType::~DlgTableType() { Destroy(); }

bool DlgTableType::Create(HFONT font, HWND parentWindow, int x, int y, int right, int bottom,
                          COLORREF background, int sampleRate, TableHost* host) {
    host_ = host;
    font_ = font;
    state.sampleRate = sampleRate;
    if (!exportDialog) exportDialog = &win32Dialog_;
    if (!BaseWnd::Create(
            background, parentWindow,
            WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, x, y,
            right, bottom))
        return false;
    SetWindowTextA(window, "Table Window");
    RECT rc{};
    GetClientRect(window, &rc);
    const int w = rc.right, h = rc.bottom;

    tabSelector = MakeList(window, "SelTab", kTabSelectorId, font);
    for (const TableTab& t : TableTabs()) AddEntry(tabSelector, t.text, t.id);
    SendMessageA(tabSelector, CB_SETCURSEL, 0, 0);
    channelSelector = MakeList(window, "SelChannel", kChannelSelectorId, font);
    AddEntry(channelSelector, "Left", 0);
    AddEntry(channelSelector, "Right", 1);
    SendMessageA(channelSelector, CB_SETCURSEL, 0, 0);

    const COLORREF back = background;
    pageBox.Create("1", window, 0, 0, 40, 20, back, font);
    pageBox.SetRange(1, 1);
    pageCountLabel.SetFont(font);
    pageCountLabel.Create("/1", window, 0, 0, 40, 20, back, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                          RGB(0, 0, 0));
    rowsBox.Create("500", window, 0, 0, 50, 20, back, font);
    rowsBox.SetRange(TableState::kMinRows, TableState::kMaxRows);
    exportButton = CreateWindowExA(
        0, "BUTTON", "Export", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 50, 20, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExportId)), ModuleInstance(), nullptr);
    if (exportButton && font)
        SendMessageA(exportButton, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    grid.Create(window, 0, 0, std::max(w, 1), std::max(h - kStripHeight, 1));
    grid.MakeHeaderRow();
    Layout(w, h);
    return true;
}

void DlgTableType::Destroy() {
    if (exportButton) DestroyWindow(exportButton);
    if (tabSelector) DestroyWindow(tabSelector);
    if (channelSelector) DestroyWindow(channelSelector);
    exportButton = tabSelector = channelSelector = nullptr;
    rowsBox.Destroy();
    pageBox.Destroy();
    pageCountLabel.Destroy();
    grid.Destroy();
    BaseWnd::Destroy();
    shown_ = false;
    hidden_ = true;
}

void DlgTableType::Show() {
    if (!window) return;
    ShowWindow(window, SW_SHOW);
    hidden_ = false;
    shown_ = true;
    Fill();
}

void DlgTableType::Hide() {
    if (window) ShowWindow(window, SW_HIDE);
    hidden_ = true;
    shown_ = false;
}

int DlgTableType::OnClose() {
    Hide();
    return 0;
}

int DlgTableType::SelectedData(HWND list) const {
    const LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR) return -1;
    return static_cast<int>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

void DlgTableType::SelectTabEntry(int id) {
    const int at = TableTabPosition(id);
    if (at >= 0) SendMessageA(tabSelector, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void DlgTableType::ShowPageState() {
    char label[24];
    std::snprintf(label, sizeof label, "/%d", state.pageCount);
    if (std::strcmp(label, pageCountLabel.Text()) != 0) pageCountLabel.SetText(label);
    pageBox.SetRange(1, state.pageCount);
    if (pageBox.Value() != state.currentPage) pageBox.SetValue(state.currentPage);
    if (rowsBox.Value() != state.rowsPerPage) rowsBox.SetValue(state.rowsPerPage);
}

void DlgTableType::Fill() {
    if (!host_ || !window) return;
    const TableContext cx = host_->TableData();
    const TableFillResult r = state.Fill(cx, grid.Model(), host_->TableProgress());
    if (!r.filled) return;
    ShowPageState();
    if (!shown_) return;
    grid.Refresh();
    if (!hidden_) {
        RECT rc{};
        GetClientRect(window, &rc);
        Layout(rc.right, rc.bottom);
    }
    EnableWindow(channelSelector, r.channelSelectorEnabled ? TRUE : FALSE);
}

int DlgTableType::Export() {
    if (!host_ || !window) return 0;
    HWND owner = parent;
    if (owner) EnableWindow(owner, FALSE);
    host_->TableModalState(0);
    ExportChoice choice;
    const bool chosen = exportDialog->Ask(window, state.exportFilterIndex, choice);
    int result = 0;
    if (chosen && !choice.path.empty()) {
        result = 1;
        const int filter = std::clamp(choice.filterIndex, 1, 3);
        state.exportFilterIndex = filter;
        const std::string path = ExportFileName(choice.path, filter);
        const TableContext cx = host_->TableData();
        const TableTab* tab = FindTableTab(state.currentTab);
        const int channel = tab && tab->usesBothChannels ? 0 : state.channel;
        std::string text;
        FormatExport(cx, state.currentTab, channel, state.sampleRate, filter - 1, text);
        std::string error;
        lastExportFailed = !WriteExportFile(path, text, true, &error);
        if (lastExportFailed) {
            const std::string message = "The data could not be exported to\n" + path + "\n" + error;
            host_->TableMessages().Show(message.c_str(), "Warning", MsgButtons::Ok);
        }
    }
    host_->TableModalState(1);
    if (owner) EnableWindow(owner, TRUE);
    return result;
}

void DlgTableType::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND from = reinterpret_cast<HWND>(lParam);
    const int code = HIWORD(wParam);
    if (from == tabSelector && code == CBN_SELCHANGE) {
        const int id = SelectedData(tabSelector);
        const bool hasRight = host_ && host_->TableData().HasRight();
        const TableTab* t = FindTableTab(id);
        if (t && t->needsRight && !hasRight) {
            if (host_) host_->TableMessages().Show(kNoRightChannelText, "Warning", MsgButtons::Ok);
            SelectTabEntry(state.currentTab);
            return;
        }
        if (state.ChooseTab(id, hasRight)) Fill();
        SetFocus(tabSelector);
    } else if (from == channelSelector && code == CBN_SELCHANGE) {
        const int c = SelectedData(channelSelector);
        const bool hasRight = host_ && host_->TableData().HasRight();
        if (!state.ChooseChannel(c, hasRight)) {
            SendMessageA(channelSelector, CB_SETCURSEL, 0, 0);
            return;
        }
        Fill();
        SetFocus(channelSelector);
    } else if (from == exportButton && code == BN_CLICKED) {
        Export();
    }
}

LRESULT DlgTableType::OnUserMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kEditBoxValue) return 0;
    const HWND from = reinterpret_cast<HWND>(lParam);
    if (from == pageBox.Window()) {
        state.SetPage(static_cast<int>(wParam));
        Fill();
    } else if (from == rowsBox.Window()) {
        state.SetRowsPerPage(static_cast<int>(wParam));
        Fill();
    }
    return 0;
}

void DlgTableType::OnNcLButtonDblClk(WPARAM wParam, LPARAM) {
    if (wParam != HTCAPTION || !window) return;
    if (rolledUp_) {
        SetWindowPos(window, nullptr, 0, 0, savedRect_.right - savedRect_.left,
                     savedRect_.bottom - savedRect_.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        rolledUp_ = false;
    } else {
        GetWindowRect(window, &savedRect_);
        SetWindowPos(window, nullptr, 0, 0, savedRect_.right - savedRect_.left, 1,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        rolledUp_ = true;
    }
}

void DlgTableType::OnSize(int width, int height, int sizeType) {
    BaseWnd::OnSize(width, height, sizeType);
    Layout(width, height);
}

void DlgTableType::OnPaint(HDC paintDc, const RECT& paintRect) {
    FillRect(paintDc, &paintRect, backBrush.Get());
}

void DlgTableType::Layout(int width, int height) {
    if (!window) return;
    const int w = std::max(width, kMinLayoutWidth);
    const int bottom = height;
    clientRect_ = {0, 0, w, bottom};
    const int y = bottom - kStripHeight + 3;
    if (grid.Window())
        SetWindowPos(grid.Window(), nullptr, 0, 0, w, std::max(bottom - kStripHeight, 1),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (tabSelector)
        SetWindowPos(tabSelector, nullptr, 10, y, 110, 240, SWP_NOZORDER | SWP_NOACTIVATE);
    if (channelSelector)
        SetWindowPos(channelSelector, nullptr, 130, y, 110, 240, SWP_NOZORDER | SWP_NOACTIVATE);
    if (pageBox.Window())
        SetWindowPos(pageBox.Window(), nullptr, 250, y, 40, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    if (pageCountLabel.Window())
        SetWindowPos(pageCountLabel.Window(), nullptr, 292, y, 40, 20,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (rowsBox.Window())
        SetWindowPos(rowsBox.Window(), nullptr, 334, y, 50, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    if (exportButton)
        SetWindowPos(exportButton, nullptr, w - 70, y, 50, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    // The strip and the right margin in the background colour.
    RECT strip{0, bottom - kStripHeight, std::max(width, w), bottom};
    InvalidateRect(window, &strip, TRUE);
    RECT right{std::max(width - 50, 0), 0, width, bottom};
    InvalidateRect(window, &right, TRUE);
}

}  // namespace rq
