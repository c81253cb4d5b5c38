// The product's EntryDialogs: the modal "Load Session" (template 112) and "Load Ambient"
// (template 111) dialogs, centred on the main window.
//
// Both templates are empty frames; the procedures create the controls at their pixel
// positions, keep the choice in an EntrySlots and end with the outcome. The procedures are
// public so tests can run them as modeless dialogs on real windows and press their buttons.
#pragma once

#include <windows.h>

#include "plugin/EntryDialogs.h"

namespace rq {

inline constexpr int kAmbientTemplate = 111;
inline constexpr int kSessionTemplate = 112;

// Control ids of both dialogs.
inline constexpr int kIdEntryBox = 1100;        // + entry: the check box of an entry
inline constexpr int kIdEntryLoad = 1130;       // "Load IR"
inline constexpr int kIdEntryOtherFile = 1131;  // "Load File"
inline constexpr int kIdSeatList = 1132;
inline constexpr int kIdHeadList = 1133;
inline constexpr int kIdEntryCounter = 1134;  // the "%d/2" label
inline constexpr int kIdEntryHeader = 1135;   // the ambient dialog's car label
inline constexpr int kIdEntryLabel = 1200;    // + entry: the label of an entry

// What a dialog works on; given as the creation parameter of either procedure.
struct EntryDialogContext {
    const SessionDialogRequest* session = nullptr;  // the session dialog's request
    const AmbientDialogRequest* ambient = nullptr;  // the ambient dialog's request
    HWND centreOn = nullptr;                        // the main window
    EntrySlots slots;
    int headPosition = 0, seat = 0;
    EntryOutcome outcome = EntryOutcome::kCancelled;
    bool ended = false;  // the dialog asked to end (EndDialog was called)
};

INT_PTR CALLBACK SessionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AmbientDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The text colour of labels whose entry the file does not have.
inline constexpr COLORREF kGreyedText = 0x808080;

class Win32EntryDialogs final : public EntryDialogs {
public:
    HWND owner = nullptr;  // the main window: owner and centre of the dialogs
    EntryOutcome ChooseSession(const SessionDialogRequest& request, int32_t slots[2]) override;
    EntryOutcome ChooseAmbient(const AmbientDialogRequest& request, int32_t slots[2],
                               int& headPosition, int& seat) override;
};

}  // namespace rq
