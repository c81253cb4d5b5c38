#include "plugin/PlugInState.h"

#include "analysis/Spectrum.h"
#include "analysis/Speech.h"

#include "analysis/Binaural.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace rq {

namespace {

// Initial units of the 23 view slots: code, display x / y, base (saved-range) x / y.
struct SlotInit {
    int code, xUnit, yUnit, baseX, baseY;
};
constexpr SlotInit kSlotInit[kViewSlotCount] = {
    {0, 3, 0, 3, 0},   {32, 6, 2, 6, 0},  {64, 6, 7, 6, 8},  {64, 6, 7, 6, 8},  {64, 6, 4, 6, 5},
    {64, 6, 4, 6, 5},  {96, 4, 2, 3, 0},  {97, 4, 2, 3, 0},  {98, 6, 4, 6, 3},  {99, 6, 0, 6, 0},
    {100, 6, 2, 6, 0}, {101, 6, 2, 6, 0}, {103, 6, 4, 6, 3}, {104, 6, 2, 6, 0}, {105, 6, 0, 6, 0},
    {106, 6, 0, 6, 0}, {352, 4, 0, 4, 0}, {353, 6, 2, 6, 0}, {354, 4, 0, 4, 0}, {355, 6, 4, 6, 3},
    {356, 6, 2, 6, 2}, {357, 6, 4, 6, 3}, {107, 4, 0, 3, 0},
};

constexpr Colour kColourSets[4][8] = {
    {0xFFFFFF, 0xAFAFAF, 0x787878, 0x8080BF, 0xFF731E, 0x808040, 0x808000, 0x48FD36},
    {0x2727FD, 0x36FDED, 0x48FD36, 0xFF4157, 0xFDF636, 0x3685FD, 0xD2D2D2, 0x408000},
    {0x000000, 0xAFAFAF, 0x383838, 0x8080BF, 0x808080, 0x808040, 0x808000, 0x48FD36},
    {0x2727FD, 0x16BEBA, 0x48FD36, 0xFF4157, 0xFDF636, 0x3685FD, 0x282828, 0x408000},
};

void PutLe32(unsigned char* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}

int32_t GetLe32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

void ResetChannelStorage(ChannelData& ch) {
    FreeVector(ch.samples);
    FreeVector(ch.loadedSamples);
    ch.sampleCount = 0;
    ch.selStart = ch.selEnd = ch.selectorStart = ch.selectorEnd = 0;
    ch.arrivalIndex = 0;
    ch.splOffsetDb = 0.0;
    ch.splReference = 1.0;
    ch.splAvailable = 1;
    std::memset(ch.filePath, 0, sizeof ch.filePath);
    std::memset(ch.channelName, 0, sizeof ch.channelName);
}

}  // namespace

PlugInState::PlugInState(const HostAnswers& host) {
    const int rate = host.rate;
    messages = &silent_;
    sampleRate = rate;
    fullScale = host.sampleFormat == 2 ? 2147483392.0 : 32768.0;
    invFullScale = 1.0 / fullScale;

    // The plug-in's copies of the kernels' tables (the kernels own the values).
    std::copy(rq::modulationFrequencies.begin(), rq::modulationFrequencies.end(),
              modulationFrequencies);
    smoothingChoices[0] = 0;  // "None"
    std::copy(rq::smoothingChoices.begin(), rq::smoothingChoices.end(), smoothingChoices + 1);
    std::copy(rq::octaveEdges().begin(), rq::octaveEdges().end(), octaveEdges);
    std::copy(rq::thirdOctaveEdges().begin(), rq::thirdOctaveEdges().end(), thirdOctaveEdges);
    for (int i = 0; i < kWindowCount; ++i) {
        windowTable[i].code = i;
        // The names are format literals; formatting them once yields the shown names.
        std::snprintf(windowTable[i].name, sizeof windowTable[i].name, kWindowNames[i], 0);
    }

    for (int s = 0; s < kViewSlotCount; ++s) {
        ViewSlot& v = viewSlots[s];
        v.viewCode = kSlotInit[s].code;
        v.xUnit = kSlotInit[s].xUnit;
        v.yUnit = kSlotInit[s].yUnit;
        v.rangeXUnit = kSlotInit[s].baseX;
        v.rangeYUnit = kSlotInit[s].baseY;
    }

    std::memcpy(colourSets, kColourSets, sizeof kColourSets);
    std::strcpy(channels[0].channelLabel, "left");
    std::strcpy(channels[1].channelLabel, "right");
    for (int c = 0; c < 2; ++c) {
        ResetChannelStorage(channels[c]);
        std::memcpy(channels[c].curveColours, colourSets[c], sizeof channels[c].curveColours);
    }

    openOptions.rawSampleRate = rate;
    openOptions.rawChannelCount = 1;
    openOptions.rawOpenAll = 0;
    openOptions.filterIndex = 1;
    optionsCopy = options;

    maxLagSamples = static_cast<int>(std::floor(rate * 0.001));
    BuildBandFilters(bands, options.bandDivision, rate);
    BuildErbFilters(erb, rate, erbLowHz, erbHighHz);
}

