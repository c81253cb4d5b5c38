// A Messages seam for tests: records every box and answers from a queue (then a default).
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "engine/Messages.h"

namespace rqtest {

class RecordingMessages final : public rq::Messages {
public:
    struct Shown {
        std::string text, caption;
        rq::MsgButtons buttons;
        bool ownerless;
    };
    int Show(const char* text, const char* caption, rq::MsgButtons buttons,
             bool ownerless) override {
        shown.push_back({text ? text : "", caption ? caption : "", buttons, ownerless});
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == rq::MsgButtons::YesNo ? rq::kAnswerNo : rq::kAnswerOk;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (auto& s : shown) t.push_back(s.text);
        return t;
    }
    std::vector<Shown> shown;
    std::deque<int> answers;
};

}  // namespace rqtest
