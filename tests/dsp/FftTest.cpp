// Transforms against long-double references: every power of two forward and back, general
// lengths through the mixed-radix and Bluestein paths, real transforms of any even length,
// Parseval, tones into bins, shared use from several threads, the same bits from every
// instruction set and loop order (the eight-lane kernels too, on any processor), the bits
// of every size kept, and the plan cache building each plan once and letting go of large
// plans.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "dsp/Fft.h"
#include "dsp/Simd.h"
#include "dsp/SimdKernels.h"

// The kernels' source once more, built here with eight doubles a vector: the compiler splits
// those vectors into whatever this build has, so the AVX-512 build's loops run (and are
// compared below) on any processor. (g++ notes that such vectors would be passed otherwise
// where the instructions exist; they never leave this file, and its note comes at the end of
// the file, so it is silenced for all of it.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#define RQ_SIMDK_LANES 8
#include "dsp/FftKernels.inc"
#undef RQ_SIMDK_LANES

namespace {

using rq::dsp::Fft;
using rq::dsp::Ifft;
using rq::dsp::RealFft;
using rq::dsp::RealIfft;
using cd = std::complex<double>;
using cl = std::complex<long double>;

constexpr long double kTwoPiL = 6.283185307179586476925286766559005768L;

// e^{-j 2 pi k / n} for k < n, in long double.
std::vector<cl> RootTable(int n) {
    std::vector<cl> w(n);
    for (int k = 0; k < n; ++k) {
        const long double a = kTwoPiL * k / n;
        w[k] = cl(std::cos(a), -std::sin(a));
    }
    return w;
}

// Iterative radix-2 long-double FFT, forward (sign -1) or unnormalised inverse (sign +1).
std::vector<cl> RefFft(std::vector<cl> x, int sign) {
    const int n = static_cast<int>(x.size());
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    const std::vector<cl> w = RootTable(n);
    for (int len = 2; len <= n; len *= 2) {
        const int step = n / len;
        for (int i = 0; i < n; i += len) {
            for (int k = 0; k < len / 2; ++k) {
                cl t = w[k * step];
                if (sign > 0) t = std::conj(t);
                const cl u = x[i + k], v = x[i + k + len / 2] * t;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
    return x;
}

// Single bins of the DFT of any length, in long double.
cl RefBin(const std::vector<cd>& x, const std::vector<cl>& w, int k) {
    const long long n = static_cast<long long>(x.size());
    cl sum = 0;
    for (long long m = 0; m < n; ++m) sum += cl(x[m].real(), x[m].imag()) * w[(k * m) % n];
    return sum;
}

std::vector<double> RandomReal(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(gen);
    return v;
}

std::vector<cd> RandomComplex(int n, unsigned seed) {
    std::vector<double> v = RandomReal(2 * n, seed);
    std::vector<cd> c(n);
    for (int i = 0; i < n; ++i) c[i] = cd(v[2 * i], v[2 * i + 1]);
    return c;
}

// Relative rms error of got against ref.
template <typename A, typename B>
double RelRms(const A& got, const B& ref) {
    long double e = 0, r = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        e += std::norm(cl(got[i]) - cl(ref[i]));
        r += std::norm(cl(ref[i]));
    }
    return static_cast<double>(std::sqrt(e / (r > 0 ? r : 1)));
}

// A few ulps per level of the transform.
double Tolerance(int n) { return 4e-16 * (1.0 + std::log2(static_cast<double>(n))); }

std::vector<cl> ToLong(const std::vector<cd>& x) { return std::vector<cl>(x.begin(), x.end()); }

TEST(Fft, RealForwardAndInverseMatchReferenceForEveryPowerOfTwo) {
    for (int n = 2; n <= 65536; n *= 2) {
        SCOPED_TRACE(n);
        const std::vector<double> x = RandomReal(n, 100 + n);
        std::vector<cl> ref(x.begin(), x.end());
        ref = RefFft(ref, -1);
        std::vector<double> packed = x;
        ASSERT_TRUE(RealFft(packed.data(), n));
        // Unpack to bins 0..n/2 and compare against the reference.
        std::vector<cd> bins(n / 2 + 1);
        bins[0] = packed[0];
        bins[n / 2] = packed[n - 1];
        for (int k = 1; k < n / 2; ++k) bins[k] = cd(packed[2 * k - 1], packed[2 * k]);
        std::vector<cl> refHalf(ref.begin(), ref.begin() + n / 2 + 1);
        EXPECT_LT(RelRms(bins, refHalf), Tolerance(n));

        // Inverse of the reference spectrum gives back x.
        std::vector<double> back = packed;
        ASSERT_TRUE(RealIfft(back.data(), n));
        EXPECT_LT(RelRms(back, x), Tolerance(n));
    }
}

TEST(Fft, ComplexForwardAndInverseMatchReferenceForEveryPowerOfTwo) {
    for (int n = 1; n <= 65536; n *= 2) {
        SCOPED_TRACE(n);
        const std::vector<cd> x = RandomComplex(n, 7 + n);
        const std::vector<cl> ref = RefFft(ToLong(x), -1);
        std::vector<cd> y = x;
        ASSERT_TRUE(Fft(y.data(), n));
        EXPECT_LT(RelRms(y, ref), Tolerance(n));

        // Inverse on its own against the reference inverse (divided by n).
        std::vector<cl> refInv = RefFft(ToLong(x), +1);
        for (cl& v : refInv) v /= static_cast<long double>(n);
        std::vector<cd> z = x;
        ASSERT_TRUE(Ifft(z.data(), n));
        EXPECT_LT(RelRms(z, refInv), Tolerance(n));
    }
}

TEST(Fft, GeneralLengthsMatchDirectDft) {
    // Mixed radix (2, 3, 5, 7 and their products) and Bluestein (anything with a larger prime).
    const int lengths[] = {1,  3,   5,  7,  6,  9,  10,   12,   14,   15,    21,    35,
                           49, 100, 11, 13, 17, 97, 1000, 1001, 4095, 48000, 44100, 65535};
    for (int n : lengths) {
        SCOPED_TRACE(n);
        const std::vector<cd> x = RandomComplex(n, 31 + n);
        std::vector<cd> y = x;
        ASSERT_TRUE(Fft(y.data(), n));
        const std::vector<cl> w = RootTable(n);
        // Every bin for short lengths, a spread of bins for long ones.
        const int step = n <= 1024 ? 1 : n / 37;
        std::vector<cd> got;
        std::vector<cl> ref;
        for (int k = 0; k < n; k += step) {
            got.push_back(y[k]);
            ref.push_back(RefBin(x, w, k));
        }
        got.push_back(y[n - 1]);
        ref.push_back(RefBin(x, w, n - 1));
        EXPECT_LT(RelRms(got, ref), 4 * Tolerance(n));

        ASSERT_TRUE(Ifft(y.data(), n));
        EXPECT_LT(RelRms(y, x), 4 * Tolerance(n));
    }
}

TEST(Fft, ManyLengthsInTurnStayCorrect) {
    // More distinct lengths than the cache keeps, then the first ones again.
    std::vector<int> lengths;
    for (int n = 300; n < 345; ++n) lengths.push_back(n);
    lengths.push_back(300);
    lengths.push_back(301);
    for (int n : lengths) {
        SCOPED_TRACE(n);
        const std::vector<cd> x = RandomComplex(n, n);
        std::vector<cd> y = x;
        ASSERT_TRUE(Fft(y.data(), n));
        const std::vector<cl> w = RootTable(n);
        const std::vector<cd> got = {y[0], y[1], y[n / 3], y[n - 1]};
        const std::vector<cl> ref = {RefBin(x, w, 0), RefBin(x, w, 1), RefBin(x, w, n / 3),
                                     RefBin(x, w, n - 1)};
        EXPECT_LT(RelRms(got, ref), 4 * Tolerance(n));
    }
}

TEST(Fft, ParsevalHoldsForRealAndComplex) {
    for (int n : {64, 4096, 65536}) {
        SCOPED_TRACE(n);
        const std::vector<double> x = RandomReal(n, n);
        long double timeEnergy = 0;
        for (double v : x) timeEnergy += static_cast<long double>(v) * v;
        std::vector<double> p = x;
        RealFft(p.data(), n);
        long double freqEnergy =
            static_cast<long double>(p[0]) * p[0] + static_cast<long double>(p[n - 1]) * p[n - 1];
        for (int k = 1; k < n / 2; ++k) {
            freqEnergy += 2.0L * (static_cast<long double>(p[2 * k - 1]) * p[2 * k - 1] +
                                  static_cast<long double>(p[2 * k]) * p[2 * k]);
        }
        EXPECT_NEAR(static_cast<double>(freqEnergy / n / timeEnergy), 1.0, 1e-13);
    }
    for (int n : {48000, 65535}) {
        SCOPED_TRACE(n);
        std::vector<cd> x = RandomComplex(n, n);
        long double e0 = 0, e1 = 0;
        for (const cd& v : x) e0 += std::norm(cl(v));
        Fft(x.data(), n);
        for (const cd& v : x) e1 += std::norm(cl(v));
        EXPECT_NEAR(static_cast<double>(e1 / n / e0), 1.0, 1e-13);
    }
}

TEST(Fft, TonesLandInTheirBinOnly) {
    // A cosine on bin k puts n/2 into Re X[k] (n for DC and Nyquist) and nothing elsewhere:
    // the leakage must stay more than 280 dB below the tone.
    for (int n : {16, 256, 4096}) {
        const std::vector<cl> w = RootTable(n);
        std::vector<int> bins;
        for (int k = 0; k <= n / 2; k += n <= 256 ? 1 : 97) bins.push_back(k);
        bins.push_back(n / 2 - 1);
        bins.push_back(n / 2);
        for (int k : bins) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " k=" << k);
            std::vector<double> x(n);
            for (int m = 0; m < n; ++m) x[m] = static_cast<double>(w[(1LL * k * m) % n].real());
            RealFft(x.data(), n);
            const double peak = (k == 0 || k == n / 2) ? n : n / 2.0;
            double leak = 0;
            for (int b = 0; b <= n / 2; ++b) {
                const double re = b == 0 ? x[0] : b == n / 2 ? x[n - 1] : x[2 * b - 1];
                const double im = (b == 0 || b == n / 2) ? 0.0 : x[2 * b];
                if (b == k) {
                    EXPECT_NEAR(re, peak, peak * 1e-13);
                    EXPECT_NEAR(im, 0.0, peak * 1e-13);
                } else {
                    leak = std::max(leak, std::hypot(re, im));
                }
            }
            EXPECT_LT(leak, peak * 1e-14);
        }
    }
}

TEST(Fft, LargestRealSizeRoundTrips) {
    const int n = rq::dsp::kMaxRealFftSize;
    const std::vector<double> x = RandomReal(n, 5);
    std::vector<double> y = x;
    ASSERT_TRUE(RealFft(y.data(), n));
    ASSERT_TRUE(RealIfft(y.data(), n));
    EXPECT_LT(RelRms(y, x), Tolerance(n));
}

TEST(Fft, UnsupportedSizesAreRefusedAndLeaveDataAlone) {
    std::vector<double> data(1024, 0.25);
    for (int n : {-8, 0, 1, 3, 6, 100, 1023, 2 * rq::dsp::kMaxRealFftSize}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(RealFft(data.data(), n));
        EXPECT_FALSE(RealIfft(data.data(), n));
    }
    for (double v : data) ASSERT_EQ(v, 0.25);
    EXPECT_FALSE(RealFft(nullptr, 64));
    cd c[2] = {cd(1, 2), cd(3, 4)};
    EXPECT_FALSE(Fft(c, 0));
    EXPECT_FALSE(Ifft(c, -1));
    EXPECT_FALSE(Fft(nullptr, 2));
    EXPECT_EQ(c[0], cd(1, 2));
    ASSERT_TRUE(Fft(c, 1));  // length 1 is the identity
    EXPECT_EQ(c[0], cd(1, 2));
}

TEST(Fft, ThreadsSharingPlansGetTheSameResults) {
    // Sizes not used by the other tests, so plans are built while the threads race.
    const int sizes[] = {131072, 8192 * 3, 4093, 2048 * 5};
    std::vector<std::vector<double>> inputs, expected;
    for (int n : sizes) inputs.push_back(RandomReal(2 * n, n));
    std::vector<std::vector<double>> results(8 * 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                const int s = (i + t) % 4;
                const int n = sizes[s];
                std::vector<double> v = inputs[s];
                if (n == 131072) {
                    RealFft(v.data(), n);
                } else {
                    Fft(reinterpret_cast<cd*>(v.data()), n);
                }
                results[t * 4 + s] = std::move(v);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int s = 0; s < 4; ++s) {
        std::vector<double> v = inputs[s];
        if (sizes[s] == 131072) {
            RealFft(v.data(), sizes[s]);
        } else {
            Fft(reinterpret_cast<cd*>(v.data()), sizes[s]);
        }
        for (int t = 0; t < 8; ++t) {
            EXPECT_EQ(std::memcmp(results[t * 4 + s].data(), v.data(), v.size() * sizeof(double)),
                      0)
                << "size " << sizes[s] << " thread " << t;
        }
    }
}

// Every kernel build the processor can run (SSE2, AVX2, AVX-512) gives the same bits: the
// stage kernels of each stride width, the first-stage transposes, odd radices, Bluestein,
// the real split step and the inverses.
TEST(Fft, EveryInstructionSetGivesTheSameBits) {
    using rq::dsp::SimdLevel;
    const int complexSizes[] = {2, 4, 8, 12, 16, 20, 28, 60, 64, 96, 210, 1000, 1001, 4096, 48000};
    auto runAll = [&] {
        std::vector<std::vector<double>> out;
        for (int n = 2; n <= 65536; n *= 2) {
            std::vector<double> x = RandomReal(n, 900 + n);
            RealFft(x.data(), n);
            out.push_back(x);
            RealIfft(x.data(), n);
            out.push_back(x);
        }
        for (int n : complexSizes) {
            std::vector<cd> x = RandomComplex(n, 700 + n);
            Fft(x.data(), n);
            out.emplace_back(reinterpret_cast<double*>(x.data()),
                             reinterpret_cast<double*>(x.data()) + 2 * n);
            Ifft(x.data(), n);
            out.emplace_back(reinterpret_cast<double*>(x.data()),
                             reinterpret_cast<double*>(x.data()) + 2 * n);
        }
        return out;
    };
    rq::dsp::LimitSimd(SimdLevel::kSse2);
    const std::vector<std::vector<double>> base = runAll();
    const int detected = static_cast<int>(rq::dsp::DetectedSimd());
    for (int level = 1; level <= detected; ++level) {
        rq::dsp::LimitSimd(static_cast<SimdLevel>(level));
        SCOPED_TRACE(rq::dsp::SimdName(rq::dsp::ActiveSimd()));
        const std::vector<std::vector<double>> got = runAll();
        ASSERT_EQ(got.size(), base.size());
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(std::memcmp(got[i].data(), base[i].data(), got[i].size() * sizeof(double)), 0)
                << "transform " << i;
        }
    }
    rq::dsp::LimitSimd(SimdLevel::kAvx512);
    EXPECT_EQ(rq::dsp::ActiveSimd(), rq::dsp::DetectedSimd());
    std::printf("kernels in use: %s\n", rq::dsp::SimdName(rq::dsp::ActiveSimd()));
}

