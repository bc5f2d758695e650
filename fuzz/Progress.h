// What a worker tells its supervisor, through a block of shared memory the
// supervisor makes and the worker inherits: where it is, and the escaped
// exceptions and failed checks it caught. Crashes and hangs the worker
// cannot report; the supervisor sees them as a worker that ended before
// `finished`, or as `current` standing still.
#pragma once

#include <windows.h>

namespace fuzz {

inline constexpr DWORD kHangMilliseconds = 10000;

// One kind of failure the worker caught itself, told apart by its text (the
// exception's type and message, or the check that failed): for each text how
// many inputs and the first of them. Texts beyond the last entry are counted
// in it.
struct CaughtFailure {
    LONG count;
    LONG first;
    char what[240];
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
};

// Exit code of a worker whose target could not be prepared or has no seeds.
inline constexpr int kWorkerSetupFailed = 70;

}  // namespace fuzz
