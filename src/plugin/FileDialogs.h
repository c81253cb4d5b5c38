// FileDialogs: the one way the plug-in shows the open and save dialogs.
//
// The product shows the common dialogs (GetOpenFileNameW / GetSaveFileNameW, explorer style,
// with the extension templates 122 and 124 and the open dialog's hook). Tests install a fake
// that answers with a chosen path and type, and may change the open dialog's options the way
// the hook would, so that no test blocks on a modal window. The hook procedure itself is
// public so that it can be driven on its own.
#pragma once

#include <windows.h>

#include <string>

namespace rq {

// Template ids and the control ids of the open dialog's extension.
inline constexpr int kOpenTemplate = 122;
inline constexpr int kSaveTemplate = 124;
inline constexpr int kIdChannelList = 1003;
inline constexpr int kIdRateEdit = 1004;
inline constexpr int kIdChannelCaption = 1005;
inline constexpr int kIdRateCaption = 1006;
inline constexpr int kIdOpenAll = 1007;

// The open dialog's filters: the FileType is the 1-based position. Double-zero terminated.
inline constexpr char kOpenFilter[] =
    "Wave Files 16bit (*.wav)\0*.wav\0"
    "Integer 8bit Files (*.i08)\0*.i08\0"
    "Integer 16bit Files (*.i16)\0*.i16\0"
    "Integer 32bit Files (*.i32)\0*.i32\0"
    "Float 32bit Files (*.f32)\0*.f32\0"
    "Float 64bit Files (*.f64;*.dat)\0*.f64;*.dat\0"
    "Car Ambient Files (*.qsa)\0*.qsa\0"
    "Identification Session (*.ses)\0*.ses\0";
inline constexpr char kSaveFilter[] =
    "Wave Files 16bit (*.wav)\0*.wav\0"
    "Integer 8bit Files (*.i08)\0*.i08\0"
    "Integer 16bit Files (*.i16)\0*.i16\0"
    "Integer 32bit Files (*.i32)\0*.i32\0"
    "Float 32bit Files (*.f32)\0*.f32\0"
    "Float 64bit Files (*.f64)\0*.f64\0";
inline constexpr int kSaveTypeCount = 6;
inline constexpr int kMaxDialogPath = 254;  // longest file name the dialogs accept

// The open dialog's working copy of the open options; the hook reads and writes it, and
// LoadFile writes it back into OpenOptions only after a successful load.
struct OpenDialogOptions {
    int sampleRate = 44100;
    int channelCount = 1;
    int openAll = 0;
    int filterIndex = 1;
};

struct FileDialogRequest {
    HWND owner = nullptr;
    const char* title = "";
    int filterIndex = 1;                   // initial type, 1-based
    OpenDialogOptions* options = nullptr;  // open dialog only: travels as its custom data
};

struct FileChoice {
    std::string path;  // the chosen file
    int type = 0;      // the chosen filter, 1-based
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // true: the user pressed OK and `choice` holds the answer; false: cancelled.
    virtual bool Open(const FileDialogRequest& request, FileChoice& choice) = 0;
    virtual bool Save(const FileDialogRequest& request, FileChoice& choice) = 0;
    // The graph picture's save dialog ("Bitmap (*.bmp)", no extension template); a fake
    // answers it as any save dialog.
    virtual bool SaveBitmap(const FileDialogRequest& request, FileChoice& choice) {
        return Save(request, choice);
    }
};

// The common dialogs.
class Win32FileDialogs final : public FileDialogs {
public:
    bool Open(const FileDialogRequest& request, FileChoice& choice) override;
    bool Save(const FileDialogRequest& request, FileChoice& choice) override;
    bool SaveBitmap(const FileDialogRequest& request, FileChoice& choice) override;  // GraphCommands.cpp
};

// Hook of the open dialog's extension (template 122). Initialisation reads the
// OPENFILENAMEW whose lCustData is an OpenDialogOptions*; CDN_TYPECHANGE and CDN_FILEOK
// arrive as WM_NOTIFY with an OFNOTIFYW.
UINT_PTR CALLBACK OpenDialogHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace rq
