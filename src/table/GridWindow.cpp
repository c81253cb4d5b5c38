#include "table/GridWindow.h"

#include <windowsx.h>

#include <cstring>

#include "ir/FileIo.h"
#include "ui/Module.h"

namespace rq {

WindowClass& GridWindow::Class() {
    static WindowClass c({kGridWindowClassName,
                          &AttachedWindowProc<GridWindow, &GridWindow::Handle>,
                          CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW});
    return c;
}

GridWindow::~GridWindow() { Destroy(); }

int GridWindow::LiveCount() { return Class().Uses(); }

bool GridWindow::Create(HWND parent, int left, int top, int right, int bottom) {
    if (window_) return false;
    if (!classUse_.Acquire(Class())) return false;
    highlight_.Reset(CreateSolidBrush(RGB(150, 180, 255)));
    white_.Reset(CreateSolidBrush(RGB(255, 255, 255)));
    header_.Reset(CreateSolidBrush(RGB(0, 255, 0)));
    pen_.Reset(CreatePen(PS_SOLID, 0, RGB(0, 0, 0)));
    font_.Reset(CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, "Palatino"));
    arrow_ = LoadCursor(nullptr, IDC_ARROW);
    sizing_ = LoadCursor(nullptr, IDC_SIZEWE);
    parent_ = parent;
    window_ = CreateWindowExA(0, kGridWindowClassName, "",
                              WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, left, top, right - left,
                              bottom - top, parent, nullptr, ModuleInstance(), this);
    if (!window_) {
        Destroy();
        return false;
    }
    SetRowCount(129, false);
    SetColumnCount(2, false);
    ShowWindow(window_, SW_SHOW);
    Redraw(true);
    return true;
}

void GridWindow::Destroy() {
    if (window_) {
        HWND w = window_;
        window_ = nullptr;
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);  // the procedure ignores it from now on
        DestroyWindow(w);
    }
    picture_.Reset();
    highlight_.Reset();
    white_.Reset();
    header_.Reset();
    pen_.Reset();
    font_.Reset();
    model_ = GridModel();
    classUse_.Release();
}

// ---- content ------------------------------------------------------------------------------

int GridWindow::SetRowCount(int n, bool redraw) {
    if (n == model_.RowCount()) return n;
    model_.SetRowCount(n);
    UpdateScrollBar();
    if (redraw) Redraw(true);
    return model_.RowCount();
}

int GridWindow::SetColumnCount(int n, bool redraw) {
    if (n == model_.ColumnCount()) return n;
    model_.SetColumnCount(n);
    UpdateScrollBar();
    if (redraw) Redraw(true);
    return model_.ColumnCount();
}

void GridWindow::SetColumnWidth(int column, int width) {
    model_.SetColumnWidth(column, width);
    UpdateScrollBar();
    Redraw(true);
}

void GridWindow::Refresh() {
    UpdateScrollBar();
    Redraw(true);
}

