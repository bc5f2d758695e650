// What a worker tells its supervisor, through a block of shared memory the
// supervisor makes and the worker inherits: where it is, and the escaped
// exceptions, failed checks and slow inputs it caught. Crashes and hangs the
// worker cannot report; the supervisor sees them as a worker that ended
// before `finished`, or as `current` standing still.
#pragma once

#include <windows.h>

namespace fuzz {

inline constexpr DWORD kHangMilliseconds = 10000;

// The time one input may take, the same for every target: a parser of
// outside input must bound the work an input causes, so an input that runs
// longer fails like a crash, even when it ends before it counts as a hang.
inline constexpr DWORD kSlowMilliseconds = 3000;

// One kind of failure the worker caught itself, told apart by its text (the
// exception's type and message, the check that failed, or how a slow input
// was made): for each text how many inputs and the first of them. Texts
// beyond the last entry are counted in it.
struct CaughtFailure {
    LONG count;
    LONG first;
    LONG milliseconds;  // slow inputs: how long the first one ran
    char what[236];
};

inline constexpr int kDistinctFailures = 8;

struct CaughtFailures {
    LONG kinds;  // entries in use
    CaughtFailure distinct[kDistinctFailures];
};

struct WorkerProgress {
    volatile LONG started;   // seeds read and target prepared
    volatile LONG current;   // index of the input running now
    volatile LONG finished;  // every input of the range ran
    CaughtFailures escaped;
    CaughtFailures checks;
    CaughtFailures slow;
};

// Exit code of a worker whose target could not be prepared or has no seeds.
inline constexpr int kWorkerSetupFailed = 70;

}  // namespace fuzz
