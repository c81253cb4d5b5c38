// An EntryDialogs seam for tests: each dialog starts from the stored selection, as the real
// ones do, applies scripted ticks through EntrySlots and ends as scripted. An empty script
// cancels. Every request is recorded.
#pragma once
#include <deque>
#include <vector>

#include "plugin/EntryDialogs.h"

namespace rqtest {

class ScriptedEntryDialogs final : public rq::EntryDialogs {
public:
    struct Answer {
        rq::EntryOutcome outcome = rq::EntryOutcome::kLoad;
        std::vector<int> ticks;  // entry e ticks e; ~e unticks e
        int headPosition = 0, seat = 0;
        bool clearStored = true;  // start from empty slots instead of the stored ones
    };
    static Answer Load(std::vector<int> ticks, int head = 0, int seat = 0) {
        return Answer{rq::EntryOutcome::kLoad, std::move(ticks), head, seat, true};
    }

    rq::EntryOutcome ChooseSession(const rq::SessionDialogRequest& r, int32_t slots[2]) override {
        sessions.push_back(r);
        int head = 0, seat = 0;
        return Run(r.stored, r.header.channelCount, slots, head, seat);
    }
    rq::EntryOutcome ChooseAmbient(const rq::AmbientDialogRequest& r, int32_t slots[2], int& head,
                                   int& seat) override {
        ambients.push_back(r);
        // As the real dialog: a file that failed the check is refused with the error.
        if (r.header.state != rq::AmbientHeaderState::kValid) {
            if (r.messages)
                r.messages->Show(rq::kEntryFileFailedText, rq::kEntryFileFailedCaption,
                                 rq::MsgButtons::Ok);
            return rq::EntryOutcome::kCancelled;
        }
        return Run(r.stored, rq::kAmbientEntryCount, slots, head, seat);
    }

    std::deque<Answer> answers;
    std::vector<rq::SessionDialogRequest> sessions;
    std::vector<rq::AmbientDialogRequest> ambients;

private:
    rq::EntryOutcome Run(const int32_t stored[2], int entries, int32_t slots[2], int& head,
                         int& seat) {
        if (answers.empty()) return rq::EntryOutcome::kCancelled;
        Answer a = answers.front();
        answers.pop_front();
        rq::EntrySlots s;
        if (!a.clearStored) s.Load(stored, entries);
        for (int t : a.ticks) {
            if (t >= 0)
                s.Tick(t);
            else
                s.Untick(~t);
        }
        head = a.headPosition;
        seat = a.seat;
        if (a.outcome != rq::EntryOutcome::kLoad) return a.outcome;
        if (s.Filled() == 0) return rq::EntryOutcome::kCancelled;  // "Load IR" does nothing
        slots[0] = s.slot[0];
        slots[1] = s.slot[1];
        return rq::EntryOutcome::kLoad;
    }
};

}  // namespace rqtest
