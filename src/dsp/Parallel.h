// Parallel.h - work spread over the processor's cores, with progress and cancel kept on the
// calling thread.
//
// ParallelFor(count, work, done): runs work(i) for i = 0 .. count-1 on up to WorkerCount()
// threads (the caller is one of them) and calls done(i) on the calling thread, once for each
// finished item, in the order they finish. When done returns false no further item starts;
// the items already running finish, and ParallelFor returns false. Otherwise it returns true
// after every item has run. work must not touch the Progress seam (the progress bar belongs
// to the calling thread); done may. Called from inside a work item, it runs the nested
// items on the calling thread alone. An exception thrown by a work item (an allocation that
// fails) stops the rest as a false from done would, and is thrown again from ParallelFor on
// the calling thread once every thread has ended.
//
// The threads live only while a ParallelFor runs: a plug-in DLL must not keep threads of its
// own alive into its unloading, where joining them under the loader lock would hang the host.
// Starting one costs about 40 microseconds natively and up to 0.7 ms under Wine, so a caller
// that knows roughly what an item costs says so (itemNanoseconds): each thread beyond the
// caller's own must bring about kThreadWorthNs of work. 0 means "worth every thread".
//
// WorkerCount: the machine's hardware threads (1 on a single core), capped by
// LimitWorkers (tests and benchmarks; 0 removes the cap) and by the calling thread's
// ThreadBudget. Results never depend on it: each item's work is the same whichever thread
// runs it.
//
// ThreadBudget: while it lives, computations started on the constructing thread use at most
// that many threads, their own included (a pool of several jobs gives each job its share of
// the machine, so jobs x kernel threads stay within the hardware threads). Scopes nest; the
// innermost counts.
//
// StartThread(fn): a std::thread running fn that, as it ends, gives back what it holds of
// this layer (its FFT scratch, see dsp/Fft.h). Every pool that runs dsp work starts its
// threads this way; ReleaseThreadStorage() does the same for a thread that is not ending.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace rq::dsp {

// Work that pays for starting one more thread: Windows threads start slower (much slower
// under Wine) than Linux ones.
#ifdef _WIN32
constexpr double kThreadWorthNs = 1e6;
#else
constexpr double kThreadWorthNs = 5e4;
#endif

int WorkerCount();
void LimitWorkers(int threads);

class ThreadBudget {
public:
    explicit ThreadBudget(int threads);  // at least 1
    ~ThreadBudget();
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;

private:
    int previous_;
};

void ReleaseThreadStorage();

template <typename Fn>
std::thread StartThread(Fn fn) {
    return std::thread([fn = std::move(fn)]() mutable {
        struct AtEnd {
            ~AtEnd() { ReleaseThreadStorage(); }
        } atEnd;  // also when fn throws
        fn();
    });
}

bool ParallelFor(int count, const std::function<void(int)>& work,
                 const std::function<bool(int)>& done, double itemNanoseconds = 0.0);

// Work buffers for the items of one computation: an item takes a set and gives it back when
// it ends, so there are only as many sets as items run at once, each reused with its memory
// already touched (fresh large buffers cost a page fault every 4 KiB), and all of them go
// with the pool. Take and Give may be called from any thread.
template <typename Buffers>
class WorkPool {
public:
    std::unique_ptr<Buffers> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty()) return std::make_unique<Buffers>();
        std::unique_ptr<Buffers> b = std::move(free_.back());
        free_.pop_back();
        return b;
    }
    void Give(std::unique_ptr<Buffers> b) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(b));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Buffers>> free_;
};

}  // namespace rq::dsp
