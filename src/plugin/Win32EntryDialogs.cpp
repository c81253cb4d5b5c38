// The "Load Session" and "Load Ambient" dialogs.
//
// Index:
//   1. the dialog's window state (labels, font) and what both dialogs share
//   2. SessionDialogProc
//   3. AmbientDialogProc
//   4. Win32EntryDialogs (the modal runs)
#include "plugin/Win32EntryDialogs.h"

#include <cstdio>
#include <memory>
#include <string>

#include "ui/Controls.h"
#include "ui/GdiOwners.h"
#include "ui/Module.h"
#include "ui/TextLineWnd.h"
#include "ui/WindowMessages.h"

namespace rq {

// ---------------------------------------------------------------- 1. window state

namespace {

// Sizes the label array for both dialogs. The session dialog fills it up to kSessionMaxChannels,
// so that count must not exceed this one.
constexpr int kMaxEntries = kAmbientEntryCount;

// Owned by the dialog from WM_INITDIALOG to WM_NCDESTROY (kept in DWLP_USER).
struct DialogWindow {
    // Not owned: it points to a local of ChooseSession or ChooseAmbient, which outlives the modal
    // dialog.
    EntryDialogContext* context = nullptr;
    FontOwner font;  // "Palatino" 14 for every control
    COLORREF face = 0;
    TextLineWnd labels[kMaxEntries];
    TextLineWnd captions[5];
    TextLineWnd counter, header;
    int entries = 0;  // check boxes the dialog has
};

// Null before Begin has stored the state and again after Finish has cleared it, so callers must
// test the result.
DialogWindow* WindowOf(HWND dialog) {
    return reinterpret_cast<DialogWindow*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Centres the dialog on the given window, or on the primary screen if there is none or its
// rectangle cannot be read; left and top are then still zero. For a window spanning 100..900, a
// width of 240 gives x = 380.
void Place(HWND dialog, HWND centreOn, int width, int height) {
    RECT r = {};
    if (!centreOn || !GetWindowRect(centreOn, &r)) {
        r.right = GetSystemMetrics(SM_CXSCREEN);
        r.bottom = GetSystemMetrics(SM_CYSCREEN);
    }
    const int x = (r.left + r.right - width) / 2, y = (r.top + r.bottom - height) / 2;
    SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND MakeControl(DialogWindow& w, HWND dialog, const char* cls, const char* text, DWORD style,
                 int id, int x, int y, int width, int height) {
    // For a child window the menu argument carries the control's id, which GetDlgItem and
    // WM_COMMAND use later.
    HWND h = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                             dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             ModuleInstance(), nullptr);
    if (h && w.font) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(w.font.Get()), FALSE);
    return h;
}

// Takes right and bottom edges, unlike MakeControl, which takes a width and a height. An id of 0
// leaves the label without one.
void MakeLabel(DialogWindow& w, TextLineWnd& label, HWND dialog, const char* text, int left,
               int top, int right, int bottom, UINT flags, int id = 0) {
    label.Create(text, dialog, left, top, right, bottom, w.face, flags, 0);
    label.SetFont(w.font.Get());
    if (id && label.Window()) SetWindowLongPtrA(label.Window(), GWLP_ID, id);
}

// Creates the window state and ties it to the dialog. Called from WM_INITDIALOG before any control
// is made, because MakeControl and MakeLabel use its font and face colour. Without a context it
// stores nothing and returns null.
DialogWindow* Begin(HWND dialog, LPARAM lParam) {
    auto* context = reinterpret_cast<EntryDialogContext*>(lParam);
    if (!context) return nullptr;
    auto w = std::make_unique<DialogWindow>();
    w->context = context;
    w->face = GetSysColor(COLOR_BTNFACE);
    w->font.Reset(CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, "Palatino"));
    // From here the dialog holds the pointer, and release() below gives up ownership to it. Finish
    // is the one place that deletes it.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(w.get()));
    return w.release();
}

// EndDialog only marks the dialog for closing, and messages can still be handled after this
// returns; the ended flag lets them see that the result is settled. The outcome goes into the
// context, where the caller reads it after the modal run.
void End(HWND dialog, DialogWindow& w, EntryOutcome outcome) {
    w.context->outcome = outcome;
    w.context->ended = true;
    EndDialog(dialog, static_cast<INT_PTR>(outcome));
}

void Finish(HWND dialog) {
    DialogWindow* w = WindowOf(dialog);
    if (!w) return;
    // Cleared before the labels go, so a message that reaches the dialog procedure during the
    // teardown finds no state instead of a half-destroyed one.
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    for (TextLineWnd& l : w->labels) l.Destroy();
    for (TextLineWnd& l : w->captions) l.Destroy();
    w->counter.Destroy();
    w->header.Destroy();
    delete w;
}

// The text comes from the slots, so this must be called after each change to them.
void ShowCounter(DialogWindow& w) { w.counter.SetText(w.context->slots.CounterText().c_str()); }

// A box of entry `entry` was clicked: the slots decide whether it stays ticked.
void BoxClicked(HWND dialog, DialogWindow& w, int entry) {
    // The box is an automatic one and has already toggled when the click arrives, so IsChecked
    // gives the new state.
    const CheckBox box(GetDlgItem(dialog, kIdEntryBox + entry));
    EntrySlots& s = w.context->slots;
    if (box.IsChecked()) {
        // When the slots refuse the entry, the tick is taken back, so the boxes on screen keep
        // matching the slots.
        if (!s.Tick(entry)) box.SetChecked(false);
    } else {
        s.Untick(entry);
    }
    ShowCounter(w);
}

// The commands both dialogs share. True when handled.
bool Command(HWND dialog, DialogWindow& w, int id, int code) {
    // Box ids run without gaps from kIdEntryBox, so the entry number is the id minus that base.
    // The bound is the number of boxes this dialog has, not the size of the label array.
    if (id >= kIdEntryBox && id < kIdEntryBox + w.entries && code == BN_CLICKED) {
        BoxClicked(dialog, w, id - kIdEntryBox);
        return true;
    }
    if (id == kIdEntryLoad && code == BN_CLICKED) {
        // Nothing happens while both slots are empty.
        if (w.context->slots.Filled() > 0) End(dialog, w, EntryOutcome::kLoad);
        return true;
    }
    if (id == kIdEntryOtherFile && code == BN_CLICKED) {
        End(dialog, w, EntryOutcome::kOtherFile);
        return true;
    }
    // No notification code is tested, since Esc and the title bar's close button also arrive as
    // IDCANCEL and are not button clicks.
    if (id == IDCANCEL) {
        End(dialog, w, EntryOutcome::kCancelled);
        return true;
    }
    return false;
}

void TickSlots(HWND dialog, const EntrySlots& s) {
    // A negative entry marks an empty slot. BM_SETCHECK sends no click notification, so ticking
    // here does not run BoxClicked and change the slots again.
    for (int32_t e : s.slot)
        if (e >= 0) SendDlgItemMessageA(dialog, kIdEntryBox + e, BM_SETCHECK, BST_CHECKED, 0);
}

}  // namespace

