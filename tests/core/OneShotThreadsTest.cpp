#include "core/base/Handles.h"
#include "core/base/Log.h"
#include "core/base/OneShotThreads.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using core::UniqueHandle;

// A thread that waits for `release` (a manual-reset event) and ends.
DWORD WINAPI WaitForRelease(void* release) {
    WaitForSingleObject(static_cast<HANDLE>(release), INFINITE);
    return 0;
}

DWORD WINAPI EndAtOnce(void*) { return 0; }

UniqueHandle StartThread(LPTHREAD_START_ROUTINE entry, void* param) {
    return UniqueHandle(CreateThread(nullptr, 0, entry, param, 0, nullptr));
}

// Threads that wait for one event, tracked with their own handles closed
// at once: the tracker keeps what it needs.
struct HeldThreads {
    UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    explicit HeldThreads(int count) {
        for (int i = 0; i < count; ++i) {
            const UniqueHandle thread = StartThread(&WaitForRelease, release.get());
            EXPECT_TRUE(thread);
            core::TrackOneShotThread(thread.get());
        }
    }
    ~HeldThreads() {
        SetEvent(release.get());
        EXPECT_TRUE(core::WaitOneShotThreads(INFINITE));
    }
};

TEST(OneShotThreads, WaitEndsWhenEveryTrackedThreadHasFinished) {
    HeldThreads held(3);
    EXPECT_EQ(core::CountOneShotThreads(), 3u);
    EXPECT_FALSE(core::WaitOneShotThreads(0));
    EXPECT_FALSE(core::WaitOneShotThreads(50));

    SetEvent(held.release.get());
    EXPECT_TRUE(core::WaitOneShotThreads(INFINITE));
    EXPECT_EQ(core::CountOneShotThreads(), 0u);
}

TEST(OneShotThreads, FinishedThreadsAreForgotten) {
    const UniqueHandle done = StartThread(&EndAtOnce, nullptr);
    ASSERT_EQ(WaitForSingleObject(done.get(), INFINITE), WAIT_OBJECT_0);
    core::TrackOneShotThread(done.get());
    EXPECT_EQ(core::CountOneShotThreads(), 0u);
    EXPECT_TRUE(core::WaitOneShotThreads(0));
}

// A thread registered while the wait runs is waited for too: the first
// thread registers the second and ends; the second ends after the first.
struct Relay {
    UniqueHandle first;
    std::atomic<bool> secondDone{false};
};

DWORD WINAPI Second(void* param) {
    auto* relay = static_cast<Relay*>(param);
    WaitForSingleObject(relay->first.get(), INFINITE);
    relay->secondDone = true;
    return 0;
}

DWORD WINAPI First(void* param) {
    const UniqueHandle second = StartThread(&Second, param);
    core::TrackOneShotThread(second.get());
    return 0;
}

TEST(OneShotThreads, ThreadsRegisteredDuringTheWaitAreWaitedFor) {
    Relay relay;
    // The first thread may only run once its handle is in `relay`.
    relay.first.reset(CreateThread(nullptr, 0, &First, &relay, CREATE_SUSPENDED, nullptr));
    ASSERT_TRUE(relay.first);
    core::TrackOneShotThread(relay.first.get());
    ResumeThread(relay.first.get());

    EXPECT_TRUE(core::WaitOneShotThreads(INFINITE));
    EXPECT_TRUE(relay.secondDone);
}

TEST(OneShotThreads, MoreThreadsThanOneWaitTakes) {
    HeldThreads held(MAXIMUM_WAIT_OBJECTS + 6);
    EXPECT_EQ(core::CountOneShotThreads(), size_t{MAXIMUM_WAIT_OBJECTS + 6});
    SetEvent(held.release.get());
    EXPECT_TRUE(core::WaitOneShotThreads(INFINITE));
    EXPECT_EQ(core::CountOneShotThreads(), 0u);
}

// Threads register from several threads at once while others end and the
// count forgets them.
DWORD WINAPI RegisterMany(void* release) {
    for (int i = 0; i < 25; ++i) {
        const UniqueHandle thread = StartThread(&WaitForRelease, release);
        core::TrackOneShotThread(thread.get());
        (void)core::CountOneShotThreads();
    }
    return 0;
}

TEST(OneShotThreads, RegistersFromManyThreadsAtOnce) {
    const UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<UniqueHandle> registrars;
    for (int i = 0; i < 4; ++i) registrars.push_back(StartThread(&RegisterMany, release.get()));
    for (const UniqueHandle& registrar : registrars) WaitForSingleObject(registrar.get(), INFINITE);
    EXPECT_EQ(core::CountOneShotThreads(), 100u);

    SetEvent(release.get());
    EXPECT_TRUE(core::WaitOneShotThreads(INFINITE));
    EXPECT_EQ(core::CountOneShotThreads(), 0u);
}

TEST(OneShotThreads, AHandleThatCannotBeKeptIsLeftOutWithALogLine) {
    testing_support::TempFolder folder;
    SetLogFilePath(folder.file(L"run.dat").c_str());
    core::TrackOneShotThread(nullptr);
    EXPECT_EQ(core::CountOneShotThreads(), 0u);
    EXPECT_TRUE(core::WaitOneShotThreads(0));
    EXPECT_NE(testing_support::ReadFileBytes(folder.file(L"run.dat")).find("one-shot thread not tracked"),
              std::string::npos);
}

}  // namespace
