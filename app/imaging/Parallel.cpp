#include "app/imaging/Parallel.h"

#include "app/imaging/FailureLog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <emmintrin.h>

namespace imaging {
namespace {

std::atomic<int> threadLimit{0};

int CoreCount() {
    static const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    return cores;
}

// Workers sleep on `wake` between calls. A call publishes its part function
// under a new generation number and stays open while the calling thread
// takes parts itself; a worker that wakes while it is open joins it. Then the
// call closes and waits for the workers that joined, not for those still
// waking: under Wine a wake-up (and the mutex each waking worker takes in
// turn) can cost more than a small call's work, and a worker that wakes late
// finds the call closed and sleeps again. Joining and closing go through one
// atomic word, so the calling thread never queues behind waking workers.
class WorkerPool {
public:
    static WorkerPool& Instance() {
        static WorkerPool pool;
        return pool;
    }

    ~WorkerPool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    // False when the pool is busy with another call.
    bool Run(int count, int threads, const std::function<void(int)>& part) {
        std::unique_lock callLock(callMutex_, std::try_to_lock);
        if (!callLock) return false;
        StartWorkers();
        if (threads_.empty()) return false;
        {
            std::lock_guard lock(mutex_);
            part_ = &part;
            count_ = count;
            next_.store(0);
            helpers_.store(std::min<int>(threads - 1, int(threads_.size())));
            ++generation_;
            entry_.store(uint64_t(uint32_t(generation_)) << 32 | kOpen);
        }
        wake_.notify_all();
        Drain();
        entry_.fetch_and(~kOpen);
        // The workers still inside are running parts already taken: a short wait.
        while ((entry_.load() & kJoined) != 0) std::this_thread::yield();
        return true;
    }

private:
    void StartWorkers() {
        if (started_) return;
        started_ = true;
        try {
            for (int i = 1; i < CoreCount(); ++i) threads_.emplace_back([this, i] { WorkerMain(i); });
        } catch (...) {
            // Fewer workers than cores: the calls share out their parts among those that started.
            ReportCurrentException(L"imaging worker start");
        }
    }

    void Drain() {
        for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) (*part_)(i);
    }

    void WorkerMain(int index) {
        uint32_t seen = 0;
        for (;;) {
            // The effect chains call one kernel after another: a worker stays
            // awake a moment after a call, so that the next one finds it ready.
            uint32_t current = Generation();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            for (int spins = 0; current == seen; ++spins) {
                if (spins % 64 == 0 && std::chrono::steady_clock::now() > until) break;
                _mm_pause();
                current = Generation();
            }
            if (current == seen) {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || uint32_t(generation_) != seen; });
                if (stop_) return;
                current = uint32_t(generation_);
            }
            seen = current;
            if (index > helpers_.load() || !Join(seen)) continue;
            try {
                Drain();
            } catch (...) {
                // Parts do not throw; a worker must survive one that does.
                ReportCurrentException(L"imaging worker");
            }
            entry_.fetch_sub(1);
        }
    }

    uint32_t Generation() const { return uint32_t(entry_.load() >> 32); }

    // Enters the call of that generation while it is open.
    bool Join(uint32_t generation) {
        uint64_t entry = entry_.load();
        while (uint32_t(entry >> 32) == generation && (entry & kOpen) != 0)
            if (entry_.compare_exchange_weak(entry, entry + 1)) return true;
        return false;
    }

    // entry_: the generation of the call in the high half, then whether it is
    // open, then how many workers are inside it.
    static constexpr uint64_t kOpen = 1u << 31;
    static constexpr uint64_t kJoined = kOpen - 1;

    std::mutex callMutex_;  // one call at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
    bool started_ = false;
    bool stop_ = false;
    unsigned long long generation_ = 0;
    const std::function<void(int)>* part_ = nullptr;  // not owned; valid during a call
    int count_ = 0;
    std::atomic<int> helpers_{0};  // read by workers that did not sleep, without the mutex
    std::atomic<int> next_{0};
    std::atomic<uint64_t> entry_{0};
};

}  // namespace

void SetThreadLimit(int threads) { threadLimit.store(std::max(threads, 0)); }

int ThreadCount() {
    const int limit = threadLimit.load();
    return limit == 0 ? CoreCount() : std::min(limit, CoreCount());
}

void ParallelRows(int rows, int width, const std::function<void(int)>& row) {
    if (rows <= 0 || width <= 0) return;
    // Bands of at least this many pixels are worth a thread's wake-up; a few
    // bands per thread even out threads that start late.
    constexpr long long kMinBandPixels = 1 << 16;
    const long long byPixels = (long long)rows * width / kMinBandPixels;
    const int bands = int(std::clamp<long long>(byPixels, 1, std::min(rows, ThreadCount() * 4)));
    ParallelFor(bands, [&](int band) {
        for (int y = int((long long)rows * band / bands); y < int((long long)rows * (band + 1) / bands); ++y) row(y);
    });
}

void ParallelFor(int count, const std::function<void(int)>& part) {
    const int threads = ThreadCount();
    if (count > 1 && threads > 1 && WorkerPool::Instance().Run(count, threads, part)) return;
    for (int i = 0; i < count; ++i) part(i);
}

}  // namespace imaging