// ---------------------------------------------------------------- 2. session dialog

INT_PTR CALLBACK SessionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the state lookup below, because Begin creates the state during this
    // message.
    if (message == WM_INITDIALOG) {
        DialogWindow* w = Begin(dialog, lParam);
        if (!w || !w->context->session) return TRUE;
        const SessionDialogRequest& r = *w->context->session;
        SetWindowTextA(dialog, EntryDialogTitle(r.path).c_str());
        Place(dialog, w->context->centreOn, 240, 205);
        const int c = r.header.channelCount;
        w->entries = kSessionMaxChannels;
        static constexpr int kRows[4] = {20, 45, 70, 95};
        for (int i = 0; i < kSessionMaxChannels; ++i) {
            // Four entries to a column. Entry 5 falls in the second column at y = 45, with its
            // label at x = 130 and its box at x = 190.
            const int column = i / 4, y = kRows[i % 4];
            HWND box = MakeControl(*w, dialog, "BUTTON", "", BS_AUTOCHECKBOX | WS_TABSTOP,
                                   kIdEntryBox + i, column ? 190 : 80, y, 16, 16);
            const int lx = column ? 130 : 20;
            MakeLabel(*w, w->labels[i], dialog, SessionEntryLabel(i).c_str(), lx, y, lx + 55,
                      y + 14, 0, kIdEntryLabel + i);
            // Boxes beyond the file's channel count are still created, but disabled and greyed, so
            // the layout is the same for every file.
            if (i >= c) {
                EnableWindow(box, FALSE);
                w->labels[i].SetTextColour(kGreyedText);
            }
        }
        MakeControl(*w, dialog, "BUTTON", "Load IR", BS_PUSHBUTTON | WS_TABSTOP, kIdEntryLoad, 156,
                    120, 50, 20);
        MakeControl(*w, dialog, "BUTTON", "Load File", BS_PUSHBUTTON | WS_TABSTOP,
                    kIdEntryOtherFile, 131, 145, 75, 20);
        MakeLabel(*w, w->counter, dialog, "", 128, 123, 148, 137, DT_RIGHT, kIdEntryCounter);
        EntrySlots& s = w->context->slots;
        // A file with one channel can fill only one slot. The capacity is set before the stored
        // choice is loaded, and the ticks and the counter follow because they are read from the
        // slots; TickSlots also needs the boxes to exist.
        s.capacity = c > 1 ? 2 : 1;
        s.Load(r.stored, c);
        TickSlots(dialog, s);
        ShowCounter(*w);
        // TRUE leaves it to the system to give the first tab stop the focus.
        return TRUE;
    }
    // Some messages arrive before WM_INITDIALOG, when there is no state yet; they get the default
    // handling.
    DialogWindow* w = WindowOf(dialog);
    if (!w) return FALSE;
    switch (message) {
        case WM_COMMAND: return Command(dialog, *w, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
        // The last message a window receives, so nothing can ask for the state after it is
        // deleted.
        case WM_NCDESTROY: Finish(dialog); return FALSE;
        default: return FALSE;
    }
}

