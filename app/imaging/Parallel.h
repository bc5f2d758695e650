// Spreads the rows or columns of a picture over the machine's cores.
//
// A kernel cuts its work into independent parts and ParallelFor runs them,
// on a small pool of worker threads kept for the life of the process, or all
// on the calling thread. A part computes the same pixels whichever thread runs
// it, so results are identical whatever the thread count.
#pragma once

#include <functional>

namespace imaging {

// 0 uses every core (the default); 1 keeps all work on the calling thread.
void SetThreadLimit(int threads);
[[nodiscard]] int ThreadCount();

// Runs part(0) .. part(count - 1) and returns when all are done. The parts
// must not throw. A call made while another is running (from a part, or from
// a second thread) runs its parts on its own thread.
void ParallelFor(int count, const std::function<void(int)>& part);

// How many parts to cut `items` units of work into, so that each part holds
// at least `minItems` units and every thread gets a few parts.
[[nodiscard]] int PartCount(int items, int minItems);

}  // namespace imaging