PlugInState::~PlugInState() {
    FreeVector(diffSumBackup);
    InvalidateChannel(0, kInvalidateNewData);
    InvalidateChannel(1, kInvalidateNewData);
    FreeErbFilters(erb);
    FreeBandFilters(bands);
}

void PlugInState::InvalidateChannel(int c, int mode) {
    if (c < 0 || c > 1) return;
    ChannelData& ch = channels[c];
    if (mode == kInvalidateNewData) {
        ResetChannelStorage(ch);
        sessionItem[c] = -1;
        ambientItem[c] = -1;
    }
    // Spectrum family, band parameters, and the transfer function that uses both spectra.
    ch.FreeSpectrumResults();
    ch.fftSizeUsed = 0;
    ch.FreeBandResults();
    FreeVector(itfCurve);
    if (mode == kInvalidateNewData || mode == kInvalidateSelection) {
        FreeVector(ch.etcCurve);
        FreeVector(ch.schroederCurve);
        ch.speechValid = 0;
    }
    FreeBinauralResults();
}

void ChannelData::FreeSpectrumResults() {
    FreeVector(spectrum);
    FreeVector(magnitude);
    FreeVector(phaseWrapped);
    FreeVector(phaseUnwrapped);
    FreeVector(groupDelayWrapped);
    FreeVector(groupDelayUnwrapped);
    FreeVector(cepstrumCurve);
}

void ChannelData::FreeBandResults() {
    for (auto* v : {&edtBand, &t20Band, &t30Band, &c50Band, &c80Band, &d50Band, &d80Band, &l50Band,
                    &l80Band, &tsBand, &st1Band, &st2Band})
        FreeVector(*v);
    energyParamsValid = 0;
    reverbValid = 0;
}

void PlugInState::FreeBinauralResults() {
    FreeVector(iaccCurve);
    FreeVector(itdGccCurve);
    FreeVector(iaccLagErb);
    FreeVector(itdErb);
    FreeVector(ildErb);
}

void PlugInState::PrepareChannel(int c, int type) {
    ChannelData& ch = channels[c];
    const int n = ch.sampleCount;
    ch.fftSizeUsed = options.fftLength;
    ch.selStart = ch.selectorStart = 0;
    ch.selEnd = ch.selectorEnd = n - 1;
    ch.loadedSamples = ch.samples;

    // NaN or positive denormal anywhere: the data cannot be trusted, the channel goes silent.
    for (int i = 0; i < n; ++i) {
        double v = ch.samples[i];
        int cls = std::fpclassify(v);
        if (cls == FP_NAN || (cls == FP_SUBNORMAL && v > 0)) {
            std::fill(ch.samples.begin(), ch.samples.end(), 0.0);
            messages->Show("Data Overflow", "Warning", MsgButtons::Ok);
            break;
        }
    }

    if (ch.normalized == 1)
        for (double& v : ch.samples) v *= invFullScale;

    double peak = 0.0;
    for (double v : ch.samples) peak = std::max(peak, std::fabs(v));
    const double g = peak < 2.0 ? 1.0 : (peak < 65536.0 ? 32768.0 : 2147483520.0);
    ch.arrivalIndex = n;
    for (int i = 0; i < n; ++i) {
        double a = std::fabs(ch.samples[i]);
        if (a > 0.1 * peak || a > 0.008 * g) {
            ch.arrivalIndex = i;
            break;
        }
    }
    ch.fileType = type;
}

void PlugInState::SetNormalize(int c, int checked) {
    ChannelData& ch = channels[c];
    ch.normalized = checked ? 1 : 0;
    if (ch.sampleCount == 0) return;  // recorded; the next load applies it
    InvalidateChannel(c, kInvalidateSelection);
    const double f = ch.normalized ? invFullScale : fullScale;
    for (double& v : ch.samples) v *= f;
    OnSamplesChanged();
}