// Plans and scratch for the sizes a normal file needs stay cached; a transform beyond them
// leaves the cache as it found it, and a scope keeps its large plans only while it lives.
TEST(FftMemory, LargePlansAndScratchGoWhenTheWorkThatNeededThemEnds) {
    using rq::dsp::FftCachedBytes;
    std::vector<double> real = RandomReal(65536, 3);
    std::vector<cd> small = RandomComplex(4800, 4);
    ASSERT_TRUE(RealFft(real.data(), 65536));
    ASSERT_TRUE(Fft(small.data(), 4800));
    const size_t normal = FftCachedBytes();
    ASSERT_TRUE(RealIfft(real.data(), 65536));
    ASSERT_TRUE(Ifft(small.data(), 4800));
    EXPECT_EQ(FftCachedBytes(), normal) << "kept plans are reused, not rebuilt";
    EXPECT_GT(normal, 65536 * sizeof(double));

    // Powers of two, a mixed-radix length and a prime (Bluestein) beyond the kept sizes.
    for (int n : {1 << 18, 3 * 5 * 7 * 2048, 131101}) {
        SCOPED_TRACE(n);
        std::vector<cd> big = RandomComplex(n, 5);
        const std::vector<cd> x = big;
        ASSERT_TRUE(Fft(big.data(), n));
        EXPECT_EQ(FftCachedBytes(), normal);
        {
            rq::dsp::FftPlanScope scope;
            std::vector<cd> again = x;
            ASSERT_TRUE(Fft(again.data(), n));
            EXPECT_EQ(std::memcmp(again.data(), big.data(), n * sizeof(cd)), 0);
            const size_t held = FftCachedBytes();
            EXPECT_GT(held, normal + static_cast<size_t>(n) * sizeof(double));
            ASSERT_TRUE(Ifft(again.data(), n));
            EXPECT_EQ(FftCachedBytes(), held) << "the scope's plan is reused";
            EXPECT_LT(RelRms(again, x), 4 * Tolerance(n));
        }
        EXPECT_EQ(FftCachedBytes(), normal);
    }
}

