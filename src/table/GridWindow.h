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
// The handlers are virtual so that a derived grid can react to clicks; the defaults of the
// clicks do nothing. UI thread only.
#pragma once

#include <windows.h>

#include "table/GridModel.h"
#include "ui/GdiOwners.h"
#include "ui/WindowClass.h"

namespace rq {

inline constexpr const char* kGridWindowClassName = "QV_GRIDWIN_KXIR";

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

    HWND Window() const { return window_; }
    HDC PictureDc() const { return picture_.Get(); }
    // Grids alive in this module.
    static int LiveCount();

    // ---- handlers
    virtual void OnLButtonDown(int x, int y);
    virtual void OnLButtonUp(int x, int y);
    virtual void OnMouseMove(int x, int y, WPARAM keys);
    virtual void OnMouseWheel(int delta);
    virtual void OnBodyClick(int /*x*/, int /*y*/) {}
    virtual void OnHeaderClick(int /*x*/, int /*y*/, int /*column*/) {}
    virtual void OnColumnResize(int column, int width, int dx, int x, int y);
    virtual void OnVScroll(int code, int trackPos);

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
    GridModel model_;
};

}  // namespace rq