void PlugInState::InvertChannels() {
    // The records swap whole; the curve colours stay with their index.
    Colour keep0[8], keep1[8];
    std::memcpy(keep0, channels[0].curveColours, sizeof keep0);
    std::memcpy(keep1, channels[1].curveColours, sizeof keep1);
    std::swap(channels[0], channels[1]);
    std::memcpy(channels[0].curveColours, keep0, sizeof keep0);
    std::memcpy(channels[1].curveColours, keep1, sizeof keep1);
    InvalidateChannel(0, kInvalidateMode4);
    ShowChannelName(0, channels[0].channelName);
    ShowChannelName(1, channels[1].channelName);
    OnSamplesChanged();
}

void PlugInState::ClearChannel(int c) {
    InvalidateChannel(c, kInvalidateNewData);
    ShowChannelName(c, "");
    diffActive = 0;
    addActive = 0;
    OnSamplesChanged();
}

void PlugInState::SetSampleRate(int rate) {
    if (rate < 0) rate = 0;
    if (rate == sampleRate) return;
    sampleRate = rate;
    double lagMs = 0.0;
    maxLagSamples =
        ReadLagBox(lagMs) ? MaxLagSamples(lagMs, rate) : static_cast<int>(std::floor(rate * 0.001));
    FreeBandFilters(bands);
    BuildBandFilters(bands, options.bandDivision, rate);
    FreeErbFilters(erb);
    BuildErbFilters(erb, rate, erbLowHz, erbHighHz);
    // Everything measured in bands, in seconds or against the ERB bank is stale now; so are
    // the band-averaged magnitudes and the transfer function built from them.
    for (ChannelData& ch : channels) {
        ch.FreeBandResults();
        ch.speechValid = 0;
        FreeVector(ch.magnitude);
    }
    FreeBinauralResults();
    FreeVector(itfCurve);
    OnSampleRateChanged();
}

std::vector<unsigned char> PlugInState::SerializeState() const {
    std::vector<unsigned char> b(kStateBytes, 0);
    unsigned char* p = b.data();
    PutLe32(p + 0, sessionItem[0]);
    PutLe32(p + 4, sessionItem[1]);
    PutLe32(p + 8, ambientItem[0]);
    PutLe32(p + 12, ambientItem[1]);
    PutLe32(p + 16, openOptions.rawSampleRate);
    PutLe32(p + 20, openOptions.rawChannelCount);
    PutLe32(p + 24, openOptions.rawOpenAll);
    PutLe32(p + 28, openOptions.filterIndex);
    int off = 32;
    for (int c = 0; c < 2; ++c) {
        // The path slot is zero-padded; a path that fills the slot keeps its last byte 0.
        std::memcpy(p + off, channels[c].filePath, kPathBytes - 1);
        off += kPathBytes;
        PutLe32(p + off, channels[c].fileType);
        off += 4;
    }
    return b;
}

int PlugInState::RestoreState(const unsigned char* block, int size) {
    if (!block || size < kStateBytes) return 0;
    sessionItem[0] = GetLe32(block + 0);
    sessionItem[1] = GetLe32(block + 4);
    ambientItem[0] = GetLe32(block + 8);
    ambientItem[1] = GetLe32(block + 12);
    openOptions.rawSampleRate = GetLe32(block + 16);
    openOptions.rawChannelCount = GetLe32(block + 20);
    openOptions.rawOpenAll = GetLe32(block + 24);
    openOptions.filterIndex = GetLe32(block + 28);

    int loaded = 0;
    int off = 32;
    for (int c = 0; c < 2; ++c) {
        // The stored path need not be terminated inside its slot: copy it into a buffer
        // one byte longer so it always is.
        char path[kPathBytes + 1] = {};
        std::memcpy(path, block + off, kPathBytes);
        off += kPathBytes;
        int type = GetLe32(block + off);
        off += 4;
        const OpenOptions& o = openOptions;
        int r = LoadChannel(c, path, type, false, o.rawSampleRate, o.rawChannelCount, o.rawOpenAll,
                            o.filterIndex);
        if (r != 0) continue;
        previousViewCode = viewCode;
        ++loaded;
        if (loaded == 1 && !controlsEnabled) {
            viewCode = 0;
            OnFirstLoad();
        }
        if (loaded == 2) {
            pairLoaded = 1;
            OnSecondLoad();
        }
    }
    if (loaded > 0) RunCurrentView();
    return loaded;
}

}  // namespace rq