// The bits every transform gave before its kernels were reorganised, as FNV-1a hashes of the
// outputs: forward and inverse, of a dense random input and of a sparse one whose zeros
// (both signs) show whether a kernel skipped a multiplication by a unit twiddle. A hash that
// moves means every result built on that size has moved.
uint64_t HashBits(const double* p, size_t count, uint64_t h) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    for (size_t i = 0; i < count * sizeof(double); ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// Exactly representable values in [-1, 1); sparse: three in four are +0 or -0.
std::vector<double> LcgValues(size_t count, uint64_t seed, bool sparse) {
    std::vector<double> v(count);
    uint64_t s = seed;
    for (size_t i = 0; i < count; ++i) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        v[i] = static_cast<double>(s >> 11) * 0x1p-52 - 1.0;
        if (sparse && i % 4 != 0) v[i] = (i % 8 < 4) ? 0.0 : -0.0;
    }
    return v;
}

uint64_t TransformHash(bool real, int n) {
    uint64_t h = 14695981039346656037ull;
    for (bool sparse : {false, true}) {
        if (real) {
            std::vector<double> x = LcgValues(n, n, sparse);
            EXPECT_TRUE(RealFft(x.data(), n));
            h = HashBits(x.data(), x.size(), h);
            x = LcgValues(n, 3 * n, sparse);
            EXPECT_TRUE(RealIfft(x.data(), n));
            h = HashBits(x.data(), x.size(), h);
        } else {
            std::vector<double> x = LcgValues(2 * static_cast<size_t>(n), n, sparse);
            EXPECT_TRUE(Fft(reinterpret_cast<cd*>(x.data()), n));
            h = HashBits(x.data(), x.size(), h);
            x = LcgValues(2 * static_cast<size_t>(n), 3 * n, sparse);
            EXPECT_TRUE(Ifft(reinterpret_cast<cd*>(x.data()), n));
            h = HashBits(x.data(), x.size(), h);
        }
    }
    return h;
}