// ---------------------------------------------------------------- 3. ambient dialog

namespace {

// Selects by the item's data, not by its position. fallback is a position and applies when no item
// carries selectData; if several do, the last one wins.
void FillList(HWND list, const EntryListItem* items, int count, int selectData, int fallback) {
    const ComboBox box(list);
    int select = fallback;
    for (int i = 0; i < count; ++i) {
        box.Add(items[i].text, items[i].data);
        if (items[i].data == selectData) select = i;
    }
    box.Select(select);
}

int SelectedData(HWND list) { return ComboBox(list).SelectedData(0); }

// The two error states replace the header text altogether; any other state shows the car name and
// the second text.
std::string HeaderText(const AmbientHeader& h) {
    switch (h.state) {
        case AmbientHeaderState::kNotFound: return "File Not Found";
        case AmbientHeaderState::kWrongType: return "WARNING: The data type does not match!!";
        default: break;
    }
    char car[40], text[80];
    // Long names are cut, not overrun: 33 characters of the name fit after "Car : ", and the
    // joined line holds 79 in all.
    std::snprintf(car, sizeof car, "Car : %s", h.carName.c_str());
    std::snprintf(text, sizeof text, "%s %s", car, h.secondText.c_str());
    return text;
}

}  // namespace

INT_PTR CALLBACK AmbientDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        DialogWindow* w = Begin(dialog, lParam);
        if (!w || !w->context->ambient) return TRUE;
        const AmbientDialogRequest& r = *w->context->ambient;
        EntryDialogContext& ctx = *w->context;
        SetWindowTextA(dialog, EntryDialogTitle(r.path).c_str());
        Place(dialog, ctx.centreOn, 390, 330);
        MakeLabel(*w, w->header, dialog, HeaderText(r.header).c_str(), 20, 10, 220, 24, 0,
                  kIdEntryHeader);
        w->entries = kAmbientEntryCount;
        // Each loudspeaker row has one label and two boxes. Row k is entry k for the left ear and
        // kAmbientLoudspeakers + k for the right, so a right-ear entry has no label of its own.
        // Row 2 lies at y = 140.
        for (int k = 0; k < kAmbientLoudspeakers; ++k) {
            const int y = 90 + 25 * k;
            MakeLabel(*w, w->labels[k], dialog, kAmbientLoudspeakerNames[k], 20, y, 120, y + 14, 0,
                      kIdEntryLabel + k);
            MakeControl(*w, dialog, "BUTTON", "", BS_AUTOCHECKBOX | WS_TABSTOP, kIdEntryBox + k,
                        133, y, 16, 16);
            MakeControl(*w, dialog, "BUTTON", "", BS_AUTOCHECKBOX | WS_TABSTOP,
                        kIdEntryBox + kAmbientLoudspeakers + k, 177, y, 16, 16);
        }
        for (int k = 0; k < 6; ++k) {
            // The combined responses are numbered after both ears' entries. This order is what the
            // slots store and return, so moving a box on screen must not change its entry number.
            const int y = 90 + 25 * k, entry = 2 * kAmbientLoudspeakers + k;
            MakeLabel(*w, w->labels[entry], dialog, kAmbientCombinedNames[k], 212, y, 330, y + 14,
                      DT_RIGHT, kIdEntryLabel + entry);
            MakeControl(*w, dialog, "BUTTON", "", BS_AUTOCHECKBOX | WS_TABSTOP, kIdEntryBox + entry,
                        341, y, 16, 16);
        }
        MakeLabel(*w, w->captions[0], dialog, "Left Ear", 121, 70, 161, 84, DT_CENTER);
        MakeLabel(*w, w->captions[1], dialog, "Right Ear", 163, 70, 207, 84, DT_CENTER);
        MakeLabel(*w, w->captions[2], dialog, "Combined IRs", 244, 70, 324, 84, DT_CENTER);
        MakeLabel(*w, w->captions[3], dialog, "Seat", 20, 36, 60, 50, 0);
        MakeLabel(*w, w->captions[4], dialog, "Head Pos", 191, 36, 245, 50, 0);
        const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        // For a drop-down list the height includes the opened list, hence 200 for a control that
        // looks one line high.
        HWND seat = MakeControl(*w, dialog, "COMBOBOX", "", list, kIdSeatList, 62, 33, 120, 200);
        HWND head = MakeControl(*w, dialog, "COMBOBOX", "", list, kIdHeadList, 250, 33, 110, 200);
        FillList(seat, kSeatItems, 8, r.seat, 0);
        FillList(head, kHeadPositionItems, 8, r.headPosition, 3);  // "Standard"
        // Read back from the lists instead of copied from the request, because FillList may have
        // fallen back to another item. The context then holds what is shown even if the user
        // changes nothing.
        ctx.seat = SelectedData(seat);
        ctx.headPosition = SelectedData(head);
        EnableWindow(head, ctx.seat == 0 ? TRUE : FALSE);
        MakeControl(*w, dialog, "BUTTON", "Load IR", BS_PUSHBUTTON | WS_TABSTOP, kIdEntryLoad, 307,
                    245, 50, 20);
        MakeControl(*w, dialog, "BUTTON", "Load File", BS_PUSHBUTTON | WS_TABSTOP,
                    kIdEntryOtherFile, 282, 270, 75, 20);
        MakeLabel(*w, w->counter, dialog, "", 279, 248, 299, 262, DT_RIGHT, kIdEntryCounter);
        // At most two entries can be chosen here, whatever the file offers, one for each slot
        // handed back to the caller.
        ctx.slots.capacity = 2;
        ctx.slots.Load(r.stored, kAmbientEntryCount);
        TickSlots(dialog, ctx.slots);
        ShowCounter(*w);
        // Posted: the dialog is shown with its warning before the error box comes up.
        if (r.header.state != AmbientHeaderState::kValid)
            PostMessageA(dialog, kMsgRefuseFile, 0, 0);
        return TRUE;
    }
    DialogWindow* w = WindowOf(dialog);
    if (!w) return FALSE;
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            // Both lists are read whichever one changed, so seat and head position in the context
            // always match the screen.
            if ((id == kIdSeatList || id == kIdHeadList) && code == CBN_SELCHANGE) {
                EntryDialogContext& ctx = *w->context;
                ctx.seat = SelectedData(GetDlgItem(dialog, kIdSeatList));
                ctx.headPosition = SelectedData(GetDlgItem(dialog, kIdHeadList));
                // Only the driver's seat has head positions.
                EnableWindow(GetDlgItem(dialog, kIdHeadList), ctx.seat == 0 ? TRUE : FALSE);
                return TRUE;
            }
            return Command(dialog, *w, id, code) ? TRUE : FALSE;
        }
        case kMsgRefuseFile:
            // The message was posted, so the user may have closed the dialog before it arrives.
            // Without this test the error box would still come up and a settled outcome would be
            // overwritten.
            if (w->context->ended) return TRUE;
            // The message service is optional; without it the dialog closes with no error box.
            if (Messages* m = w->context->ambient->messages)
                m->Show(kEntryFileFailedText, kEntryFileFailedCaption, MsgButtons::Ok);
            // A refused file ends like a cancelled dialog, so the caller's slots stay as they
            // were.
            End(dialog, *w, EntryOutcome::kCancelled);
            return TRUE;
        case WM_NCDESTROY: Finish(dialog); return FALSE;
        default: return FALSE;
    }
}

