// A restored state followed by a sequence of what the main window does: choose views (each
// built through the view runner), Normalize, Invert, Clear, loads, sample rates, band
// division, spectrum settings, units, diff and sum, and a save and restore of the state.
// The first 562 bytes are the state block; each later pair of bytes is one operation.
#include <cstdlib>

#include "FuzzPlugIn.h"
#include "analysis/Progress.h"
#include "engine/ViewCatalogue.h"
#include "graph2d/GraphModel.h"
#include "plugin/PlugInState.h"

namespace {

constexpr int kRates[] = {8000, 16000, 22050, 44100, 48000, 96000};
constexpr int kFftLengths[] = {256, 1024, 4096, 16384, 65536};

void Build(rq::PlugInState& s, rq::GraphModel& graph) {
    rq::NullProgress progress;
    s.BuildView(graph, progress);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rqfuzz::PrepareFixtures();
    rq::PlugInState s(48000, 1);
    rq::GraphModel graph;
    const std::vector<unsigned char> block = rqfuzz::StateBlock(data, size);
    s.RestoreState(block.data(), static_cast<int>(block.size()));
    size_t at = rq::kStateBytes;
    int steps = 0;
    while (at + 1 < size && steps++ < 24) {
        const int op = data[at] % 13, arg = data[at + 1];
        at += 2;
        const int c = arg & 1;
        switch (op) {
            case 0: {  // a view, by its slot
                const rq::ViewDescriptor& v = rq::ViewOfSlot(arg % rq::kViewSlotCount);
                s.previousViewCode = s.viewCode;
                s.viewCode = v.code;
                s.options.phaseView = v.phaseView;
                s.selectedXUnit = s.selectedYUnit = -1;
                s.SetViewCaptions(graph);
                Build(s, graph);
                break;
            }
            case 1: s.SetNormalize(c, (arg >> 1) & 1); break;
            case 2: s.InvertChannels(); break;
            case 3: s.ClearChannel(c); break;
            case 4: s.SetSampleRate(kRates[(arg >> 1) % 6]); break;
            case 5: s.SetBandDivision(arg & 2 ? 7 : 21); break;
            case 6:
                s.options.fftLength = kFftLengths[(arg >> 1) % 5];
                for (int k = 0; k < 2; ++k) s.InvalidateChannel(k, rq::kInvalidateSpectrum);
                break;
            case 7:
                s.options.windowType = (arg >> 1) % 9;
                for (int k = 0; k < 2; ++k) s.InvalidateChannel(k, rq::kInvalidateSpectrum);
                break;
            case 8:
                s.options.smoothing = s.smoothingChoices[(arg >> 1) % 10];
                s.engine.DropMagnitudes();
                break;
            case 9: {  // units of the current view's axes
                const rq::ViewDescriptor* v = s.CurrentView();
                if (!v) break;
                const int xi = (arg >> 2) % 4, yi = (arg >> 4) % 4;
                s.selectedXUnit = xi < v->xUnits.count ? v->xUnits.items[xi].code : -1;
                s.selectedYUnit = yi < v->yUnits.count ? v->yUnits.items[yi].code : -1;
                s.ConvertCurvesToSelectedUnits(graph, false);
                break;
            }
            case 10:
                s.diffActive = arg & 2 ? 1 : 0;
                s.addActive = !s.diffActive && (arg & 4) ? 1 : 0;
                Build(s, graph);
                break;
            case 11: {  // one of the harness's files into a channel
                const int f = (arg >> 1) % rqfuzz::kFixtureCount;
                // Session and ambient loads read the entries of the channel's items.
                s.sessionItem[c] = s.ambientItem[c] = (arg >> 4) % 3;
                s.LoadChannel(c, rqfuzz::kFixtureFiles[f], rqfuzz::kFixtureTypes[f], false,
                              kRates[(arg >> 3) % 6], 1 + ((arg >> 6) & 1), 0, 1);
                break;
            }
            case 12: {
                const std::vector<unsigned char> saved = s.SerializeState();
                s.RestoreState(saved.data(), static_cast<int>(saved.size()));
                break;
            }
        }
    }
    return 0;
}
