#include "FuzzPlugIn.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "ir/RawFormats.h"
#include "ir/WavClass.h"
#include "plugin/PlugInState.h"
#include "EntryFiles.h"

namespace rqfuzz {

namespace {

// A decaying noise burst after a short delay: something every analysis can work on.
std::vector<double> Response(int n, double scale, unsigned seed) {
    std::vector<double> v(static_cast<size_t>(n), 0.0);
    unsigned s = seed;
    for (int i = 40; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(s >> 8) / 8388608.0) - 1.0;
        v[static_cast<size_t>(i)] = scale * noise * std::exp(-(i - 40) / 300.0);
    }
    return v;
}

}  // namespace

void PrepareFixtures() {
    static bool done = false;
    if (done) return;
    done = true;
    if (chdir(WorkDir().c_str()) != 0) std::abort();
    rq::WavClass wav;
    const std::vector<double> a = Response(3000, 20000.0, 1);
    if (rq::WriteWaveFile(wav, kFixtureFiles[0], a, 44100) != 0) std::abort();
    std::vector<double> pair;  // interleaved left, right
    const std::vector<double> l = Response(2000, 12000.0, 2), r = Response(2000, 9000.0, 3);
    for (size_t i = 0; i < l.size(); ++i) {
        pair.push_back(l[i]);
        pair.push_back(r[i]);
    }
    if (rq::WriteRawFile(kFixtureFiles[1], rq::kFileInt16, pair) != 0) std::abort();
    if (rq::WriteRawFile(kFixtureFiles[2], rq::kFileFloat32, Response(2500, 0.8, 4)) != 0)
        std::abort();
    if (rq::WriteRawFile(kFixtureFiles[3], rq::kFileFloat64, Response(1500, 0.5, 5)) != 0)
        std::abort();
    rqfixtures::SessionContents session;
    session.channels = 3;
    session.length = 1200;
    session.calibration = {94.0, 90.0, 0.0};
    if (!rqfixtures::WriteFile(kFixtureFiles[4], rqfixtures::SessionBytes(session))) std::abort();
    if (!rqfixtures::WriteFile(kFixtureFiles[5], rqfixtures::AmbientBytes({}))) std::abort();
}

std::vector<unsigned char> StateBlock(const uint8_t* data, size_t size) {
    std::vector<unsigned char> block(rq::kStateBytes, 0);
    std::copy(data, data + std::min<size_t>(size, block.size()), block.begin());
    return block;
}

}  // namespace rqfuzz