TEST(Fft, EverySizeKeepsItsBits) {
    // The twiddles come from the C runtime's long-double sine and cosine, so each runtime
    // has bits of its own: glibc natively, mingw-w64's in the Windows build.
    struct Case {
        bool real;
        int n;
        uint64_t native, windows;
    };
    const Case cases[] = {
        {true, 2, 0x0157642b9826f8ccull, 0x0157642b9826f8ccull},
        {true, 4, 0x97c29cd322b79f5eull, 0x97c29cd322b79f5eull},
        {true, 8, 0x4ac934edc3b159f8ull, 0x4ac934edc3b159f8ull},
        {true, 16, 0x529c5b9ffd3ba76dull, 0x529c5b9ffd3ba76dull},
        {true, 32, 0xb45151be24a5b04cull, 0xb45151be24a5b04cull},
        {true, 64, 0xf5690089670f6d1eull, 0xf5690089670f6d1eull},
        {true, 128, 0x9e7c371f35c3bf75ull, 0x9e7c371f35c3bf75ull},
        {true, 256, 0xf5a1437b0cfb6edfull, 0xf5a1437b0cfb6edfull},
        {true, 512, 0x006fdbb354f939ebull, 0x006fdbb354f939ebull},
        {true, 1024, 0xb55308ecd1882279ull, 0xb55308ecd1882279ull},
        {true, 2048, 0x797b9da1a8134ef9ull, 0x797b9da1a8134ef9ull},
        {true, 4096, 0x33578b9833e2c3c7ull, 0x33578b9833e2c3c7ull},
        {true, 8192, 0xba2a204f39e5933bull, 0xba2a204f39e5933bull},
        {true, 16384, 0x816f30c3ab679538ull, 0x816f30c3ab679538ull},
        {true, 32768, 0x3ff180482c91f4b1ull, 0x3ff180482c91f4b1ull},
        {true, 65536, 0x3a67ce8cad92f4daull, 0x3a67ce8cad92f4daull},
        {true, 131072, 0x7e6050206a811883ull, 0x7e6050206a811883ull},
        {true, 262144, 0x75095056002a1504ull, 0x5a1cdb3a18a4d4edull},
        {false, 1, 0x5cbc7eb96a99da09ull, 0x5cbc7eb96a99da09ull},
        {false, 2, 0xa408702d920b13d0ull, 0xa408702d920b13d0ull},
        {false, 4, 0x567f50b05d500bdaull, 0x567f50b05d500bdaull},
        {false, 8, 0x17675c0b47ca942full, 0x17675c0b47ca942full},
        {false, 16, 0x3e5714d3adbe906eull, 0x3e5714d3adbe906eull},
        {false, 32, 0x075951b8a41d4b36ull, 0x075951b8a41d4b36ull},
        {false, 64, 0x8631152f8bac7010ull, 0x8631152f8bac7010ull},
        {false, 128, 0xcc450d0f4bf68b2full, 0xcc450d0f4bf68b2full},
        {false, 256, 0xd11e818704281a19ull, 0xd11e818704281a19ull},
        {false, 512, 0xa9293e1264e51778ull, 0xa9293e1264e51778ull},
        {false, 1024, 0x2d292ba8f9199c6eull, 0x2d292ba8f9199c6eull},
        {false, 2048, 0x77f33dd20c865dd7ull, 0x77f33dd20c865dd7ull},
        {false, 4096, 0xca025336ae255c56ull, 0xca025336ae255c56ull},
        {false, 8192, 0x1661a298025f3c69ull, 0xa145d02683b2b4a7ull},
        {false, 16384, 0x1be720e1a7fa0c41ull, 0x1be720e1a7fa0c41ull},
        {false, 32768, 0xb12f00758247b9c5ull, 0xb12f00758247b9c5ull},
        {false, 65536, 0x2b5e0cd0dd3a84f2ull, 0x2b5e0cd0dd3a84f2ull},
        {false, 131072, 0x68a0d60d70eb1160ull, 0x0008a2076bf23ec2ull},
        {false, 262144, 0xb236f604335ce17full, 0xd8f750d0cc98f2c1ull},
        {false, 1048576, 0x8bd49babaea27a0full, 0xb38dad5da05f5cf3ull},
        {false, 3, 0x46c0527a7e569009ull, 0x46c0527a7e569009ull},
        {false, 5, 0xbea4d1ca4fbfb290ull, 0xbea4d1ca4fbfb290ull},
        {false, 7, 0x2100c32f83d0f1e1ull, 0x2100c32f83d0f1e1ull},
        {false, 6, 0x82a8cb2841cc6ffdull, 0x82a8cb2841cc6ffdull},
        {false, 10, 0x8902e32e5383bcaeull, 0x8902e32e5383bcaeull},
        {false, 12, 0xa048109f6b8da35full, 0x3e13341e12e7564bull},
        {false, 14, 0x3f9802a36e0b42c5ull, 0x3f9802a36e0b42c5ull},
        {false, 15, 0xa9bc833f03db7d50ull, 0xa9bc833f03db7d50ull},
        {false, 20, 0xd442196bb94bc0daull, 0xd442196bb94bc0daull},
        {false, 28, 0x4ab96050cf880518ull, 0x4ab96050cf880518ull},
        {false, 49, 0xbebc41df18c51477ull, 0xbebc41df18c51477ull},
        {false, 60, 0x9a7a63fabd71aab3ull, 0x9a7a63fabd71aab3ull},
        {false, 96, 0x74671adb4b186e41ull, 0x74671adb4b186e41ull},
        {false, 100, 0x56c4b1a9c2fb46caull, 0x56c4b1a9c2fb46caull},
        {false, 210, 0x4dc761f1eb80f9bbull, 0x4dc761f1eb80f9bbull},
        {false, 1000, 0x5ca98c84b3c7811eull, 0x5ca98c84b3c7811eull},
        {false, 4800, 0xbed66637daed4a28ull, 0xbed66637daed4a28ull},
        {false, 44100, 0x8d7c8956f0f3e922ull, 0x8d7c8956f0f3e922ull},
        {false, 48000, 0x633f9d938813238dull, 0x34562244066deb41ull},
        {false, 49152, 0x9e09fe9b2e83e8c9ull, 0xe007540fe895bd64ull},
        {false, 96000, 0xd3c0a06a969a7d5dull, 0xbdfcd1348f871eb1ull},
        {false, 11, 0x8ac73ec1070914c6ull, 0x8ac73ec1070914c6ull},
        {false, 17, 0x39e0dfd2601cedafull, 0x39e0dfd2601cedafull},
        {false, 1001, 0x6974b9d6cfcde766ull, 0x6974b9d6cfcde766ull},
        {false, 4093, 0x4b93e403ec7154a6ull, 0x6709cc30e1f74727ull},
        {false, 65535, 0x478cd44c94b06922ull, 0xa43fce5096765055ull},
        {false, 65537, 0xc07ef0a874bd2c95ull, 0x937b7efe14be4b55ull},
        {false, 131101, 0xcb0c220306293b1bull, 0x4f0ee9a6c99ca361ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.real ? "real " : "complex ") << c.n);
#ifdef _WIN32
        const uint64_t expected = c.windows;
#else
        const uint64_t expected = c.native;
#endif
        EXPECT_EQ(TransformHash(c.real, c.n), expected);
    }
}

