// The graph's commands on the plug-in side: saved ranges and zoom steps of the toolbar, the
// wheel, the band and the pan, the way home, and "S", which saves the graph's picture as a
// bitmap file.
#include <string>

#include "graph2d/GraphBitmap.h"
#include "plugin/PlugIn.h"

#include <commdlg.h>

// ---- the graph's actions ------------------------------------------------------------------

void PlugInGraphActions::SaveViewRange(double x0, double x1, double y0, double y1) {
    if (p_.graph) p_.SaveViewRange(p_.graph->Model(), x0, x1, y0, y1);
}
void PlugInGraphActions::ZoomXIn(bool redraw, double x) {
    if (p_.graph) p_.ZoomXIn(p_.graph->Model(), redraw, x);
}
void PlugInGraphActions::ZoomXOut(bool redraw, double x) {
    if (p_.graph) p_.ZoomXOut(p_.graph->Model(), redraw, x);
}
void PlugInGraphActions::ZoomYIn(double y) {
    if (p_.graph) p_.ZoomYIn(p_.graph->Model(), y);
}
void PlugInGraphActions::ZoomYOut(double y) {
    if (p_.graph) p_.ZoomYOut(p_.graph->Model(), y);
}
void PlugInGraphActions::ZoomHome() {
    if (p_.graph) p_.ZoomHome(p_.graph->Model());
}
void PlugInGraphActions::Redraw() {
    if (!p_.graph) return;
    ++p_.graphRedraws;
    p_.graph->Redraw();
}
void PlugInGraphActions::SaveBitmap() { p_.SaveGraphBitmap(); }

// ---- bitmap export --------------------------------------------------------------------------

namespace {

std::string Utf8(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    s.resize(static_cast<std::size_t>(n - 1));
    return s;
}

}  // namespace

// The save dialog of the picture: explorer style, the working directory left alone, the name
// as the wide-character dialog gives it, handed on in UTF-8 like every path of the program.
bool rq::Win32FileDialogs::SaveBitmap(const FileDialogRequest& request, FileChoice& choice) {
    wchar_t file[kMaxDialogPath + 1] = {};
    wchar_t title[64] = {};
    MultiByteToWideChar(CP_UTF8, 0, request.title, -1, title, 63);
    static const wchar_t kFilter[] = L"Bitmap (*.bmp)\0*.bmp\0";
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = request.owner;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kMaxDialogPath + 1;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&ofn)) return false;
    choice.path = Utf8(file);
    choice.type = 1;
    return true;
}

namespace {

// Whether the name's last component has an extension ("a.b\c" has none).
bool HasExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    const std::size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::wstring Wide(const std::string& s) {
    for (UINT cp : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int n =
            MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
        if (n <= 0) continue;
        std::wstring w(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), w.data(), n);
        return w;
    }
    return std::wstring();
}

// An existing file that cannot be opened for our use alone: another program has it open.
bool HeldOpenElsewhere(const std::string& path) {
    const std::wstring w = Wide(path);
    if (w.empty() || GetFileAttributesW(w.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(h);
    return false;
}

}  // namespace

int PlugIn::AskBitmapName(std::string& path) {
    BracketModal(true);
    rq::FileDialogRequest request;
    request.owner = mainWnd;
    request.title = "Save File";
    rq::FileChoice choice;
    int result = 0;
    if (fileDialogs->SaveBitmap(request, choice) && !choice.path.empty()) {
        if (HeldOpenElsewhere(choice.path)) {
            messages->Show("No Write: File Used in other application", "Warning",
                           rq::MsgButtons::Ok);
        } else {
            path = choice.path;
            if (!HasExtension(path)) path += ".bmp";
            result = 1;
        }
    }
    BracketModal(false);
    return result;
}

int PlugIn::SaveGraphBitmap() {
    if (!graph || !graph->BackBufferDC()) return 0;
    std::string path;
    if (!AskBitmapName(path)) return 0;
    // The graph's rectangle in the main window, less the window's 2-pixel border: the client
    // area, which is what the back buffer holds.
    const RECT capture{graphRect.left, graphRect.top, graphRect.right - 2, graphRect.bottom - 2};
    const RECT inBuffer{0, 0, capture.right - capture.left, capture.bottom - capture.top};
    return rq::SaveBitmapFile(graph->BackBufferDC(), inBuffer, path, *messages) ? 1 : 0;
}
