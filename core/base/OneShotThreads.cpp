#include "core/base/OneShotThreads.h"

#include "core/base/Handles.h"
#include "core/base/Log.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace core {

namespace {

// Shared, so that a wait outside the lock keeps the handles it waits on
// open while another thread forgets them.
using SharedThread = std::shared_ptr<const UniqueHandle>;

struct Registry {
    std::mutex lock;
    std::vector<SharedThread> threads;  // still running when last looked at
};

Registry& Threads() noexcept {
    static Registry registry;
    return registry;
}

bool HasFinished(const SharedThread& thread) noexcept { return WaitForSingleObject(thread->get(), 0) != WAIT_TIMEOUT; }

// Forgets the finished threads; the caller holds the lock.
void ForgetFinished(Registry& registry) noexcept { std::erase_if(registry.threads, HasFinished); }

std::vector<SharedThread> RunningThreads() {
    Registry& registry = Threads();
    const std::lock_guard guard(registry.lock);
    ForgetFinished(registry);
    return registry.threads;
}

}  // namespace

void TrackOneShotThread(HANDLE thread) noexcept {
    try {
        HANDLE copy = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0)) {
            WriteLogLine(L"one-shot thread not tracked: error %lu", GetLastError());
            return;
        }
        UniqueHandle owned(copy);
        SharedThread shared = std::make_shared<const UniqueHandle>(std::move(owned));
        Registry& registry = Threads();
        const std::lock_guard guard(registry.lock);
        ForgetFinished(registry);
        registry.threads.push_back(std::move(shared));
    } catch (...) {
        LogCurrentException(L"TrackOneShotThread");
    }
}

bool WaitOneShotThreads(DWORD milliseconds) noexcept {
    try {
        const ULONGLONG deadline = GetTickCount64() + milliseconds;
        for (;;) {
            const std::vector<SharedThread> running = RunningThreads();
            if (running.empty()) return true;
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            // At most MAXIMUM_WAIT_OBJECTS at a time; the next round takes
            // the rest and whatever was registered meanwhile.
            HANDLE handles[MAXIMUM_WAIT_OBJECTS] = {};
            const DWORD count = static_cast<DWORD>(std::min<size_t>(running.size(), MAXIMUM_WAIT_OBJECTS));
            for (DWORD i = 0; i < count; ++i) handles[i] = running[i]->get();
            if (WaitForMultipleObjects(count, handles, TRUE, static_cast<DWORD>(deadline - now)) == WAIT_FAILED)
                return false;
        }
    } catch (...) {
        LogCurrentException(L"WaitOneShotThreads");
        return false;
    }
}

size_t CountOneShotThreads() noexcept {
    Registry& registry = Threads();
    const std::lock_guard guard(registry.lock);
    ForgetFinished(registry);
    return registry.threads.size();
}

}  // namespace core
