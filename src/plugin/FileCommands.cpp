// The load and save commands of the two channels, the common file dialogs behind the
// FileDialogs seam, and the hook of the open dialog's extension (raw-file options).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ir/FileIo.h"
#include "ir/RawFormats.h"
#include "plugin/PlugIn.h"
#include "ui/Controls.h"
#include "ui/Module.h"

#include <commdlg.h>

namespace rq {

namespace {

constexpr int kDefaultRawRate = 44100;
constexpr int kMaxRateText = 60;  // longer texts in the rate box are not read

bool IsRawType(int type) { return type >= kFileInt8 && type <= kFileFloat64; }

OpenDialogOptions* OptionsOf(HWND hook) {
    return reinterpret_cast<OpenDialogOptions*>(GetWindowLongPtrA(hook, GWLP_USERDATA));
}

int SelectedCount(HWND hook) { return ComboBox(GetDlgItem(hook, kIdChannelList)).SelectedData(0); }

// Shows the raw-file controls for types 2 .. 6 and hides them for the others.
void ShowRawControls(HWND hook, int type) {
    const bool raw = IsRawType(type);
    for (int id : {kIdChannelCaption, kIdChannelList, kIdRateCaption, kIdRateEdit, kIdOpenAll}) {
        HWND h = GetDlgItem(hook, id);
        ShowWindow(h, raw ? SW_SHOW : SW_HIDE);
        EnableWindow(h, raw ? TRUE : FALSE);
    }
    // "Open all channel" only means something for two channels.
    if (raw) EnableWindow(GetDlgItem(hook, kIdOpenAll), SelectedCount(hook) == 2 ? TRUE : FALSE);
}

void ClearFileName(HWND hook) {
    HWND dialog = GetParent(hook);
    // The explorer dialog's file-name field is a combo box (cmb13) or, in older layouts,
    // an edit (edt1).
    SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x047C, reinterpret_cast<LPARAM>(L""));
    SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x0480, reinterpret_cast<LPARAM>(L""));
}

// OK pressed: the dialog's choices into the local options. False: refuse (stay open).
bool TakeOptions(HWND hook) {
    if (GetFocus() == GetDlgItem(hook, kIdRateEdit)) return false;  // Enter in the rate box
    OpenDialogOptions* o = OptionsOf(hook);
    if (!o) return true;
    o->channelCount = 1;
    o->sampleRate = kDefaultRawRate;
    o->openAll = 0;
    if (int count = SelectedCount(hook); count > 0) o->channelCount = count;
    char text[kMaxRateText + 8] = {};
    HWND rate = GetDlgItem(hook, kIdRateEdit);
    if (GetWindowTextLengthA(rate) < kMaxRateText) {
        GetWindowTextA(rate, text, sizeof text);
        o->sampleRate = std::atoi(text);
    }
    if (o->sampleRate <= 0) o->sampleRate = kDefaultRawRate;
    o->openAll = IsDlgButtonChecked(hook, kIdOpenAll) == BST_CHECKED ? 1 : 0;
    return true;
}

}  // namespace

UINT_PTR CALLBACK OpenDialogHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
            auto* o = ofn ? reinterpret_cast<OpenDialogOptions*>(ofn->lCustData) : nullptr;
            SetWindowLongPtrA(hook, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(o));
            const ComboBox list(GetDlgItem(hook, kIdChannelList));
            list.Add("1", 1);
            list.Add("2", 2);
            const int count = o ? o->channelCount : 1;
            list.Select(count == 2 ? 1 : 0);
            char rate[32];
            std::snprintf(rate, sizeof rate, "%d", o ? o->sampleRate : kDefaultRawRate);
            SetDlgItemTextA(hook, kIdRateEdit, rate);
            CheckDlgButton(hook, kIdOpenAll, o && o->openAll ? BST_CHECKED : BST_UNCHECKED);
            if (ofn && IsRawType(static_cast<int>(ofn->nFilterIndex)))
                ShowRawControls(hook, static_cast<int>(ofn->nFilterIndex));
            // FALSE: the focus stays in the dialog's file-name field. TRUE would let the dialog
            // manager move it to our first tab stop, the channel list, whenever a raw type
            // opens the dialog, and a typed file name would land in that list.
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kIdChannelList && HIWORD(wParam) == CBN_SELCHANGE)
                EnableWindow(GetDlgItem(hook, kIdOpenAll), SelectedCount(hook) == 2 ? TRUE : FALSE);
            return 0;
        case WM_NOTIFY: {
            auto* n = reinterpret_cast<const OFNOTIFYW*>(lParam);
            if (!n) return 0;
            if (n->hdr.code == CDN_TYPECHANGE) {
                ShowRawControls(hook, n->lpOFN ? static_cast<int>(n->lpOFN->nFilterIndex) : 0);
                ClearFileName(hook);
                return 0;
            }
            if (n->hdr.code == CDN_FILEOK) {
                const bool accept = TakeOptions(hook);
                SetWindowLongPtrA(hook, DWLP_MSGRESULT, accept ? 0 : 1);
                return accept ? 0 : 1;
            }
            return 0;
        }
        default: return 0;
    }
}

