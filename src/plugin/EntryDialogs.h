// EntryDialogs: the one way the plug-in asks which entries of a session or car-ambient file
// to load, and EntrySlots, the two-slot choice both dialogs make.
//
// The product shows the modal dialogs "Load Session" (template 112) and "Load Ambient"
// (template 111); tests install a fake that picks on cue, so no test blocks on a modal
// window. The selection rules live in EntrySlots (portable), which the dialog procedures
// drive from their check boxes, and which the tests drive directly.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Messages.h"
#include "ir/AmbientFile.h"
#include "ir/SessionFile.h"

namespace rq {

// The two selection slots of an entry dialog: entry indexes, -1 empty. The first ticked
// entry takes the first empty slot; a third tick is refused; unticking the first moves the
// second up.
class EntrySlots {
public:
    int32_t slot[2] = {-1, -1};
    int capacity = 2;  // shown after the counter's slash: 1 for a session of one channel

    // Takes the stored selection: entries outside 0 .. entryCount-1 are dropped, the rest
    // fill the slots in order.
    void Load(const int32_t stored[2], int entryCount);
    // A box was ticked. False: both slots are taken (the box must be unticked again).
    bool Tick(int entry);
    // A box was unticked.
    void Untick(int entry);
    bool Holds(int entry) const { return slot[0] == entry || slot[1] == entry; }
    int Filled() const { return (slot[0] >= 0) + (slot[1] >= 0); }
    // "%d/2", or "%d/1" for a capacity of 1.
    std::string CounterText() const;
};

// How an entry dialog ended.
enum class EntryOutcome { kLoad, kCancelled, kOtherFile };

struct SessionDialogRequest {
    std::string path;
    SessionHeader header;  // a valid header
    int32_t stored[2] = {-1, -1};
};

struct AmbientDialogRequest {
    std::string path;
    // Also a header that failed its check: the dialog then shows why in its header label,
    // tells the user through `messages` and ends cancelled.
    AmbientHeader header;
    Messages* messages = nullptr;
    int32_t stored[2] = {-1, -1};
    int headPosition = 0, seat = 0;  // remembered from the last ambient dialog
};

class EntryDialogs {
public:
    virtual ~EntryDialogs() = default;
    // kLoad: `slots` holds at least one entry. The other outcomes leave `slots` alone.
    virtual EntryOutcome ChooseSession(const SessionDialogRequest& request, int32_t slots[2]) = 0;
    // As above; the chosen head position and seat come back in the last two arguments
    // (also on cancel: the lists' changes are remembered).
    virtual EntryOutcome ChooseAmbient(const AmbientDialogRequest& request, int32_t slots[2],
                                       int& headPosition, int& seat) = 0;
};

// Shows no dialog; every dialog is cancelled (a refused ambient file still says so).
class NoEntryDialogs final : public EntryDialogs {
public:
    EntryOutcome ChooseSession(const SessionDialogRequest&, int32_t*) override {
        return EntryOutcome::kCancelled;
    }
    EntryOutcome ChooseAmbient(const AmbientDialogRequest& request, int32_t*, int&, int&) override;
};

// What both dialogs tell the user about a file they cannot open.
inline constexpr const char* kEntryFileFailedText =
    "Error occurred opening file\nFile will not be open";
inline constexpr const char* kEntryFileFailedCaption = "Waring";

// The lists of the ambient dialog: text (Windows-1252) and item data, in list order.
struct EntryListItem {
    const char* text;
    int data;
};
extern const EntryListItem kSeatItems[8];
extern const EntryListItem kHeadPositionItems[8];

// "Load Session (%s%s)" with the file's name and extension (both dialogs use it).
std::string EntryDialogTitle(const std::string& path);

}  // namespace rq