// A complex transform's output as plain doubles.
std::vector<double> Bits(const std::vector<cd>& x) {
    return std::vector<double>(reinterpret_cast<const double*>(x.data()),
                               reinterpret_cast<const double*>(x.data()) + 2 * x.size());
}

TEST(Fft, RealTransformOfAnyEvenLengthMatchesReference) {
    using rq::dsp::RealDft;
    using rq::dsp::RealIdft;
    // Halves by mixed radix (3, 50, 500, 24000, 22050) and by Bluestein (4093, 131101).
    for (int n : {2, 6, 100, 1000, 2 * 4093, 48000, 44100, 2 * 131101}) {
        SCOPED_TRACE(n);
        const std::vector<double> x = RandomReal(n, 40 + n);
        std::vector<cd> xc(x.begin(), x.end());
        const std::vector<cl> w = RootTable(n);
        std::vector<double> packed = x;
        ASSERT_TRUE(RealDft(packed.data(), n));
        std::vector<cd> got;
        std::vector<cl> ref;
        const int step = n <= 1024 ? 1 : n / 41;
        for (int k = 0; k < n / 2; k += step) {
            const cd bin = k == 0 ? cd(packed[0]) : cd(packed[2 * k - 1], packed[2 * k]);
            got.push_back(bin);
            ref.push_back(RefBin(xc, w, k));
        }
        got.push_back(cd(packed[n - 1]));  // Re X(n/2); its imaginary part is zero
        ref.push_back(cl(RefBin(xc, w, n / 2).real()));
        EXPECT_LT(RelRms(got, ref), 4 * Tolerance(n));
        ASSERT_TRUE(RealIdft(packed.data(), n));
        EXPECT_LT(RelRms(packed, x), 4 * Tolerance(n));
    }
    // Powers of two are RealFft's own transforms, and odd or too small lengths are refused.
    for (int n : {2, 64, 65536}) {
        std::vector<double> a = RandomReal(n, n), b = a;
        ASSERT_TRUE(RealDft(a.data(), n));
        ASSERT_TRUE(RealFft(b.data(), n));
        EXPECT_EQ(std::memcmp(a.data(), b.data(), n * sizeof(double)), 0) << n;
        ASSERT_TRUE(RealIdft(a.data(), n));
        ASSERT_TRUE(RealIfft(b.data(), n));
        EXPECT_EQ(std::memcmp(a.data(), b.data(), n * sizeof(double)), 0) << n;
    }
    std::vector<double> data(64, 0.5);
    for (int n : {-2, 0, 1, 3, 63}) {
        EXPECT_FALSE(RealDft(data.data(), n)) << n;
        EXPECT_FALSE(RealIdft(data.data(), n)) << n;
    }
    EXPECT_FALSE(RealDft(nullptr, 8));
    for (double v : data) ASSERT_EQ(v, 0.5);
}

