// Messages: the one way the plug-in shows a message box or asks a question.
//
// The shell installs a Win32 implementation (MessageBoxA); tests install a recorder that
// answers on cue. Portable code only ever talks to this interface, so no test can block on a
// real modal window.
#pragma once

namespace rq {

enum class MsgButtons { Ok, YesNo, OkCancel };

// Answers use the Win32 button ids so the shell can pass MessageBox results straight through.
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

class Messages {
public:
    virtual ~Messages() = default;
    // text and caption are shown literally. ownerless: no owner window (the box is not
    // tied to the main window). Returns one of the kAnswer* ids.
    virtual int Show(const char* text, const char* caption, MsgButtons buttons,
                     bool ownerless = false) = 0;
};

// Shows nothing; answers every question negatively (No / Cancel) and plain boxes with OK.
class SilentMessages final : public Messages {
public:
    int Show(const char*, const char*, MsgButtons buttons, bool) override {
        switch (buttons) {
            case MsgButtons::YesNo: return kAnswerNo;
            case MsgButtons::OkCancel: return kAnswerCancel;
            default: return kAnswerOk;
        }
    }
};

}  // namespace rq
