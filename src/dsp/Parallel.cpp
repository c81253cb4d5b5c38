// Parallel.cpp - ParallelFor on threads started per call.
#include "dsp/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "dsp/Fft.h"

namespace rq::dsp {
namespace {

std::atomic<int> gLimit{0};
// Plain values only: a thread_local with a destructor is unsound in the 32-bit Windows build
// (see the scratch in Fft.cpp).
thread_local bool tInWork = false;  // this thread is running a work item
thread_local int tBudget = 0;       // threads this thread's computations may use, 0: any

}  // namespace

int WorkerCount() {
    static const int machine = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int limit = gLimit.load(std::memory_order_relaxed);
    int n = limit > 0 ? std::min(limit, machine) : machine;
    if (tBudget > 0) n = std::min(n, tBudget);
    return n;
}

void LimitWorkers(int threads) { gLimit.store(std::max(0, threads), std::memory_order_relaxed); }

ThreadBudget::ThreadBudget(int threads) : previous_(tBudget) { tBudget = std::max(1, threads); }

ThreadBudget::~ThreadBudget() { tBudget = previous_; }

void ReleaseThreadStorage() { ReleaseThreadFftScratch(); }

bool ParallelFor(int count, const std::function<void(int)>& work,
                 const std::function<bool(int)>& done, double itemNanoseconds) {
    if (count <= 0) return true;
    int threads = std::min(WorkerCount(), count);
    if (itemNanoseconds > 0.0) {
        const double worth = count * itemNanoseconds / kThreadWorthNs;
        threads = std::min(threads, std::max(1, static_cast<int>(worth)));
    }
    if (threads <= 1 || tInWork) {
        for (int i = 0; i < count; ++i) {
            work(i);
            if (!done(i)) return false;
        }
        return true;
    }

    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<int> finished;  // items finished but not yet reported, under mutex
    int running = 0;            // worker threads still going, under mutex

    std::exception_ptr failure;  // the first exception a work item threw, under mutex
    auto runItem = [&](int i) {
        tInWork = true;
        std::exception_ptr caught;
        try {
            work(i);
        } catch (...) {  // e.g. bad_alloc: it must not end a worker thread, and so the process
            caught = std::current_exception();
        }
        tInWork = false;
        std::lock_guard<std::mutex> lock(mutex);
        if (caught) {
            if (!failure) failure = caught;
            stop.store(true);
        } else {
            finished.push_back(i);
        }
        wake.notify_one();
    };
    auto worker = [&] {
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) break;
            const int i = next.fetch_add(1);
            if (i >= count) break;
            runItem(i);
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        wake.notify_one();
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
        try {
            pool.push_back(StartThread(worker));
        } catch (const std::system_error&) {  // no more threads: go on with those there are
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            break;
        }
    }

    bool ok = true;
    std::vector<int> batch;
    auto report = [&] {
        for (int i : batch) {
            if (ok && !done(i)) {
                ok = false;
                stop.store(true);
            }
        }
        batch.clear();
    };
    for (;;) {
        const int i = stop.load() ? count : next.fetch_add(1);
        if (i < count) {
            runItem(i);
        } else {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return !finished.empty() || running == 0; });
        }
        bool last;
        {
            std::lock_guard<std::mutex> lock(mutex);
            batch.swap(finished);
            last = running == 0 && i >= count;
        }
        report();
        if (last) break;
    }
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);  // on the caller's thread, as without threads
    return ok;
}

}  // namespace rq::dsp
