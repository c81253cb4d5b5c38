// Every format the program writes, read back: a channel made from the fuzzer's bytes is saved
// through the plug-in state's WriteChannel as each of the six types, loaded again through
// LoadChannel (and the wave file through the wide reader as well), and the samples must come
// back as the format keeps them. A valid file the readers refuse, or samples that change on
// the way, is a finding.
//   byte 0  bits 0-1  how the rest becomes samples: 16-bit integers, doubles of any bits,
//                     floats of any bits, 32-bit integers over 1000
//           bit 2     Normalize is on (integer files get the file's scale back)
//           bit 3     the state's full scale is the 32-bit one (host sample format 2)
//   byte 1            the sample rate: 8000 + 1000 x byte
// What a format keeps of a double v (truncation toward zero, saturation, NaN as 0):
//   .wav, .i16  the 16-bit integer;  .i32  the 32-bit integer;  .f32  the float;  .f64  v;
//   .i08        the float, then the 8-bit integer, written signed and read unsigned (+256).
// Loading checks the samples again: a 64-bit file holding a positive denormal is silenced.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ir/WideWave.h"
#include "plugin/PlugInState.h"

namespace {

double Truncated(double v, double lo, double hi) {
    if (std::isnan(v)) return 0.0;
    return std::trunc(std::fmin(std::fmax(v, lo), hi));
}

float ToFloat(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(std::fmin(std::fmax(v, -FLT_MAX), FLT_MAX));
}

// What file type `type` keeps of v, read back as a double.
double Kept(int type, double v) {
    switch (type) {
        case rq::kFileWave16:
        case rq::kFileInt16: return Truncated(v, -32768.0, 32767.0);
        case rq::kFileInt32: return Truncated(v, -2147483648.0, 2147483647.0);
        case rq::kFileFloat32: return ToFloat(v);
        case rq::kFileInt8: {
            const float f = ToFloat(v);
            const double b = std::isnan(f) ? 0.0 : Truncated(f, -128.0, 127.0);
            return b < 0 ? b + 256.0 : b;
        }
        default: return v;
    }
}

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t how = data[0];
    const int rate = 8000 + 1000 * data[1];
    const uint8_t* p = data + 2;
    const size_t bytes = size - 2;
    std::vector<double> x;
    switch (how & 3) {
        case 0:
            for (size_t i = 0; i + 2 <= bytes; i += 2)
                x.push_back(static_cast<int16_t>(p[i] | (p[i + 1] << 8)));
            break;
        case 1:
            for (size_t i = 0; i + 8 <= bytes; i += 8) {
                double v;
                std::memcpy(&v, p + i, 8);
                x.push_back(v);
            }
            break;
        case 2:
            for (size_t i = 0; i + 4 <= bytes; i += 4) {
                float v;
                std::memcpy(&v, p + i, 4);
                x.push_back(v);
            }
            break;
        default:
            for (size_t i = 0; i + 4 <= bytes; i += 4) {
                int32_t v;
                std::memcpy(&v, p + i, 4);
                x.push_back(v / 1000.0);
            }
            break;
    }
    if (x.empty()) return 0;

    rq::PlugInState st(rate, how & 8 ? 2 : 1);
    st.store.Fill(0, x);
    st.PrepareChannel(0, rq::kFileFloat64);
    if (how & 4) st.SetNormalize(0, 1);
    const std::vector<double> file = st.store.FileScaleSamples(0);
    const std::vector<double> shown(st.store[0].samples.begin(), st.store[0].samples.end());

    static const char* const kNames[7] = {"",        "out.wav", "out.i08", "out.i16",
                                          "out.i32", "out.f32", "out.f64"};
    for (int type = rq::kFileWave16; type <= rq::kFileFloat64; ++type) {
        const std::string path = rqfuzz::WorkDir() + "/" + kNames[type];
        std::string error;
        Check(st.WriteChannel(0, path.c_str(), type, &error) == 1);
        const bool integer = type <= rq::kFileInt32;
        std::vector<double> want;
        for (double v : integer ? file : shown) want.push_back(Kept(type, v));
        // A 64-bit file keeps a positive denormal, which a load takes for an overflow.
        bool silenced = false;
        for (double v : want) silenced |= std::fpclassify(v) == FP_SUBNORMAL && v > 0;
        if (silenced) want.assign(want.size(), 0.0);

        rq::PlugInState back(48000, 1);
        Check(back.LoadChannel(0, path.c_str(), type, false, rate, 1, 0, type) == 0);
        const std::vector<double>& got = back.store[0].loadedSamples;
        Check(got.size() == want.size());
        for (size_t i = 0; i < got.size(); ++i) Check(Same(got[i], want[i]));
        Check(back.SampleRate() == rate);

        if (type == rq::kFileWave16) {
            rq::SampleFileData wide;
            rq::WaveEncoding enc;
            Check(rq::ReadWideWaveFile(path, rq::kSampleFileFrameLimit, wide, enc) == 0);
            Check(wide.channels.size() == 1 && wide.channels[0] == want);
        }
    }
    return 0;
}