// Every kernel build the processor can run, in both loop orders, gives the bits of SSE2's
// stages: the in-place levels from interleaved and split input (real FFTs, Bluestein), with
// the gaps of big levels, both bottoms of the powers of two, and lengths other than powers
// of two in the order of their shape. Pinned kernels are what a transform then runs.
TEST(Fft, EveryKernelBuildAndLoopOrderGivesTheSameBits) {
    using rq::dsp::FftKernelsFor;
    using rq::dsp::FftOrder;
    using rq::dsp::SimdLevel;
    auto runAll = [] {
        std::vector<std::vector<double>> out;
        for (int n = 2; n <= rq::dsp::kMaxRealFftSize; n *= 2) {
            std::vector<double> x = RandomReal(n, 300 + n);
            RealFft(x.data(), n);
            out.push_back(x);
            RealIfft(x.data(), n);
            out.push_back(x);
        }
        for (int n : {4, 8, 16, 32, 64, 128, 4096, 1 << 15, 1 << 17, 1 << 18, 12, 96, 1000, 4093,
                      48000, 6, 30, 2 * 2205, 6561}) {
            std::vector<cd> x = RandomComplex(n, 500 + n);
            Fft(x.data(), n);
            out.push_back(Bits(x));
            Ifft(x.data(), n);
            out.push_back(Bits(x));
        }
        for (int n : {6, 100, 2 * 4093}) {
            std::vector<double> x = RandomReal(n, 600 + n);
            rq::dsp::RealDft(x.data(), n);
            out.push_back(x);
            rq::dsp::RealIdft(x.data(), n);
            out.push_back(x);
        }
        return out;
    };
    rq::dsp::FftPinKernels(SimdLevel::kSse2, FftOrder::kStages);
    const std::vector<std::vector<double>> base = runAll();
    const int detected = static_cast<int>(rq::dsp::DetectedSimd());
    for (int level = 0; level <= detected; ++level) {
        for (FftOrder order : {FftOrder::kStages, FftOrder::kInPlace}) {
            rq::dsp::FftPinKernels(static_cast<SimdLevel>(level), order);
            SCOPED_TRACE(testing::Message()
                         << rq::dsp::SimdName(static_cast<SimdLevel>(level))
                         << (order == FftOrder::kInPlace ? " in place" : " stages"));
            EXPECT_EQ(static_cast<int>(FftKernelsFor(4096).level), level);
            EXPECT_EQ(FftKernelsFor(4096).order, order);
            // Other lengths by their shape: stages with a factor of 4, else in place.
            EXPECT_EQ(FftKernelsFor(4000).order, FftOrder::kStages);
            EXPECT_EQ(FftKernelsFor(22050).order, FftOrder::kInPlace);
            const std::vector<std::vector<double>> got = runAll();
            ASSERT_EQ(got.size(), base.size());
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(
                    std::memcmp(got[i].data(), base[i].data(), got[i].size() * sizeof(double)), 0)
                    << "transform " << i;
            }
        }
    }
    rq::dsp::FftUnpinKernels();
    // The measured choice is one this processor has, under the cap.
    rq::dsp::LimitSimd(SimdLevel::kSse2);
    EXPECT_EQ(FftKernelsFor(1 << 14).level, SimdLevel::kSse2);
    rq::dsp::LimitSimd(SimdLevel::kAvx512);
    EXPECT_LE(static_cast<int>(FftKernelsFor(1 << 14).level), detected);
}

