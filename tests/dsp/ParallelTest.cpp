// ParallelFor: every item runs once, done() is called on the calling thread once per item,
// a false from done() stops the rest, nesting runs inline, and one worker means one thread.
// A thread budget caps the threads; the layer's threads give back their FFT scratch.
#include "dsp/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "dsp/Fft.h"

namespace {

struct Limit {
    explicit Limit(int n) { rq::dsp::LimitWorkers(n); }
    ~Limit() { rq::dsp::LimitWorkers(0); }
};

TEST(ParallelFor, EveryItemOnceAndDoneOnTheCallersThread) {
    for (int workers : {1, 2, 4, 16}) {
        SCOPED_TRACE(workers);
        const Limit limit(workers);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::atomic<int>> ran(100);
        std::vector<int> reported(100, 0);
        std::atomic<int> otherThreads{0};
        const bool ok = rq::dsp::ParallelFor(
            100,
            [&](int i) {
                ++ran[i];
                if (std::this_thread::get_id() != caller) ++otherThreads;
            },
            [&](int i) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(ran[i].load(), 1) << "done before its work";
                ++reported[i];
                return true;
            });
        EXPECT_TRUE(ok);
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(ran[i].load(), 1) << i;
            EXPECT_EQ(reported[i], 1) << i;
        }
        if (workers == 1) {
            EXPECT_EQ(otherThreads.load(), 0) << "one worker is the caller alone";
        }
    }
    EXPECT_TRUE(rq::dsp::ParallelFor(
        0, [](int) { FAIL(); }, [](int) { return false; }));
}

// Items said to be cheap get no threads beyond the caller: starting one would cost more.
TEST(ParallelFor, CheapItemsStayOnTheCallersThread) {
    const Limit limit(8);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0}, ran{0};
    rq::dsp::ParallelFor(
        100,
        [&](int) {
            ++ran;
            if (std::this_thread::get_id() != caller) ++elsewhere;
        },
        [](int) { return true; }, rq::dsp::kThreadWorthNs / 1000.0);
    EXPECT_EQ(ran.load(), 100);
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(ParallelFor, FalseFromDoneStopsAndIsReported) {
    for (int workers : {1, 3, 8}) {
        SCOPED_TRACE(workers);
        const Limit limit(workers);
        std::vector<std::atomic<int>> ran(10000);
        int reports = 0;
        const bool ok = rq::dsp::ParallelFor(
            10000, [&](int i) { ++ran[i]; }, [&](int) { return ++reports < 5; });
        EXPECT_FALSE(ok);
        EXPECT_EQ(reports, 5) << "no done() after the one that said stop";
        for (const std::atomic<int>& r : ran) ASSERT_LE(r.load(), 1);
        if (workers == 1) {
            int total = 0;
            for (const std::atomic<int>& r : ran) total += r.load();
            EXPECT_EQ(total, 5) << "alone, nothing runs past the stop";
        }
    }
}

TEST(ParallelFor, NestedCallsRunInlineAndGiveTheSameSums) {
    const Limit limit(4);
    std::vector<long long> sums(8, 0);
    rq::dsp::ParallelFor(
        8,
        [&](int i) {
            long long s = 0;
            rq::dsp::ParallelFor(
                100, [&](int k) { s += k * (i + 1); }, [](int) { return true; });
            sums[i] = s;
        },
        [](int) { return true; });
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sums[i], 4950LL * (i + 1));
}

// A work item that throws (an allocation that fails) must not take a worker thread, and so
// the process, down: the rest stops and the caller gets the exception.
TEST(ParallelFor, AnExceptionInAnItemReachesTheCaller) {
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        const Limit limit(workers);
        std::atomic<int> ran{0};
        EXPECT_THROW(rq::dsp::ParallelFor(
                         1000,
                         [&](int i) {
                             ++ran;
                             if (i == 3) throw std::bad_alloc();
                         },
                         [](int) { return true; }),
                     std::bad_alloc);
        EXPECT_GE(ran.load(), 4);
    }
}

