// Helpers shared by the test executables.
#pragma once
#include <string>
#include <vector>

#include "analysis/Progress.h"

namespace rqtest {

// A Progress that records what it was told and cancels at step `cancelAt` (1-based; 0 never).
class ScriptedProgress final : public rq::Progress {
public:
    explicit ScriptedProgress(int cancelAt = 0) : cancelAt_(cancelAt) {}
    void Begin(int steps) override {
        ++begins;
        lastSteps = steps;
    }
    bool Step() override {
        ++steps;
        return cancelAt_ == 0 || steps < cancelAt_;
    }
    void End(int status) override {
        ++ends;
        lastStatus = status;
    }

    int begins = 0, ends = 0, steps = 0, lastSteps = 0, lastStatus = 1;

private:
    int cancelAt_;
};

// A fresh, empty folder for files a test writes (removed again by the caller if it likes).
std::string TempDir(const std::string& tag);
// Whole file as bytes; empty when it does not open.
std::vector<unsigned char> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
// The names in a folder, sorted; hidden names included.
std::vector<std::string> ListDir(const std::string& dir);
bool MakeDir(const std::string& dir);
// Removes a folder and everything in it (quietly: what cannot go stays).
void RemoveTree(const std::string& dir);
// Path of a file of the real measured responses, or "" when they are not beside the project.
std::string SharedIr(const std::string& name);
// The bytes of a 16-bit PCM wave file holding `channels` (equal lengths, interleaved; each
// value rounded and held to the 16-bit range).
std::vector<unsigned char> PcmWave16(const std::vector<std::vector<double>>& channels, int rate);

}  // namespace rqtest