// ---------------------------------------------------------------- 4. modal runs

EntryOutcome Win32EntryDialogs::ChooseSession(const SessionDialogRequest& request,
                                              int32_t slots[2]) {
    // Lives on the stack, which is enough because DialogBoxParamA returns only after the dialog is
    // gone. The result is read from here, not from the call's return value.
    EntryDialogContext ctx;
    ctx.session = &request;
    ctx.centreOn = owner;
    DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(kSessionTemplate), owner, SessionDialogProc,
                    reinterpret_cast<LPARAM>(&ctx));
    // The caller's slots are written only on a load. One of the two may still be negative, since a
    // single filled slot is enough for "Load IR".
    if (ctx.outcome == EntryOutcome::kLoad) {
        slots[0] = ctx.slots.slot[0];
        slots[1] = ctx.slots.slot[1];
    }
    return ctx.outcome;
}

EntryOutcome Win32EntryDialogs::ChooseAmbient(const AmbientDialogRequest& request, int32_t slots[2],
                                              int& headPosition, int& seat) {
    EntryDialogContext ctx;
    ctx.ambient = &request;
    ctx.centreOn = owner;
    // Seeded from the request, so the values handed back below are meaningful even if the dialog
    // never gets as far as filling its lists.
    ctx.headPosition = request.headPosition;
    ctx.seat = request.seat;
    DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(kAmbientTemplate), owner, AmbientDialogProc,
                    reinterpret_cast<LPARAM>(&ctx));
    // Unlike the slots, seat and head position are returned for every outcome, so a changed seat
    // survives a cancelled dialog.
    headPosition = ctx.headPosition;
    seat = ctx.seat;
    if (ctx.outcome == EntryOutcome::kLoad) {
        slots[0] = ctx.slots.slot[0];
        slots[1] = ctx.slots.slot[1];
    }
    return ctx.outcome;
}

}  // namespace rq
