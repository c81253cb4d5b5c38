// EntrySlots and the texts of the entry dialogs.
#include "plugin/EntryDialogs.h"

#include <cstdio>

namespace rq {

const EntryListItem kSeatItems[8] = {
    {"Driver", 0},        {"Passenger", 8},     {"Row 1 - Left", 11},   {"Row 1 - Center", 10},
    {"Row 1 - Right", 9}, {"Row 2 - Left", 14}, {"Row 2 - Center", 13}, {"Row 2 - Right", 12}};

// 0xB0 is the degree sign of Windows-1252, the code page the dialog's lists show.
const EntryListItem kHeadPositionItems[8] = {
    {"45\xB0 Right", 4}, {"30\xB0 Right", 5}, {"15\xB0 Right", 6}, {"Standard", 0},
    {"15\xB0 Left", 1},  {"30\xB0 Left", 2},  {"45\xB0 Left", 3},  {"Elevation", 7}};

void EntrySlots::Load(const int32_t stored[2], int entryCount) {
    slot[0] = slot[1] = -1;
    for (int s = 0; s < 2; ++s)
        if (stored[s] >= 0 && stored[s] < entryCount && !Holds(stored[s])) Tick(stored[s]);
}

bool EntrySlots::Tick(int entry) {
    if (Holds(entry)) return true;
    for (int32_t& s : slot)
        if (s < 0) {
            s = entry;
            return true;
        }
    return false;
}

void EntrySlots::Untick(int entry) {
    if (slot[1] == entry) slot[1] = -1;
    if (slot[0] == entry) {
        slot[0] = slot[1];
        slot[1] = -1;
    }
}

std::string EntrySlots::CounterText() const {
    char t[16];
    std::snprintf(t, sizeof t, "%d/%d", Filled(), capacity == 1 ? 1 : 2);
    return t;
}

EntryOutcome NoEntryDialogs::ChooseAmbient(const AmbientDialogRequest& request, int32_t*, int&,
                                           int&) {
    if (request.header.state != AmbientHeaderState::kValid && request.messages)
        request.messages->Show(kEntryFileFailedText, kEntryFileFailedCaption, MsgButtons::Ok);
    return EntryOutcome::kCancelled;
}

std::string EntryDialogTitle(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
    // The name goes in as an argument, never as the format.
    char t[600];
    std::snprintf(t, sizeof t, "Load Session (%s%s)", name.c_str(), ext.c_str());
    return t;
}

}  // namespace rq