// The eight-lane loops (compiled above) against the library's two-lane ones on the same
// stages: the stages and the in-place levels (gaps, both bottoms, the fused level pairs the
// wide build uses, odd radices), the real FFT's split and join steps and the interleave.
TEST(Fft, EightLaneKernelsGiveTheTwoLaneBits) {
    namespace k = rq::dsp::simdk;
    const k::KernelTable& two = *k::KernelsSse2();
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    auto values = [&](size_t count) {
        std::vector<double> v(count);
        for (double& x : v) x = d(gen);
        return v;
    };
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 8) == 0;
    };
    for (int n : {8, 12, 32, 60, 64, 96, 128, 1000, 1024, 4096, 4800, 32768, 48000, 131072}) {
        SCOPED_TRACE(n);
        // Stages of radix 4, then 2, then the odd ones, with any twiddle values: the kernels
        // are compared, not the transform.
        std::vector<int> radices;
        int r = n;
        while (r % 4 == 0) radices.push_back(4), r /= 4;
        for (int p : {2, 3, 5, 7}) {
            while (r % p == 0) radices.push_back(p), r /= p;
        }
        std::vector<std::vector<double>> tables;
        std::vector<k::StageView> st;
        int len = n, stride = 1;
        for (int p : radices) {
            const int m = len / p;
            tables.push_back(values(2 * static_cast<size_t>(m) * (p - 1) + 8));
            double* t = tables.back().data();
            st.push_back({p, m, stride, t, t + m * (p - 1), t + 2 * m * (p - 1),
                          t + 2 * m * (p - 1) + 4, 0, 0});
            len /= p;
            stride *= p;
        }
        const int count = static_cast<int>(st.size());
        const long long layout = k::LayDifLevels(st.data(), count);
        const std::vector<double> src = values(2 * static_cast<size_t>(n));
        std::vector<double> work(2 * layout + 64), a(4 * n + 64), b(4 * n + 64);
        for (bool swap : {false, true}) {
            std::vector<double> wide(2 * n), narrow(2 * n);
            k::RunDif(st.data(), count, n, src.data(), swap, nullptr, nullptr, work.data(),
                      work.data() + layout, wide.data(), swap, 0.375, nullptr, nullptr);
            two.runDif(st.data(), count, n, src.data(), swap, nullptr, nullptr, work.data(),
                       work.data() + layout, narrow.data(), swap, 0.375, nullptr, nullptr);
            EXPECT_TRUE(same(wide, narrow)) << "in place, interleaved";
            k::RunDif(st.data(), count, n, nullptr, false, src.data(), src.data() + n, work.data(),
                      work.data() + layout, nullptr, false, 1.0, wide.data(), wide.data() + n);
            two.runDif(st.data(), count, n, nullptr, false, src.data(), src.data() + n, work.data(),
                       work.data() + layout, nullptr, false, 1.0, narrow.data(), narrow.data() + n);
            EXPECT_TRUE(same(wide, narrow)) << "in place, split";
            std::vector<double> a2 = a, b2 = b;
            const bool inB = k::RunStages(st.data(), count, n, src.data(), swap, a.data(),
                                          a.data() + 2 * n, b.data(), b.data() + 2 * n);
            const bool inB2 = two.runStages(st.data(), count, n, src.data(), swap, a2.data(),
                                            a2.data() + 2 * n, b2.data(), b2.data() + 2 * n);
            EXPECT_EQ(inB, inB2);
            EXPECT_TRUE(same(inB ? b : a, inB2 ? b2 : a2)) << "stages";
        }
    }
    for (int n : {4, 8, 10, 64, 1000, 4096}) {
        SCOPED_TRACE(n);
        const std::vector<double> z = values(n), w = values(n), data = values(n);
        std::vector<double> wide(n), narrow(n);
        k::RealSplit(z.data(), z.data() + n / 2, w.data(), w.data() + n / 2, n, wide.data());
        two.realSplit(z.data(), z.data() + n / 2, w.data(), w.data() + n / 2, n, narrow.data());
        EXPECT_TRUE(same(wide, narrow)) << "split";
        k::RealJoin(data.data(), w.data(), w.data() + n / 2, n, 0.25, wide.data(),
                    wide.data() + n / 2);
        two.realJoin(data.data(), w.data(), w.data() + n / 2, n, 0.25, narrow.data(),
                     narrow.data() + n / 2);
        EXPECT_TRUE(same(wide, narrow)) << "join";
        std::vector<double> iw(2 * n), in(2 * n);
        k::Interleave(z.data(), w.data(), n, 0.5, iw.data());
        two.interleave(z.data(), w.data(), n, 0.5, in.data());
        EXPECT_TRUE(same(iw, in)) << "interleave";
    }
}

