// GridWindow: the table's grid control, a child window of class "QV_GRIDWIN_KXIR" that draws
// a GridModel (table/GridModel.h): a fixed header row over rows of text cells, a vertical
// scroll bar, wheel scrolling and column widths dragged at the header's cell edges.
//
// The whole picture lives in a memory bitmap of the client size; WM_PAINT only copies it.
// The model holds the content and the geometry; this window turns messages into model calls
// and keeps the Win32 scroll bar in step with the model (added when the rows are taller than
// the client area, removed when they fit, the outer size kept). One class registration
// serves every grid: the first grid registers it, the last one destroyed unregisters it.
//
// Cells are selected as in a spreadsheet: a click, a drag, a shift-click from the anchor,
// Ctrl+A for all; Ctrl+C and the context menu's "Copy" put the selection on the clipboard as
// tab-separated text (the model's SelectionText), through the CopyTarget seam.
//
// The handlers are virtual so that a derived grid can react to clicks; the defaults of the
// clicks do nothing. UI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "table/GridModel.h"
#include "ui/GdiOwners.h"
#include "ui/WindowClass.h"

namespace rq {

inline constexpr const char* kGridWindowClassName = "QV_GRIDWIN_KXIR";

// Where a copy of the selection goes.
class CopyTarget {
public:
    virtual ~CopyTarget() = default;
    // `text` in UTF-8; false when it could not be put there.
    virtual bool Put(HWND owner, const std::string& text) = 0;
};
// The system clipboard, as Unicode text.
class ClipboardTarget final : public CopyTarget {
public:
    bool Put(HWND owner, const std::string& text) override;
};

// The context menu's commands (WM_COMMAND to the grid).
inline constexpr int kGridCopyCommand = 0x101;
inline constexpr int kGridSelectAllCommand = 0x102;

class GridWindow {
public:
    GridWindow() = default;
    GridWindow(const GridWindow&) = delete;
    GridWindow& operator=(const GridWindow&) = delete;
    virtual ~GridWindow();

    // Creates the child window (hidden until its rows are set, then shown) with 129 rows and
    // 2 columns. False, and no window, when the class cannot be registered or the window not
    // made.
    bool Create(HWND parent, int left, int top, int right, int bottom);
    // Frees the GDI objects and the window; unregisters the class after the last grid.
    void Destroy();

    // ---- content (the model's operations, then the window follows)
    void MakeHeaderRow() { model_.MakeHeaderRow(); }
    int SetCellText(int column, int row, const char* text) {
        return model_.SetCellText(column, row, text);
    }
    virtual int SetColumnCount(int n, bool redraw);
    virtual int SetRowCount(int n, bool redraw);
    void SetColumnWidth(int column, int width);
    // After the model was changed directly: the scroll bar follows and the picture is redrawn.
    void Refresh();
    GridModel& Model() { return model_; }
    const GridModel& Model() const { return model_; }

    // Paints the memory picture; with update, also the window.
    virtual void Redraw(bool update);

    // Puts the selection on the copy target; false when nothing is selected or it failed.
    bool CopySelection();
    // The context menu at a screen point: "Copy" (grayed without a selection) and
    // "Select All"; it sends the chosen command to the grid. The menu is the caller's to free.
    HMENU MakeContextMenu() const;
    CopyTarget* copyTarget = nullptr;  // null: the system clipboard; tests put a recorder here

    HWND Window() const { return window_; }
    HDC PictureDc() const { return picture_.Get(); }
    // Grids alive in this module.
    static int LiveCount();

    // ---- handlers
    virtual void OnLButtonDown(int x, int y, WPARAM keys = 0);
    virtual void OnLButtonUp(int x, int y);
    virtual void OnMouseMove(int x, int y, WPARAM keys);
    virtual void OnMouseWheel(int delta);
    virtual void OnBodyClick(int /*x*/, int /*y*/) {}
    virtual void OnHeaderClick(int /*x*/, int /*y*/, int /*column*/) {}
    virtual void OnColumnResize(int column, int width, int dx, int x, int y);
    virtual void OnVScroll(int code, int trackPos);
    virtual void OnRButtonDown(int x, int y);
    virtual void OnChar(WPARAM ch);
    virtual void OnContextMenu(int screenX, int screenY);
    virtual void OnCommand(int id);

private:
    static WindowClass& Class();
    LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void UpdateScrollBar();
    void MakePicture();
    void SetCursorShape(HCURSOR c);

    HWND window_ = nullptr;  // owned
    HWND parent_ = nullptr;  // not owned
    MemoryDc picture_;       // the client-size picture
    BrushOwner highlight_;   // RGB(150, 180, 255)
    BrushOwner white_;       // background
    BrushOwner header_;      // RGB(0, 255, 0)
    PenOwner pen_;           // solid black, width 0
    FontOwner font_;         // "Palatino" 14
    COLORREF textColour_ = RGB(0, 0, 0);
    HCURSOR arrow_ = nullptr, sizing_ = nullptr;
    bool scrolling_ = true;  // scroll messages and the wheel move the rows
    ClassUse classUse_;      // held from Create to Destroy: one unit of the class's live count
    ClipboardTarget clipboard_;
    GridModel model_;
};

}  // namespace rq
