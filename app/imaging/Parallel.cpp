#include "app/imaging/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace imaging {
namespace {

std::atomic<int> threadLimit{0};

int CoreCount() {
    static const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    return cores;
}

// Workers sleep on `wake` between calls; a call publishes its part function
// under a new generation number and waits on `done` until every worker that
// joined it has left.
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
            helpers_ = std::min<int>(threads - 1, int(threads_.size()));
            busy_ = helpers_;
            ++generation_;
        }
        wake_.notify_all();
        Drain();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        part_ = nullptr;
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
        }
    }

    void Drain() {
        for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) (*part_)(i);
    }

    void WorkerMain(int index) {
        unsigned long long seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                if (index > helpers_) continue;
            }
            try {
                Drain();
            } catch (...) {
                // Parts do not throw; a worker must survive one that does.
            }
            std::lock_guard lock(mutex_);
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::mutex callMutex_;  // one call at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    bool started_ = false;
    bool stop_ = false;
    unsigned long long generation_ = 0;
    const std::function<void(int)>* part_ = nullptr;  // not owned; valid during a call
    int count_ = 0;
    int helpers_ = 0;
    int busy_ = 0;
    std::atomic<int> next_{0};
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
