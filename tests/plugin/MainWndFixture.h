// The plug-in object on real windows under Wine, with a fake host, recorded messages and
// scripted file dialogs. Helpers write small sample files and drive the controls the way a
// user does (clicks, list selections, box commits) through the main window's procedure.
#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingMessages.h"
#include "TestSupport.h"
#include "plugin/PlugIn.h"

namespace mwtest {

struct HostCall {
    int code, a, b;
    bool parentEnabled;  // state of the plug-in's parent when the call arrived
};

// Answers each dialog from a queue of scripted answers; an empty queue cancels.
class ScriptedDialogs final : public rq::FileDialogs {
public:
    using Answer = std::function<bool(const rq::FileDialogRequest&, rq::FileChoice&)>;
    struct Seen {
        std::string title;
        int filterIndex;
        bool hadOptions;
        bool parentEnabled;
    };
    bool Open(const rq::FileDialogRequest& r, rq::FileChoice& c) override {
        return Run(opens, r, c);
    }
    bool Save(const rq::FileDialogRequest& r, rq::FileChoice& c) override {
        return Run(saves, r, c);
    }
    // A plain answer: this path and type, options as the hook would leave them.
    static Answer Choose(std::string path, int type, int rate = 0, int count = 1, int openAll = 0);

    std::deque<Answer> opens, saves;
    std::vector<Seen> seen;
    HWND parent = nullptr;

private:
    bool Run(std::deque<Answer>& q, const rq::FileDialogRequest& r, rq::FileChoice& c);
};

class MainWnd : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads `path` of `type` into channel c through the load button and the dialog seam.
    void LoadThroughButton(int c, const std::string& path, int type);
    // Writes two short 16-bit wave files (a click each) and loads them as a pair.
    void LoadPair(int samples = 4800);
    void Click(HWND button);
    void Pick(HWND list, const char* text);
    void Commit(HWND box, const char* text);
    void ResizeClient(int width, int height);
    RECT ClientPos(HWND child) const;  // in the main window's client coordinates
    std::vector<std::string> ListTexts(HWND list) const;
    std::vector<int> ListData(HWND list) const;
    std::string SelectedText(HWND list) const;

    HWND parent = nullptr;
    std::unique_ptr<PlugIn> plug;
    rqtest::RecordingMessages messages;
    ScriptedDialogs dialogs;
    std::string dir;
};

extern std::vector<HostCall> gHostCalls;
int32_t FakeHost(QVEffect* effect, int32_t code, int32_t a, int32_t b);

// Little file writers.
std::string WriteWave16(const std::string& path, const std::vector<short>& samples, int rate);
void WriteDoubles(const std::string& path, const std::vector<double>& v);
void Pump();

}  // namespace mwtest
