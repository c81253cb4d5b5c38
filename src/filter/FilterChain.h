// FilterChain: the filter stage of the channel pipeline, and the rules the filter window holds
// its values by.
//
//   loaded samples -> DC reject -> IIR (up to eight biquads) -> notch -> gain -> delay
//
// The chain is a SampleStage: the channel store runs it whenever it derives a channel's
// working samples (a load, the Normalize box, ApplyFilters), always on a fresh copy of the
// loaded samples and from zeroed delay lines, so the result depends only on the loaded
// samples and the settings. ApplyFilters is the one entry for "the settings changed": it
// makes the store derive the channels again, records whether the chain changes them, and
// lets the views follow.
//
// Bypass restores the loaded samples of a channel and keeps them while the box is set; the
// next ApplyFilters of that channel ends it (any change of a setting applies the filters
// again). The chain keeps one DC-reject cascade and one IIR cascade for both channels: it is
// run for one channel at a time, on the user-interface thread.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "dsp/Iir.h"
#include "engine/ChannelStore.h"
#include "engine/Results.h"
#include "filter/FilterDesign.h"
#include "filter/FilterSettings.h"

namespace rq {

// What ApplyFilters changes. The plug-in implements it over its store, its results and its
// windows; StoreFilterTarget covers the portable part.
class FilterTarget {
public:
    virtual ~FilterTarget() = default;
    virtual int SampleCount(int channel) const = 0;
    // Drops the channel's derived results (selection mode) and derives its working samples
    // again from the loaded ones, through the chain.
    virtual void RederiveChannel(int channel) = 0;
    virtual void SetFilterApplied(int channel, int applied) = 0;
    // The current view (and every other open view of the samples) follows.
    virtual void RebuildViews() = 0;
    // The chain turned finite samples into infinities or NaN (huge input): the channel went
    // silent and the user is to be told ("Data Overflow").
    virtual void ReportOverflow(int /*channel*/) {}
};

class StoreFilterTarget : public FilterTarget {
public:
    // `applied` points at the two filterApplied words; `rebuild` may be empty.
    StoreFilterTarget(ChannelStore& store, ResultsEngine& engine, int* applied,
                      std::function<void()> rebuild = {})
        : store_(store), engine_(engine), applied_(applied), rebuild_(std::move(rebuild)) {}
    int SampleCount(int c) const override { return store_[c].sampleCount; }
    void RederiveChannel(int c) override;
    void SetFilterApplied(int c, int applied) override {
        if (applied_) applied_[c == 1 ? 1 : 0] = applied;
    }
    void RebuildViews() override {
        if (rebuild_) rebuild_();
    }
    void ReportOverflow(int c) override {
        if (onOverflow) onOverflow(c);
    }
    std::function<void(int)> onOverflow;  // tells the user; may be empty

private:
    ChannelStore& store_;
    ResultsEngine& engine_;
    int* applied_;
    std::function<void()> rebuild_;
};

class FilterChain : public SampleStage {
public:
    FilterSettings settings[2];  // 0 left or mono, 1 right
    bool linked = false;         // "Link Channel": both channels are processed together

    void SetSampleRate(int rate) { fs_ = rate; }
    int SampleRate() const { return fs_; }

    // The stage of the pipeline: runs channel c's chain over `samples` in place. Samples the
    // chain made infinite or NaN are never handed on: the channel goes silent (zeros, as an
    // overflowing file does when it loads) and Overflowed(c) says so until the next run.
    void Apply(int channel, std::vector<double>& samples) override;
    bool Overflowed(int channel) const { return overflowed_[channel == 1 ? 1 : 0]; }
    // Runs `s` over x[0..n) at the chain's rate, from zeroed delay lines. Returns whether a
    // stage changed anything (a filter ran, the gain is not 1 or the delay not 0).
    int Run(const FilterSettings& s, double* x, int n);

    // Channel 0, 1, or -1 for both (both as well while linked): the store derives the
    // channels again through the chain, filterApplied is set, an overflow is reported, the
    // views follow.
    void ApplyFilters(FilterTarget& target, int channel);
    // Bypass on: the loaded samples come back (settings and filterApplied unchanged).
    void Bypass(FilterTarget& target, int channel);
    // Settings back to the defaults, samples restored, filterApplied 0.
    void Reset(FilterTarget& target, int channel);
    bool Bypassed(int channel) const { return bypassed_[channel == 1 ? 1 : 0]; }
    // Ends a bypass without deriving the channel (its owner derives it next).
    void EndBypass(int channel) { bypassed_[channel == 1 ? 1 : 0] = false; }
    // The two channels' settings and bypasses change places (their responses did).
    void SwapChannels() {
        std::swap(settings[0], settings[1]);
        std::swap(bypassed_[0], bypassed_[1]);
    }

    // Whether settings `s` change a response at all.
    static int Modifies(const FilterSettings& s, int fs);

    // The biquads of the last IIR design (tests, benchmarks).
    const dsp::BiquadTaps& IirTaps() const { return iirTaps_; }

private:
    int fs_ = 48000;                     // Hz
    bool bypassed_[2] = {false, false};  // the channel shows its loaded samples
    bool overflowed_[2] = {false, false};  // the last run left non-finite samples (silenced)
    dsp::BiquadTaps dcTaps_;             // the DC reject, designed for fs_ when used
    dsp::BiquadState dcState_;
    dsp::BiquadTaps iirTaps_;  // the current channel's IIR design, up to 8 biquads
    dsp::BiquadState iirState_;
};

// ---- the value rules of the filter window (what a typed or wheeled value becomes)

double HoldGain(double v, int gainUnit);                // -1e15 .. 1e15, or -300 .. 300 dB
double HoldDelay(double v, int delayUnit, int fs);      // +-65536 samples, or the same in msec
double HoldLowFreq(double v, const FilterSettings& s);  // band-pass: <= highFreq; then >= 0
double HoldHighFreq(double v, const FilterSettings& s, int fs);  // <= fs/2; band-pass >= low
double HoldNotchFreq(double v, int fs);                          // 0 .. fs / 2
double HoldNotchQ(double v);                                     // 0.1 .. 200
// A value carried into another unit: dB 20 log10(|g| + 1e-15) / linear 10^(g / 20); msec
// d / fs x 1000 / samples floor(d / 1000 x fs + 0.5).
double ConvertGain(double v, int toUnit);
double ConvertDelay(double v, int toUnit, int fs);
// The frequency limits of a new rate applied to settings directly: when fs / 2 is below
// highFreq, lowFreq becomes fs / 4 if it is above fs / 2 too, and highFreq fs / 2.
void HoldToRate(FilterSettings& s, int fs);

}  // namespace rq