// A job given part of the machine keeps its computations within it: the threads a ParallelFor
// uses, the caller's own included, never exceed the innermost budget of the calling thread.
TEST(ThreadBudget, CapsTheThreadsOfTheCallersComputations) {
    const int machine = rq::dsp::WorkerCount();
    for (int budget : {1, 2, 3}) {
        SCOPED_TRACE(budget);
        const rq::dsp::ThreadBudget scope(budget);
        EXPECT_EQ(rq::dsp::WorkerCount(), std::min(budget, machine));
        std::mutex m;
        std::set<std::thread::id> used;
        EXPECT_TRUE(rq::dsp::ParallelFor(
            400,
            [&](int) {
                volatile double x = 0;  // work enough that threads would be worth it
                for (int k = 0; k < 2000; ++k) x = x + k;
                std::lock_guard<std::mutex> lock(m);
                used.insert(std::this_thread::get_id());
            },
            [](int) { return true; }));
        EXPECT_LE(static_cast<int>(used.size()), budget);
        {
            const rq::dsp::ThreadBudget inner(1);
            EXPECT_EQ(rq::dsp::WorkerCount(), 1);
        }
        EXPECT_EQ(rq::dsp::WorkerCount(), std::min(budget, machine)) << "the outer budget again";
    }
    EXPECT_EQ(rq::dsp::WorkerCount(), machine);
    // Another thread has a budget of its own (none).
    int elsewhere = 0;
    {
        const rq::dsp::ThreadBudget scope(1);
        std::thread t([&] { elsewhere = rq::dsp::WorkerCount(); });
        t.join();
    }
    EXPECT_EQ(elsewhere, machine);
}

// The FFT keeps a scratch buffer per thread so that repeated transforms allocate nothing; a
// worker thread that ends must give its buffer back, or every computation of the plug-in
// leaves megabytes behind (in the 32-bit Windows build thread_local destructors cannot do
// it). The threads of the layer's pools do so, whatever their work did.
TEST(WorkerThreads, GiveTheirFftScratchBackAsTheyEnd) {
    constexpr int n = 65536;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = (i * 7919 % 1000) / 1000.0 - 0.5;
    auto transform = [&x] {
        std::vector<double> v = x;
        ASSERT_TRUE(rq::dsp::RealFft(v.data(), n));
        ASSERT_TRUE(rq::dsp::RealIfft(v.data(), n));
    };
    transform();  // the plans and the calling thread's own scratch, kept from here on
    const size_t before = rq::dsp::FftCachedBytes();

    std::thread one = rq::dsp::StartThread([&] {
        transform();
        EXPECT_GT(rq::dsp::FftCachedBytes(), before) << "a new thread's scratch counts";
    });
    one.join();
    EXPECT_EQ(rq::dsp::FftCachedBytes(), before) << "StartThread";

    std::thread thrower = rq::dsp::StartThread([&] {
        try {
            [&] {
                transform();
                throw std::bad_alloc();
            }();
        } catch (const std::bad_alloc&) {}
    });
    thrower.join();
    EXPECT_EQ(rq::dsp::FftCachedBytes(), before) << "after an exception";

    for (int workers : {2, 8}) {
        const Limit limit(workers);
        EXPECT_TRUE(rq::dsp::ParallelFor(
            64, [&](int) { transform(); }, [](int) { return true; }));
        EXPECT_EQ(rq::dsp::FftCachedBytes(), before) << "ParallelFor, " << workers << " workers";
    }

    // A thread that is not ending gives its buffer back on request.
    std::thread plain([&] {
        transform();
        rq::dsp::ReleaseThreadStorage();
        EXPECT_EQ(rq::dsp::FftCachedBytes(), before);
        transform();  // and gets a new one when it needs it
        EXPECT_GT(rq::dsp::FftCachedBytes(), before);
        rq::dsp::ReleaseThreadStorage();
    });
    plain.join();
    EXPECT_EQ(rq::dsp::FftCachedBytes(), before);
}

}  // namespace
