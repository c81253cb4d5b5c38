// Session and car-ambient entries into the channels: the entry slots, the dialogs' outcomes,
// what the channels get, and the restore of stored entries without a dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EntryFiles.h"
#include "RecordingMessages.h"
#include "ScriptedEntryDialogs.h"
#include "TestSupport.h"
#include "plugin/PlugInState.h"

namespace {

using rq::EntryOutcome;
using rqtest::ScriptedEntryDialogs;

class EntryState : public rq::PlugInState {
public:
    explicit EntryState(int rate = 48000) : PlugInState(rate, 1) {
        messages = &recorder;
        entryDialogs = &dialogs;
    }
    rqtest::RecordingMessages recorder;
    ScriptedEntryDialogs dialogs;
    std::string names[2];
    int secondLoads = 0, forwards = 0;

protected:
    void ShowChannelName(int c, const char* text) override { names[c] = text; }
    void OnChanged(unsigned changes) override {
        if (changes & rq::kChangedPair) ++secondLoads;
    }
    void BringMainWindowForward() override { ++forwards; }
};

int Restore(rq::PlugInState& s, const std::vector<unsigned char>& block) {
    return s.RestoreState(block.data(), static_cast<int>(block.size()));
}

TEST(EntrySlots, TicksFillTheFirstEmptySlotAndAThirdIsRefused) {
    struct Case {
        const char* what;
        int capacity;
        int32_t stored[2];
        int entries;
        std::vector<int> ticks;  // ~e unticks e
        int32_t slot0, slot1;
        const char* counter;
    } cases[] = {
        {"one channel", 1, {3, -1}, 1, {}, -1, -1, "0/1"},
        {"one channel ticked", 1, {-1, -1}, 1, {0}, 0, -1, "1/1"},
        {"third tick refused", 2, {-1, -1}, 8, {1, 2, 3}, 1, 2, "2/2"},
        {"untick the first moves the second up", 2, {-1, -1}, 8, {4, 6, ~4}, 6, -1, "1/2"},
        {"untick the second", 2, {-1, -1}, 8, {4, 6, ~6}, 4, -1, "1/2"},
        {"a freed slot takes the next tick", 2, {-1, -1}, 8, {4, 6, ~4, 7}, 6, 7, "2/2"},
        {"stored outside the file dropped", 2, {5, 1}, 4, {}, 1, -1, "1/2"},
        {"stored twice kept once", 2, {2, 2}, 4, {}, 2, -1, "1/2"},
        {"stored pair", 2, {19, 0}, 20, {}, 19, 0, "2/2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        rq::EntrySlots s;
        s.capacity = k.capacity;
        s.Load(k.stored, k.entries);
        for (int t : k.ticks) {
            if (t >= 0)
                s.Tick(t);
            else
                s.Untick(~t);
        }
        EXPECT_EQ(s.slot[0], k.slot0);
        EXPECT_EQ(s.slot[1], k.slot1);
        EXPECT_EQ(s.CounterText(), k.counter);
    }
    rq::EntrySlots full;
    full.Tick(1);
    full.Tick(2);
    EXPECT_FALSE(full.Tick(3));
    EXPECT_FALSE(full.Holds(3));
    EXPECT_EQ(rq::EntryDialogTitle("C:\\m\\run 3.ses"), "Load Session (run 3.ses)");
    EXPECT_EQ(rq::EntryDialogTitle("%s%n.qsa"), "Load Session (%s%n.qsa)");
}

class EntryFiles : public ::testing::Test {
protected:
    void SetUp() override { dir = rqtest::TempDir("entries"); }
    std::string File(const std::string& name, const std::vector<unsigned char>& bytes) {
        const std::string p = dir + "/" + name;
        EXPECT_TRUE(rqtest::WriteBytes(p, bytes));
        return p;
    }
    // Four channels of 300 samples at 44100 Hz; channel 2's calibration is out of range.
    std::string Session(const std::string& name = "s.ses", double reference = 0.5,
                        int32_t length = 300) {
        rqfixtures::SessionContents contents;
        contents.sampleRate = 44100;
        contents.channels = 4;
        contents.length = length;
        contents.skipRows = 1;
        contents.calibration = {94.0, 101.5, 300.0, 80.0};
        contents.reference = reference;
        return File(name, rqfixtures::SessionBytes(contents));
    }
    // Every block holds one value telling position, ear and loudspeaker apart.
    std::string Ambient(const std::string& name = "a.qsa") {
        rqfixtures::AmbientContents contents;
        contents.sample = [](int p, int ear, int ls, int) {
            return static_cast<float>((1 << ls) * (ear ? 128 : 1) + 16384 * p);
        };
        return File(name, rqfixtures::AmbientBytes(contents));
    }
    static std::vector<double> SessionChannel(int c, int n = 300) {
        std::vector<double> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = rqfixtures::SessionSample(c, i);
        return v;
    }
    std::string dir;
};

TEST_F(EntryFiles, OneSessionEntryGoesToTheChannelBeingLoadedWithItsCalibration) {
    const std::string path = Session();
    EntryState s(48000);
    s.dialogs.answers.push_back(ScriptedEntryDialogs::Load({2}));
    ASSERT_EQ(s.LoadChannel(1, path.c_str(), rq::kFileSession, true, 0, 1, 0, 8), 0);
    ASSERT_EQ(s.dialogs.sessions.size(), 1u);
    EXPECT_EQ(s.dialogs.sessions[0].header.channelCount, 4);
    EXPECT_EQ(s.dialogs.sessions[0].path, path);

    const rq::ChannelData& ch = s.store[1];
    EXPECT_EQ(ch.loadedSamples, SessionChannel(2));
    EXPECT_EQ(ch.channelName, path + " (Channel 2)");
    EXPECT_EQ(s.names[1], path + " (Channel 2)");
    EXPECT_STREQ(ch.filePath, path.c_str());
    EXPECT_EQ(ch.fileType, rq::kFileSession);
    EXPECT_EQ(ch.splOffsetDb, 0.0);   // 300 is out of range
    EXPECT_EQ(ch.splReference, 1.0);  // 0.5 is not above 1
    EXPECT_EQ(ch.splAvailable, 1);
    EXPECT_EQ(s.store[0].sampleCount, 0);
    EXPECT_EQ(s.sessionItem[0], -1);
    EXPECT_EQ(s.sessionItem[1], 2);
    EXPECT_EQ(s.SampleRate(), 44100);
    ASSERT_EQ(s.recorder.Texts(),
              (std::vector<std::string>{"File sample rate differs from current rate.\nSample "
                                        "rate will be set to 44100 Hz"}));
    EXPECT_EQ(s.forwards, 1);
    EXPECT_EQ(s.secondLoads, 0);
}

TEST_F(EntryFiles, TwoSessionEntriesFillBothChannelsAndClearTheSavedRanges) {
    const std::string path = Session("s.ses", 20.0);
    EntryState s(44100);
    for (rq::ViewSlot& v : s.viewSlots) v.rangeSaved = 1;
    s.dialogs.answers.push_back(ScriptedEntryDialogs::Load({3, 1}));
    ASSERT_EQ(s.LoadChannel(1, path.c_str(), rq::kFileSession, true, 0, 1, 0, 8), 0);
    EXPECT_EQ(s.store[0].loadedSamples, SessionChannel(3));  // first slot: channel 0
    EXPECT_EQ(s.store[1].loadedSamples, SessionChannel(1));
    EXPECT_EQ(s.store[0].splOffsetDb, 80.0);
    EXPECT_EQ(s.store[1].splOffsetDb, 101.5);
    EXPECT_EQ(s.store[0].splReference, 20.0);
    EXPECT_EQ(s.sessionItem[0], 3);
    EXPECT_EQ(s.sessionItem[1], 1);
    for (const rq::ViewSlot& v : s.viewSlots) EXPECT_EQ(v.rangeSaved, 0);
    EXPECT_EQ(s.secondLoads, 1);
    EXPECT_TRUE(s.recorder.shown.empty());  // the rate was the file's already
}

TEST_F(EntryFiles, OutcomesThatLoadNothing) {
    const std::string good = Session();
    rqfixtures::SessionContents badContents;
    badContents.channels = 9;
    const std::string bad = File("bad.ses", rqfixtures::SessionBytes(badContents));
    const std::string missing = dir + "/missing.ses";
    struct Case {
        const char* what;
        std::string path;
        bool interactive;
        EntryOutcome outcome;
        int result;
        bool errorShown, dialogShown;
    } cases[] = {
        {"cancelled", good, true, EntryOutcome::kCancelled, -2, false, true},
        {"another file", good, true, EntryOutcome::kOtherFile, -2, false, true},
        {"invalid header", bad, true, EntryOutcome::kLoad, -2, true, false},
        {"missing file", missing, true, EntryOutcome::kLoad, -2, true, false},
        {"invalid header, restoring", bad, false, EntryOutcome::kLoad, -1, false, false},
        {"no stored entry, restoring", good, false, EntryOutcome::kLoad, -1, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EntryState s;
        s.store.Fill(0, {1.0, 2.0});
        s.sessionItem[0] = 7;  // outside the file's four channels
        ScriptedEntryDialogs::Answer a = ScriptedEntryDialogs::Load({0});
        a.outcome = k.outcome;
        s.dialogs.answers.push_back(a);
        EXPECT_EQ(s.LoadChannel(0, k.path.c_str(), rq::kFileSession, k.interactive, 0, 1, 0, 8),
                  k.result);
        EXPECT_EQ(s.store[0].loadedSamples, (std::vector<double>{1.0, 2.0}));
        EXPECT_EQ(s.dialogs.sessions.size(), k.dialogShown ? 1u : 0u);
        if (k.errorShown) {
            ASSERT_EQ(s.recorder.shown.size(), 1u);
            EXPECT_EQ(s.recorder.shown[0].text,
                      "Error occurred opening file\nFile will not be open");
            EXPECT_EQ(s.recorder.shown[0].caption, "Waring");
        } else {
            EXPECT_TRUE(s.recorder.shown.empty());
        }
    }
}

TEST_F(EntryFiles, LongSessionEntriesAreCutWithTheWarning) {
    const std::string path = Session("long.ses", 2.0, 70000);
    EntryState s(44100);
    s.dialogs.answers.push_back(ScriptedEntryDialogs::Load({0}));
    ASSERT_EQ(s.LoadChannel(0, path.c_str(), rq::kFileSession, true, 0, 1, 0, 8), 0);
    EXPECT_EQ(s.store[0].sampleCount, 65536);
    EXPECT_EQ(s.store[0].splOffsetDb, 94.0);  // found behind the file's full length
    ASSERT_EQ(s.recorder.shown.size(), 1u);
    EXPECT_EQ(s.recorder.shown[0].text,
              "The file exceeds the limit allowed (65536 samples).\nThe data will be truncated.");
}

TEST_F(EntryFiles, StoredSessionEntriesAreRestoredWithoutADialog) {
    const std::string a = Session("a.ses");
    const std::string b = Session("b.ses");
    struct Case {
        const char* what;
        int32_t items[2];
        std::string paths[2];
        std::vector<double> expected[2];
    } cases[] = {
        {"a pair", {3, 1}, {a, a}, {SessionChannel(3), SessionChannel(1)}},
        {"one entry from each of two files",
         {1, 2},
         {a, b},
         {SessionChannel(1), SessionChannel(2)}},
        {"the right channel's entry in the first slot", {2, -1}, {"", a}, {{}, SessionChannel(2)}},
        {"an entry the file does not have is dropped", {0, 7}, {a, a}, {SessionChannel(0), {}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EntryState first;
        first.sessionItem[0] = k.items[0];
        first.sessionItem[1] = k.items[1];
        for (int c = 0; c < 2; ++c) {
            std::snprintf(first.store[c].filePath, rq::kPathBytes, "%s", k.paths[c].c_str());
            first.store[c].fileType = rq::kFileSession;
        }
        EntryState s(44100);
        Restore(s, first.SerializeState());
        EXPECT_TRUE(s.dialogs.sessions.empty());
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(s.store[c].loadedSamples, k.expected[c]) << c;
            EXPECT_EQ(s.sessionItem[c],
                      k.expected[c].empty() ? -1 : k.items[k.items[c] < 0 ? 0 : c])
                << c;
        }
        EXPECT_TRUE(s.recorder.shown.empty());
    }
}

TEST_F(EntryFiles, SessionPairSurvivesInvertAndARoundTrip) {
    const std::string path = Session();
    EntryState s(44100);
    s.dialogs.answers.push_back(ScriptedEntryDialogs::Load({3, 1}));
    ASSERT_EQ(s.LoadChannel(0, path.c_str(), rq::kFileSession, true, 0, 1, 0, 8), 0);
    s.InvertChannels();
    EXPECT_EQ(s.sessionItem[0], 1);
    EXPECT_EQ(s.sessionItem[1], 3);
    EntryState again(44100);
    EXPECT_EQ(Restore(again, s.SerializeState()), 2);
    EXPECT_EQ(again.store[0].loadedSamples, SessionChannel(1));
    EXPECT_EQ(again.store[1].loadedSamples, SessionChannel(3));
    EXPECT_EQ(again.store[0].splOffsetDb, 101.5);
    EXPECT_EQ(again.store[0].channelName, path + " (Channel 1)");
    // Clearing a channel empties its slot, so the next save stores nothing for it.
    again.ClearChannel(1);
    EXPECT_EQ(again.sessionItem[1], -1);
    EXPECT_EQ(again.sessionItem[0], 1);
}

TEST_F(EntryFiles, AmbientEntriesAtTheChosenSeatAndAfterARestart) {
    const std::string path = Ambient();
    EntryState s(44100);
    // Seat "Row 1 - Right" (9) wins over the head position.
    s.dialogs.answers.push_back(ScriptedEntryDialogs::Load({18, 8}, 3, 9));
    ASSERT_EQ(s.LoadChannel(0, path.c_str(), rq::kFileCarAmbient, true, 0, 1, 0, 7), 0);
    const double p9 = 16384.0 * 9;
    EXPECT_EQ(s.store[0].loadedSamples[100], 1 + 32 + 64 + 4 + 8 + 16 + 6 * p9);
    EXPECT_EQ(s.store[1].loadedSamples[100], 2 * 128 + p9);
    EXPECT_EQ(s.store[0].sampleCount, 4096);
    EXPECT_EQ(s.store[0].channelName, path + " (Left ear Total)");
    EXPECT_EQ(s.store[1].channelName, path + " (Loudsp.Front Center - RIGHT ear)");
    EXPECT_EQ(s.store[0].splAvailable, 0);
    EXPECT_EQ(s.store[0].fileType, rq::kFileCarAmbient);
    EXPECT_EQ(s.SampleRate(), 48000);
    EXPECT_EQ(s.recorder.shown.size(), 1u);  // the rate change
    EXPECT_EQ(s.ambientHeadPosition, 3);
    EXPECT_EQ(s.ambientSeat, 9);
    EXPECT_EQ(s.ambientItem[0], 18);
    EXPECT_EQ(s.ambientItem[1], 8);

    // Refresh rereads each channel at the position it was read at, even after the dialog
    // chose another one for a later load.
    s.ambientSeat = 0;
    s.ambientHeadPosition = 5;
    ASSERT_EQ(s.LoadChannel(0, path.c_str(), rq::kFileCarAmbient, false, 0, 1, 0, 7), 0);
    EXPECT_EQ(s.store[0].loadedSamples[100], 1 + 32 + 64 + 4 + 8 + 16 + 6 * p9);
    EXPECT_EQ(s.dialogs.ambients.size(), 1u);

    // After a restart head position and seat are gone: the driver's seat, standard head.
    EntryState restarted(48000);
    EXPECT_EQ(Restore(restarted, s.SerializeState()), 2);
    EXPECT_EQ(restarted.store[0].loadedSamples[100], 1 + 32 + 64 + 4 + 8 + 16);
    EXPECT_EQ(restarted.store[1].loadedSamples[100], 2 * 128);
    EXPECT_TRUE(restarted.dialogs.ambients.empty());
}

TEST_F(EntryFiles, AmbientDialogOutcomes) {
    const std::string path = Ambient();
    std::vector<unsigned char> other = rqtest::ReadBytes(path);
    other[0] = 'X';
    const std::string wrong = File("wrong.qsa", other);
    struct Case {
        const char* what;
        std::string path;
        ScriptedEntryDialogs::Answer answer;
        int result;
        double value;  // channel 1's first sample, -1 when nothing loads
        bool refused;  // the dialog showed the error and closed
    } cases[] = {
        {"the head position when the seat is the driver's", path,
         ScriptedEntryDialogs::Load({7}, 5, 0), 0, 128 + 16384.0 * 5, false},
        {"cancelled", path, {EntryOutcome::kCancelled, {7}, 2, 8, true}, -2, -1, false},
        {"another identifier", wrong, ScriptedEntryDialogs::Load({7}), -2, -1, true},
        {"no file", dir + "/none.qsa", ScriptedEntryDialogs::Load({7}), -2, -1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EntryState s;
        s.dialogs.answers.push_back(k.answer);
        EXPECT_EQ(s.LoadChannel(1, k.path.c_str(), rq::kFileCarAmbient, true, 0, 1, 0, 7),
                  k.result);
        ASSERT_EQ(s.dialogs.ambients.size(), 1u);
        EXPECT_EQ(s.dialogs.ambients[0].header.state == rq::AmbientHeaderState::kValid, !k.refused);
        if (k.value < 0) {
            EXPECT_EQ(s.store[1].sampleCount, 0);
        } else {
            ASSERT_EQ(s.store[1].sampleCount, 4096);
            EXPECT_EQ(s.store[1].loadedSamples[0], k.value);
            EXPECT_EQ(s.ambientPosition[1], 5);
        }
        if (k.refused) {
            ASSERT_EQ(s.recorder.shown.size(), 1u);
            EXPECT_EQ(s.recorder.shown[0].text,
                      "Error occurred opening file\nFile will not be open");
            EXPECT_EQ(s.recorder.shown[0].caption, "Waring");
        }
    }
}

}  // namespace
