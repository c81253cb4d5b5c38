// DlgTableType: the table window. A top-level window (caption "Table Window", hidden until
// the main window's "Tabular" button shows it) with the grid above a strip of controls: the
// tab selector "SelTab", the channel selector "SelChannel", the page box with its "/%d"
// label, the rows-per-page box and the "Export" button.
//
// The window keeps its choices in a TableState (table/TableModel.h) and fills the grid from
// what its host hands it (TableHost): the channels, the results engine, the units of the
// views. It asks the engine for missing results through the fill; it never runs a kernel of
// its own. The export runs the save dialog through the ExportDialog seam, writes the file
// through the atomic writer and tells the user through the Messages seam when it failed.
//
// UI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "analysis/Progress.h"
#include "engine/Messages.h"
#include "table/EditBox.h"
#include "table/GridWindow.h"
#include "table/TableModel.h"
#include "ui/BaseWnd.h"
#include "ui/TextLineWnd.h"

namespace rq {

// What the table window needs of the plug-in.
class TableHost {
public:
    virtual ~TableHost() = default;
    // The data as they are now (made anew for every fill and export).
    virtual TableContext TableData() = 0;
    virtual Messages& TableMessages() = 0;
    virtual Progress& TableProgress() = 0;
    // Around the modal save dialog: 0 before, 1 after (the host's modal state).
    virtual void TableModalState(int state) = 0;
};

// The export's save dialog.
struct ExportChoice {
    std::string path;     // as typed or picked, before the extension rule
    int filterIndex = 1;  // 1 text, 2 Scilab, 3 Matlab
};
class ExportDialog {
public:
    virtual ~ExportDialog() = default;
    // Shows the dialog with `filterIndex` preselected; false when cancelled.
    virtual bool Ask(HWND owner, int filterIndex, ExportChoice& choice) = 0;
};
// The common save dialog: title "Export Data", the three filters, OFN_NOCHANGEDIR.
class Win32ExportDialog final : public ExportDialog {
public:
    bool Ask(HWND owner, int filterIndex, ExportChoice& choice) override;
};

inline constexpr char kExportFilter[] =
    "Doc File (*.txt)\0*.txt\0"
    "Scilab Script (*.sci)\0*.sci\0"
    "Matlab Script (*.m)\0*.m\0";
inline constexpr const char* kNoRightChannelText =
    "This information is not available on a single impulse response.";

class DlgTableType : public BaseWnd {
public:
    static constexpr int kStripHeight = 26;  // the controls under the grid
    static constexpr int kMinLayoutWidth = 460;

    DlgTableType() = default;
    ~DlgTableType() override;

    // The hidden window and its children. `font` is the creator's (kept alive by it).
    bool Create(HFONT font, HWND parent, int x, int y, int right, int bottom, COLORREF background,
                int sampleRate, TableHost* host);
    void Destroy();

    void Show();
    void Hide();
    // Rebuilds the grid for the current tab, channel and page.
    void Fill();
    // Export command: 0 when the dialog was cancelled, 1 otherwise.
    int Export();
    void SetSampleRate(int rate) { state.sampleRate = rate; }

    bool Shown() const { return shown_; }
    bool RolledUp() const { return rolledUp_; }
    TableState state;
    ExportDialog* exportDialog = nullptr;  // never null after Create; tests replace it
    bool lastExportFailed = false;

    // ---- children (owned)
    HWND exportButton = nullptr;
    HWND tabSelector = nullptr;
    HWND channelSelector = nullptr;
    EditBox rowsBox;
    EditBox pageBox;
    TextLineWnd pageCountLabel;
    GridWindow grid;

    // ---- handlers
    void OnSize(int width, int height, int sizeType) override;
    void OnPaint(HDC paintDc, const RECT& paintRect) override;
    void OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam) override;
    void OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnUserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnClose() override;

private:
    void Layout(int width, int height);
    void ShowPageState();
    void SelectTabEntry(int id);
    int SelectedData(HWND list) const;

    TableHost* host_ = nullptr;  // the plug-in; not owned
    HFONT font_ = nullptr;       // the creator's
    bool shown_ = false;
    bool hidden_ = true;
    bool rolledUp_ = false;
    RECT savedRect_ = {};
    RECT clientRect_ = {};
    Win32ExportDialog win32Dialog_;
};

}  // namespace rq