// Threads needing the same new sizes at once get one plan of each, built once (in a scope,
// so none of them can be let go meanwhile): a large power of two, a large mixed-radix length
// and a Bluestein length with its power-of-two kernel.
TEST(FftMemory, ThreadsNeedingTheSameNewSizesBuildEachPlanOnce) {
    const int sizes[] = {1 << 19, 3 * 5 * 7 * 4096, 140009};  // 140009 is prime: pads to 2^19
    std::vector<std::vector<cd>> inputs;
    for (int n : sizes) inputs.push_back(RandomComplex(n, n));
    const rq::dsp::FftPlanScope scope;
    const size_t before = rq::dsp::FftPlansBuilt();
    std::mutex m;
    std::condition_variable cv;
    int waiting = 0;
    constexpr int kThreads = 6;
    std::vector<std::vector<double>> results(kThreads * 3);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            {
                std::unique_lock<std::mutex> lock(m);
                if (++waiting == kThreads) cv.notify_all();
                cv.wait(lock, [&] { return waiting == kThreads; });
            }
            for (int i = 0; i < 3; ++i) {
                const int s = (i + t) % 3;
                std::vector<cd> x = inputs[s];
                Fft(x.data(), sizes[s]);
                results[t * 3 + s] = Bits(x);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(rq::dsp::FftPlansBuilt() - before, 3u) << "the prime's kernel is the power of two";
    for (int s = 0; s < 3; ++s) {
        for (int t = 1; t < kThreads; ++t) {
            EXPECT_TRUE(results[t * 3 + s] == results[s]) << "size " << sizes[s] << " thread " << t;
        }
    }
}

}  // namespace
