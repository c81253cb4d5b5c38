// FilterOperations: the commands of the filter chain, as the chain's owner (the plug-in
// state) offers them to the filter window. Each holds the value in its range (the rules of
// filter/FilterChain.h), stores it in channel c's settings (the other channel's too while
// they are linked), runs the chain again and has the views follow; the window only shows
// what was stored. UI thread only.
#pragma once

#include "filter/FilterChain.h"
#include "filter/FilterSettings.h"

namespace rq {

class FilterOperations {
public:
    enum class FilterField { Gain, Delay, LowFreq, HighFreq, NotchFreq, NotchQ };
    enum class FilterSwitch { DcReject, Iir, Notch };

    virtual ~FilterOperations() = default;

    virtual FilterChain& Chain() = 0;
    virtual const FilterSettings& FilterSettingsOf(int c) const = 0;
    // Whether channel c holds samples (what the window's tabs and "Link Channel" offer).
    virtual bool FilterChannelHasSamples(int c) const = 0;

    // A typed or wheeled value: equal to the stored one, nothing (false); otherwise held in
    // range, stored and applied.
    virtual bool SetFilterValue(int c, FilterField field, double v) = 0;
    virtual void SetFilterGainUnit(int c, int unit) = 0;   // the value is converted
    virtual void SetFilterDelayUnit(int c, int unit) = 0;  // the value is converted
    virtual void SetFilterSwitch(int c, FilterSwitch which, bool on) = 0;
    // Low-, band- or high-pass; a high edge below the low one is raised to it.
    virtual void SetFilterKind(int c, int kind) = 0;
    // The prototype and the slope it offers nearest the stored one.
    virtual void SetFilterPrototype(int c, int prototype) = 0;
    virtual void SetFilterSlope(int c, int order) = 0;
    // "Link Channel" from channel c: linking copies c's settings to the other. Refused
    // (false) while a channel holds no samples.
    virtual bool SetFilterLink(int c, bool on) = 0;
    virtual void CopyFilterSettings(int from) = 0;  // "Copy to Right/Left"
    virtual void SetFilterBypass(int c, bool on) = 0;
    virtual void ResetFilter(int c) = 0;
};

}  // namespace rq
