// A restored state followed by a sequence of the operations the plug-in's windows call: views
// by code and by their buttons and lists, the families, units, options, Normalize, Invert,
// Clear, loads, Refresh, sample rates, marker drags, diff and sum, the filter window's
// settings, and a save and restore of the state. Every operation builds the view as it does
// in the plug-in. The first 562 bytes are the state block; each later pair of bytes is one
// operation.
#include <cstdlib>

#include "FuzzPlugIn.h"
#include "analysis/Progress.h"
#include "engine/ViewCatalogue.h"
#include "graph2d/GraphModel.h"
#include "plugin/PlugInState.h"

namespace {

constexpr int kRates[] = {8000, 16000, 22050, 44100, 48000, 96000};
constexpr int kFftLengths[] = {256, 1024, 4096, 16384, 65536};
// Values for the filter window's fields: in range, at the edges and beyond them.
constexpr double kFieldValues[] = {-1e300, -70000, -3,  0,    0.05,  1,   2.5,
                                   48,     100,    440, 5000, 24000, 1e9, 1e300};

using Field = rq::PlugInState::FilterField;
using Switch = rq::PlugInState::FilterSwitch;

void FilterOperation(rq::PlugInState& s, int c, int arg) {
    const double v = kFieldValues[(arg >> 4) % 14];
    switch ((arg >> 1) % 8) {
        case 0: s.SetFilterValue(c, static_cast<Field>((arg >> 2) % 6), v); break;
        case 1: s.SetFilterSwitch(c, static_cast<Switch>((arg >> 2) % 3), (arg & 64) != 0); break;
        case 2: s.SetFilterKind(c, (arg >> 2) % 3); break;
        case 3: s.SetFilterPrototype(c, (arg >> 2) % 3); break;
        case 4: s.SetFilterLink(c, (arg & 4) != 0); break;
        case 5: s.SetFilterBypass(c, (arg & 4) != 0); break;
        case 6: s.ResetFilter(c); break;
        default:
            if (arg & 4)
                s.SetFilterGainUnit(c, (arg >> 3) & 1);
            else
                s.SetFilterDelayUnit(c, (arg >> 3) & 1);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rqfuzz::PrepareFixtures();
    rq::PlugInState s(48000, 1);
    rq::GraphModel graph;
    rq::NullProgress progress;
    s.viewGraph = &graph;
    s.viewProgress = &progress;
    const std::vector<unsigned char> block = rqfuzz::StateBlock(data, size);
    s.RestoreState(block.data(), static_cast<int>(block.size()));
    size_t at = rq::kStateBytes;
    int steps = 0;
    while (at + 1 < size && steps++ < 24) {
        const int op = data[at] % 18, arg = data[at + 1];
        at += 2;
        const int c = arg & 1;
        switch (op) {
            case 0: {  // a view, by its slot
                const rq::ViewDescriptor& v = rq::ViewOfSlot(arg % rq::kViewSlotCount);
                s.SelectView(v.code, v.phaseView);
                break;
            }
            case 1: s.SetNormalize(c, (arg >> 1) & 1); break;
            case 2: s.InvertChannels(); break;
            case 3: s.ClearChannel(c); break;
            case 4: s.SetSampleRate(kRates[(arg >> 1) % 6]); break;
            case 5: s.SetBandDivision(arg & 2 ? 7 : 21); break;
            case 6: s.SetFftLength(kFftLengths[(arg >> 1) % 5]); break;
            case 7: s.SetWindow((arg >> 1) % 9); break;
            case 8: s.SetSmoothing(s.smoothingChoices[(arg >> 1) % 10]); break;
            case 9: {  // units of the current view's axes
                const rq::ViewDescriptor* v = s.CurrentView();
                if (!v) break;
                const int xi = (arg >> 2) % 4, yi = (arg >> 4) % 4;
                s.SelectUnits(xi < v->xUnits.count ? v->xUnits.items[xi].code : -1,
                              yi < v->yUnits.count ? v->yUnits.items[yi].code : -1);
                break;
            }
            case 10: s.SetCombination((arg & 2) != 0, (arg & 4) != 0); break;
            case 11: {  // one of the harness's files into a channel, as the load button does
                const int f = (arg >> 1) % rqfuzz::kFixtureCount;
                // Session and ambient loads read the entries of the channel's items.
                s.sessionItem[c] = s.ambientItem[c] = (arg >> 4) % 3;
                const int r =
                    s.LoadChannel(c, rqfuzz::kFixtureFiles[f], rqfuzz::kFixtureTypes[f], false,
                                  kRates[(arg >> 3) % 6], 1 + ((arg >> 6) & 1), 0, 1);
                s.LoadFinished(c, r == 0);
                break;
            }
            case 12: {
                const std::vector<unsigned char> saved = s.SerializeState();
                s.RestoreState(saved.data(), static_cast<int>(saved.size()));
                break;
            }
            case 13:  // the view buttons, the measurement list and the families
                switch ((arg >> 1) % 4) {
                    case 0: s.SelectGroup(32 * ((arg >> 3) % 3)); break;
                    case 1: s.SelectOther((arg >> 3) % 12); break;
                    case 2: s.SelectMeasurement((arg >> 3) % 12); break;
                    default: s.SelectFamily((arg & 8) != 0); break;
                }
                break;
            case 14:  // the options panel's other rows
                switch ((arg >> 1) % 7) {
                    case 0:
                        s.SetBandFilter((arg >> 3) % 24 - 1 == -1 ? -99 : (arg >> 3) % 24);
                        break;
                    case 1: s.SetPhaseView((arg >> 3) % 4); break;
                    case 2: s.SetLag(kFieldValues[(arg >> 3) % 14]); break;
                    case 3: s.SetShowArrival((arg & 8) != 0); break;
                    case 4: s.SetShowSelectors((arg & 8) != 0); break;
                    case 5: s.SetShowSchroeder((arg & 8) != 0); break;
                    default: s.SetLogScale((arg & 8) != 0); break;
                }
                break;
            case 15: {  // a marker dragged anywhere, in the time view's unit
                const double p = kFieldValues[(arg >> 2) % 14] / 1000.0;
                if (arg & 2) {
                    graph.arrivalPos[c] = p;
                    s.MoveArrival();
                } else {
                    (c ? graph.selectorEnd : graph.selectorStart) = p;
                    s.MoveSelectors();
                }
                break;
            }
            case 16: FilterOperation(s, c, arg); break;
            case 17: s.Refresh(); break;
        }
    }
    return 0;
}
