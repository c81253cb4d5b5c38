// ChannelStore: the two channels and the one pipeline that derives their working samples.
//
//   loaded samples --(filter stage)--> --(Normalize: x 1/fullScale)--> working samples
//
// Loading fills a channel's loaded samples (Fill) and prepares it (Prepare: overflow check,
// whole-file selection, pipeline, arrival). Whatever later changes how the working samples
// follow from the loaded ones (the Normalize box, the filter chain) calls
// DeriveWorkingSamples, which always starts again from the loaded samples, so no change can
// accumulate rounding or carry filter state from one run to the next.
//
// The store knows nothing of results: whoever changes samples tells the results engine
// (PlugInState::InvalidateChannel does both). Nothing here shows a message; Prepare reports
// an overflow for the caller to tell the user.
#pragma once

#include <vector>

#include "engine/Channel.h"

namespace rq {

// The filter stage of the pipeline. The filter chain sets one; without it the stage passes
// the samples through.
class SampleStage {
public:
    virtual ~SampleStage() = default;
    // Filters channel `channel`'s samples in place; they arrive as the loaded samples.
    virtual void Apply(int channel, std::vector<double>& samples) = 0;
};

class ChannelStore {
public:
    explicit ChannelStore(double fullScale = 32768.0);

    ChannelData channels[2];
    double fullScale = 32768.0;  // Normalize divides by it
    double invFullScale = 1.0 / 32768.0;
    SampleStage* filterStage = nullptr;  // not owned; null: identity
    // Longest channel a load keeps (longer files are cut to it, with the plug-in's warning)
    // and the results engine analyses: kMaxSamples, the plug-in's limit, unless a caller
    // that wants whole long responses (the command-line tool) raises it, at most to
    // kLongestSamples. Memory and work grow in proportion.
    int sampleLimit = kMaxSamples;

    ChannelData& operator[](int c) { return channels[c == 1 ? 1 : 0]; }
    const ChannelData& operator[](int c) const { return channels[c == 1 ? 1 : 0]; }
    bool Binaural() const { return channels[1].sampleCount > 0; }

    // Puts a reader's samples into channel c as its loaded samples (the working samples
    // follow with Prepare).
    void Fill(int c, std::vector<double> loaded);
    // Post-load preparation: the overflow check of the loaded samples (a NaN, an infinity
    // or a positive denormal anywhere makes the whole channel silent; returns true then),
    // the whole file as selection and selector range, the pipeline, the arrival sample.
    bool Prepare(int c, int fileType);
    // Prepare in its two halves, for a load that puts a new rate in force between them: the
    // selection and the overflow check (true: silenced), then the pipeline, the arrival and
    // the file type.
    bool CheckLoaded(int c);
    void FinishPrepare(int c, int fileType);
    // The pipeline: working samples from the loaded samples.
    void DeriveWorkingSamples(int c);
    // First sample above a tenth of the peak or above the noise gate of the sample scale.
    static int DetectArrival(const std::vector<double>& samples);
    // Empties channel c's storage (samples, selection, arrival, names, path, calibration);
    // the label, the file type, the Normalize state and the colours stay.
    void Reset(int c);
    // Swaps the two records; the curve colours stay with their index.
    void SwapChannels();
    // Channel c's working samples at the scale of its file: Normalize undone.
    std::vector<double> FileScaleSamples(int c) const;
    // Counts the changes of the responses the channels hold: every Fill and Reset. A swap
    // keeps them, and so does a new derivation of the working samples (Normalize, filters).
    unsigned Generation() const { return generation_; }

private:
    unsigned generation_ = 0;
};

}  // namespace rq
