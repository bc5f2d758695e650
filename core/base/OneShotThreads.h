// The one-shot threads of the program: threads that run one job and are
// never joined (the remote configuration, the statistics sender, the update
// check, the main window's user-information query). They read and write the
// program-wide settings, session and reporter, which static destruction
// frees, so the start-up must not let the process run its exit code while
// one of them still runs.
//
// Whoever starts such a thread registers it here; at exit the start-up waits
// a bounded time for all of them (WaitOneShotThreads) and, when one is still
// running, ends the process without static destruction. Every function here
// may be called from any thread.
#pragma once

#include <windows.h>

#include <cstddef>

namespace core {

// Keeps a duplicate of `thread` (the caller keeps, and closes, its own
// handle) and forgets the registered threads that have finished. A handle
// that cannot be duplicated is left out with one log line.
void TrackOneShotThread(HANDLE thread) noexcept;

// Waits up to `milliseconds` in all until no registered thread runs,
// threads registered meanwhile included; true when none runs. False also
// when the wait itself could not be set up.
[[nodiscard]] bool WaitOneShotThreads(DWORD milliseconds) noexcept;

// How many registered threads are still running.
[[nodiscard]] size_t CountOneShotThreads() noexcept;

}  // namespace core