namespace {

// A double-zero terminated filter list of `bytes` bytes, as UTF-16.
std::wstring WideFilter(const char* filter, std::size_t bytes) {
    std::wstring w(bytes, L'\0');
    for (std::size_t i = 0; i < bytes; ++i) w[i] = static_cast<unsigned char>(filter[i]);
    return w;
}

// Both dialogs: explorer style with our template, the working directory left alone, no
// read-only box. `run` is GetOpenFileNameW or GetSaveFileNameW: the wide dialogs return
// any file name, which the program then carries as UTF-8.
bool RunFileDialog(const FileDialogRequest& request, const std::wstring& filter, int templateId,
                   DWORD flags, LPOFNHOOKPROC hook, BOOL(WINAPI* run)(LPOPENFILENAMEW),
                   FileChoice& choice) {
    wchar_t file[kMaxDialogPath + 1] = {};
    const std::wstring title = WideFromUtf8(request.title ? request.title : "");
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = request.owner;
    ofn.hInstance = ModuleInstance();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(request.filterIndex);
    ofn.lpstrFile = file;
    ofn.nMaxFile = kMaxDialogPath + 1;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | flags;
    ofn.lpTemplateName = MAKEINTRESOURCEW(templateId);
    ofn.lpfnHook = hook;
    ofn.lCustData = reinterpret_cast<LPARAM>(request.options);
    if (!run(&ofn)) return false;
    choice.path = Utf8FromWide(file);
    choice.type = static_cast<int>(ofn.nFilterIndex);
    return true;
}

}  // namespace

bool Win32FileDialogs::Open(const FileDialogRequest& request, FileChoice& choice) {
    return RunFileDialog(request, WideFilter(kOpenFilter, sizeof kOpenFilter), kOpenTemplate,
                         OFN_ENABLEHOOK, OpenDialogHook, GetOpenFileNameW, choice);
}

bool Win32FileDialogs::Save(const FileDialogRequest& request, FileChoice& choice) {
    // No overwrite prompt: saving onto an existing file replaces it.
    return RunFileDialog(request, WideFilter(kSaveFilter, sizeof kSaveFilter), kSaveTemplate, 0,
                         nullptr, GetSaveFileNameW, choice);
}

}  // namespace rq

int PlugIn::LoadFile(int c) {
    if (c < 0 || c > 1) return 0;
    // The dialog works on a copy; only a successful load writes it back.
    rq::OpenDialogOptions local{Rate(), openOptions.rawChannelCount, openOptions.rawOpenAll,
                                openOptions.filterIndex};
    rq::ChannelData& ch = store[c];
    if (ch.sampleCount > 0 &&
        (ch.fileType == rq::kFileCarAmbient || ch.fileType == rq::kFileSession)) {
        // A channel from an ambient or session file first offers that file's entries again.
        char path[rq::kPathBytes];
        std::memcpy(path, ch.filePath, sizeof path);
        path[sizeof path - 1] = 0;
        const int r = LoadChannel(c, path, ch.fileType, true, local.sampleRate, local.channelCount,
                                  local.openAll, local.filterIndex);
        if (r != -2) return 1;
    }

    BracketModal(true);
    rq::FileDialogRequest request;
    request.owner = mainWnd;
    request.title = "Load File";
    request.filterIndex = local.filterIndex;
    request.options = &local;
    int result = 0;
    rq::FileChoice choice;
    while (fileDialogs->Open(request, choice)) {
        if (filterApplied[c])
            messages->Show("The filter dialog is active. The file will be modified", "Warning",
                           rq::MsgButtons::Ok, true);
        const int r = LoadChannel(c, choice.path.c_str(), choice.type, true, local.sampleRate,
                                  local.channelCount, local.openAll, local.filterIndex);
        if (r == 0) {
            openOptions.rawSampleRate = local.sampleRate;
            openOptions.rawChannelCount = local.channelCount;
            openOptions.rawOpenAll = local.openAll;
            openOptions.filterIndex = choice.type;
            result = 1;
            break;
        }
        if (r != -2) break;  // -2: the entry dialog was cancelled, choose another file
        choice = {};
    }
    BracketModal(false);
    return result;
}

int PlugIn::SaveChannel(int c) {
    if (c < 0 || c > 1) return 0;
    // A channel without samples has nothing to write: say so before any dialog, and leave
    // every file as it is.
    if (store[c].Empty()) {
        messages->Show(kNoDataToSave, "Warning", rq::MsgButtons::Ok);
        return 0;
    }
    if (filterApplied[c] &&
        messages->Show("The file has been changed.\nContinue to saved?", "Warning",
                       rq::MsgButtons::OkCancel, true) == rq::kAnswerCancel)
        return -1;

    BracketModal(true);
    rq::FileDialogRequest request;
    request.owner = mainWnd;
    request.title = "Save As";
    // Types 7 and 8 cannot be saved: the dialog starts on its first entry.
    request.filterIndex =
        openOptions.filterIndex >= 1 && openOptions.filterIndex <= rq::kSaveTypeCount
            ? openOptions.filterIndex
            : 1;
    int result = 0;
    rq::FileChoice choice;
    if (fileDialogs->Save(request, choice) && !choice.path.empty()) {
        const int chosen = choice.type >= 1 && choice.type <= rq::kSaveTypeCount ? choice.type : 1;
        // A typed extension the program saves wins over the list's type (out.f64 is written as
        // 64-bit floats); any other name gets the type's extension.
        const rq::SaveTarget target = rq::SaveTargetFor(choice.path, chosen);
        const std::string& path = target.path;
        std::string error;
        result = WriteChannel(c, path.c_str(), target.type, &error);
        if (!result) {
            // The old file, if there was one, is untouched: say so with the system's reason.
            std::string text = "The file could not be saved:\n" + path;
            if (!error.empty()) text += "\n" + error;
            messages->Show(text.c_str(), "Warning", rq::MsgButtons::Ok, true);
        }
    }
    BracketModal(false);
    return result;
}
