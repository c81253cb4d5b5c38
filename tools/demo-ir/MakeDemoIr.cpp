// make-demo-ir: writes a synthetic binaural room impulse-response pair as two 16-bit mono
// wave files (48 kHz unless asked otherwise, 1.2 s): direct sound with an interaural time
// and level difference, a few early reflections, and a diffuse tail whose decay time falls
// with frequency, from about 1.5 s at 125 Hz to 0.6 s at 8 kHz. Deterministic (fixed seed).
//
//   make-demo-ir [--rate HZ] OUTDIR   writes OUTDIR/demo_left.wav and OUTDIR/demo_right.wav
//
// At another rate the same room is sampled at that rate (times, not sample counts, are
// kept), for checks of what a host does with a file whose rate differs from its own.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kDesignRate = 48000;  // the sample counts below are at this rate
constexpr double kPi = 3.14159265358979323846;

int g_rate = kDesignRate;

// A count of samples at the design rate, at the output rate.
int At(int designSamples) {
    return static_cast<int>(static_cast<long long>(designSamples) * g_rate / kDesignRate);
}
int Length() { return At(57600); }  // 1.2 s

// One band-pass biquad (constant peak gain), enough to colour noise per octave.
struct BandPass {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    BandPass(double fc, double q) {
        const double w = 2 * kPi * fc / g_rate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        b0 = alpha / a0;
        b1 = 0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    double Run(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

std::vector<double> Tail(unsigned seed) {
    static const double kCentres[7] = {125, 250, 500, 1000, 2000, 4000, 8000};
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int length = Length();
    std::vector<double> white(length), tail(length, 0.0);
    for (double& v : white) v = noise(rng);
    for (int b = 0; b < 7; ++b) {
        // Decay time on a log-frequency line: 1.5 s at 125 Hz, 0.6 s at 8 kHz.
        const double t60 = 1.5 * std::pow(0.6 / 1.5, b / 6.0);
        BandPass f1(kCentres[b], 1.4), f2(kCentres[b], 1.4);
        for (int n = 0; n < length; ++n) {
            const double env = std::pow(10.0, -3.0 * n / (t60 * g_rate));  // -60 dB at t60
            tail[n] += f2.Run(f1.Run(white[n])) * env;
        }
    }
    return tail;
}

std::vector<double> Ear(bool right) {
    const int length = Length();
    std::vector<double> h(length, 0.0);
    const int onset = At(480);             // 10 ms of silence before the direct sound
    const int itd = At(right ? 29 : 0);    // about 0.6 ms: source on the left
    const double ild = right ? 0.5 : 1.0;  // about 6 dB
    h[onset + itd] = 0.9 * ild;
    h[onset + itd + 1] = -0.25 * ild;
    struct Reflection {
        int delay;
        double gain;
    };
    const Reflection early[] = {{right ? 690 : 710, 0.45},
                                {right ? 1150 : 1120, -0.35},
                                {1580, 0.3},
                                {right ? 2100 : 2060, 0.25},
                                {2700, -0.2}};
    for (const auto& r : early) h[onset + At(r.delay)] += r.gain * (right ? 0.9 : 1.0);
    std::vector<double> tail = Tail(right ? 20261231u : 19700101u);
    const int tailStart = onset + At(960);  // diffuse field after 20 ms
    const double tailGain = 0.08;
    for (int n = tailStart; n < length; ++n) {
        const double fadeIn = std::min(1.0, (n - tailStart) / static_cast<double>(At(480)));
        h[n] += tailGain * fadeIn * tail[n - tailStart];
    }
    return h;
}

void Put16(FILE* f, uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void Put32(FILE* f, uint32_t v) {
    Put16(f, static_cast<uint16_t>(v));
    Put16(f, static_cast<uint16_t>(v >> 16));
}

bool WriteWave(const std::string& path, const std::vector<double>& h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t bytes = static_cast<uint32_t>(h.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, bytes + 36);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, 1);
    Put32(f, static_cast<uint32_t>(g_rate));
    Put32(f, static_cast<uint32_t>(g_rate) * 2);
    Put16(f, 2);
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, bytes);
    for (double v : h) {
        double s = std::round(v * 32767.0);
        s = s > 32767 ? 32767 : (s < -32768 ? -32768 : s);
        Put16(f, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rate" && i + 1 < argc) {
            char* end = nullptr;
            const long r = std::strtol(argv[++i], &end, 10);
            // 1.2 s fit in a channel's 65536 samples up to 54 kHz; longer files the plug-in
            // truncates with a warning of its own.
            if (*end != '\0' || r < 8000 || r > 192000) usage = true;
            g_rate = static_cast<int>(r);
        } else if (dir.empty() && a.rfind("--", 0) != 0) {
            dir = a;
        } else {
            usage = true;
        }
    }
    if (usage || dir.empty()) {
        std::fprintf(stderr, "usage: make-demo-ir [--rate HZ] OUTDIR\n");
        return 2;
    }
    if (!WriteWave(dir + "/demo_left.wav", Ear(false)) ||
        !WriteWave(dir + "/demo_right.wav", Ear(true))) {
        std::fprintf(stderr, "make-demo-ir: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