void GridWindow::UpdateScrollBar() {
    if (!window_) return;
    RECT rc{};
    GetClientRect(window_, &rc);
    const int total = model_.TotalHeight();
    const bool hasBar = (GetWindowLongA(window_, GWL_STYLE) & WS_VSCROLL) != 0;
    if (rc.bottom >= total) {
        if (hasBar) {
            // The bar goes; the window keeps its outer size.
            ShowScrollBar(window_, SB_VERT, FALSE);
            SetWindowPos(window_, nullptr, 0, 0, rc.right + GetSystemMetrics(SM_CXVSCROLL),
                         rc.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        model_.SetClientHeight(rc.bottom);
        return;
    }
    if (!hasBar) {
        ShowScrollBar(window_, SB_VERT, TRUE);
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        GetClientRect(window_, &rc);
    }
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = total;
    si.nPage = static_cast<UINT>(rc.bottom);
    SetScrollInfo(window_, SB_VERT, &si, TRUE);
    model_.SetClientHeight(rc.bottom);
    model_.SetScrollPos(GetScrollPos(window_, SB_VERT));
}

// ---- drawing ------------------------------------------------------------------------------

void GridWindow::MakePicture() {
    RECT rc{};
    GetClientRect(window_, &rc);
    picture_.CreateSized(WindowDc(window_).Get(), rc.right, rc.bottom);
}

void GridWindow::Redraw(bool update) {
    if (!window_ || !picture_) return;
    HDC dc = picture_.Get();
    RECT rc{};
    GetClientRect(window_, &rc);
    const int w = rc.right, h = rc.bottom;
    FillRect(dc, &rc, white_.Get());
    SelectIn pen(dc, pen_.Get());
    SelectIn font(dc, font_.Get());
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, w - 1, 0);
    LineTo(dc, w - 1, h - 1);
    LineTo(dc, 0, h - 1);
    LineTo(dc, 0, 0);

    const int hh = model_.HeaderHeight();
    int y = hh - model_.VerticalOffset();
    const int x0 = -model_.HorizontalOffset();
    bool drewAny = false;
    const GridRow* headerRow = nullptr;
    int headerLine = -1;
    int line = -1;  // the row's position in the list, as the selection counts it
    for (const GridRow& row : model_.Rows()) {
        ++line;
        if (row.index == GridModel::kHeaderIndex) {
            headerRow = &row;
            headerLine = line;
            continue;
        }
        const int top = y, bottom = y + row.height;
        y = bottom;
        if (bottom < 0 || top > h) {
            if (drewAny) break;  // everything further is below the view
            continue;
        }
        drewAny = true;
        int x = x0;
        for (const GridCell& cell : row.cells) {
            RECT r{x, top, x + cell.width + 1, bottom + 1};
            if (row.highlighted || model_.IsSelected(line, cell.column))
                FillRect(dc, &r, highlight_.Get());
            MoveToEx(dc, r.left, r.top, nullptr);
            LineTo(dc, r.right - 1, r.top);
            LineTo(dc, r.right - 1, r.bottom - 1);
            LineTo(dc, r.left, r.bottom - 1);
            LineTo(dc, r.left, r.top);
            if (!cell.text.empty()) {
                RECT t = r;
                t.left += 2;
                UINT align = DT_LEFT;
                if (cell.alignment == 1) align = DT_CENTER;
                if (cell.alignment == 2) align = DT_RIGHT;
                SetTextColor(dc,
                             cell.colour == -1 ? textColour_ : static_cast<COLORREF>(cell.colour));
                DrawTextA(dc, cell.text.c_str(), static_cast<int>(cell.text.size()), &t,
                          align | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_WORD_ELLIPSIS |
                              DT_NOPREFIX);
            }
            x += cell.width;
        }
    }

    // The header last, over whatever scrolled under it.
    if (headerRow) {
        LOGFONTA lf{};
        GetObjectA(font_.Get(), sizeof lf, &lf);
        lf.lfWeight = 800;
        FontOwner bold(CreateFontIndirectA(&lf));
        SelectIn boldIn(dc, bold.Get());
        SetTextColor(dc, RGB(100, 100, 100));
        int x = x0;
        bool first = true;
        for (const GridCell& cell : headerRow->cells) {
            RECT r{x + (first ? 0 : 1), 0, x + cell.width + 1, hh + 1};
            FillRect(dc, &r, header_.Get());
            DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
            if (model_.IsSelected(headerLine, cell.column)) {
                RECT face{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
                FillRect(dc, &face, highlight_.Get());
            }
            RECT t{r.left + 3, r.top, r.right - 3, r.bottom};
            DrawTextA(dc, cell.text.c_str(), static_cast<int>(cell.text.size()), &t,
                      DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS | DT_NOPREFIX);
            x += cell.width;
            first = false;
        }
    }
    if (update) {
        InvalidateRect(window_, nullptr, FALSE);
        UpdateWindow(window_);
    }
}

// ---- mouse and scrolling ------------------------------------------------------------------

void GridWindow::SetCursorShape(HCURSOR c) {
    if (GetCursor() != c) SetCursor(c);
}

void GridWindow::OnLButtonDown(int x, int y, WPARAM keys) {
    SetFocus(window_);
    int column = -1;
    const GridModel::Press press = model_.ButtonDown(x, y, column);
    if (press == GridModel::Press::Body || press == GridModel::Press::HeaderCell) {
        // A cell: it is selected (from the anchor with Shift), and a drag extends it.
        model_.SelectPress(x, y, (keys & MK_SHIFT) != 0);
        SetCapture(window_);
        Redraw(true);
    }
    switch (press) {
        case GridModel::Press::Body: OnBodyClick(x, y); break;
        case GridModel::Press::DragStart:
            SetCapture(window_);
            SetCursorShape(sizing_);
            break;
        case GridModel::Press::HeaderCell: OnHeaderClick(x, y, column); break;
        default: break;
    }
}

void GridWindow::OnLButtonUp(int, int) {
    if (GetCapture() == window_) ReleaseCapture();
    model_.ButtonUp();
    model_.SelectRelease();
}

void GridWindow::OnMouseMove(int x, int y, WPARAM keys) {
    if (model_.Dragging()) {
        const int column = model_.DraggedColumn();
        // The model keeps the drag's anchor; hand the step to the virtual handler.
        OnColumnResize(column, model_.ColumnWidth(column), 0, x, y);
        return;
    }
    if (model_.Selecting() && (keys & MK_LBUTTON)) {
        if (model_.SelectMove(x, y)) Redraw(true);
        return;
    }
    SetCursorShape(model_.SizingCursorAt(x, y) ? sizing_ : arrow_);
}

void GridWindow::OnRButtonDown(int x, int y) {
    SetFocus(window_);
    // A right click outside the selection selects its cell: the menu acts on what it shows.
    const GridModel::CellPos at = model_.CellAt(x, y);
    if (at.line >= 0 && !model_.IsSelected(at.line, at.column)) {
        model_.Select(at, at);
        Redraw(true);
    }
}

void GridWindow::OnChar(WPARAM ch) {
    // Ctrl+A and Ctrl+C arrive as the control characters 1 and 3.
    if (ch == 1) {
        model_.SelectAll();
        Redraw(true);
    } else if (ch == 3) {
        CopySelection();
    }
}

HMENU GridWindow::MakeContextMenu() const {
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    AppendMenuA(menu, MF_STRING | (model_.HasSelection() ? 0 : MF_GRAYED), kGridCopyCommand,
                "Copy");
    AppendMenuA(menu, MF_STRING, kGridSelectAllCommand, "Select All");
    return menu;
}

void GridWindow::OnContextMenu(int screenX, int screenY) {
    if (screenX == -1 && screenY == -1) {
        // From the keyboard: near the grid's top left corner.
        POINT p{10, 10};
        ClientToScreen(window_, &p);
        screenX = p.x, screenY = p.y;
    }
    HMENU menu = MakeContextMenu();
    if (!menu) return;
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenX, screenY, 0, window_, nullptr);
    DestroyMenu(menu);
}

void GridWindow::OnCommand(int id) {
    if (id == kGridCopyCommand) {
        CopySelection();
    } else if (id == kGridSelectAllCommand) {
        model_.SelectAll();
        Redraw(true);
    }
}

bool GridWindow::CopySelection() {
    const std::string text = model_.SelectionText();
    if (text.empty() || !window_) return false;
    return (copyTarget ? *copyTarget : clipboard_).Put(window_, text);
}

bool ClipboardTarget::Put(HWND owner, const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    void* p = GlobalLock(memory);
    if (!p) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(p, wide.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // Once the clipboard takes the memory it is the clipboard's.
    const bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!put) GlobalFree(memory);
    return put;
}

void GridWindow::OnColumnResize(int, int, int, int x, int y) {
    if (model_.DragMove(x, y)) Refresh();
}

void GridWindow::OnMouseWheel(int delta) {
    if (!scrolling_) return;
    const int pos = model_.Wheel(delta);
    if (model_.VerticalBar()) SetScrollPos(window_, SB_VERT, pos, TRUE);
    Redraw(true);
}

void GridWindow::OnVScroll(int code, int trackPos) {
    if (!scrolling_) return;
    int pos = model_.ScrollPos();
    switch (code) {
        case SB_LINEUP: pos -= GridModel::kLineStep; break;
        case SB_LINEDOWN: pos += GridModel::kLineStep; break;
        case SB_PAGEUP: pos -= GridModel::kPageStep; break;
        case SB_PAGEDOWN: pos += GridModel::kPageStep; break;
        case SB_THUMBTRACK: pos = trackPos; break;
        default: return;
    }
    SetScrollPos(window_, SB_VERT, pos, TRUE);
    model_.SetScrollPos(GetScrollPos(window_, SB_VERT));
    Redraw(true);
}

// ---- window procedure ---------------------------------------------------------------------

LRESULT GridWindow::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            window_ = hwnd;
            MakePicture();
            Redraw(false);
            return 0;
        case WM_NCDESTROY:
            window_ = nullptr;
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        case WM_SIZE:
            MakePicture();
            UpdateScrollBar();
            Redraw(true);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window_, &ps);
            if (picture_)
                BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                       ps.rcPaint.bottom - ps.rcPaint.top, picture_.Get(), ps.rcPaint.left,
                       ps.rcPaint.top, SRCCOPY);
            EndPaint(window_, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN:
            OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam);
            return 0;
        case WM_RBUTTONDOWN: OnRButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_CONTEXTMENU: OnContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_CHAR: OnChar(wParam); return 0;
        case WM_COMMAND:
            if (lParam == 0) OnCommand(LOWORD(wParam));  // a menu's command
            return 0;
        case WM_LBUTTONUP: OnLButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam);
            return 0;
        case WM_MOUSEWHEEL: OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
        case WM_VSCROLL: {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(window_, SB_VERT, &si);
            OnVScroll(LOWORD(wParam), si.nTrackPos);
            return 0;
        }
        case WM_CAPTURECHANGED:
            model_.ButtonUp();
            model_.SelectRelease();
            return 0;
        case WM_NCLBUTTONDOWN: SetFocus(window_); break;
        default: break;
    }
    return DefWindowProcA(window_, msg, wParam, lParam);
}

}  // namespace rq
