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

// Runs row(y) for every y in 0 .. rows - 1 of a picture `width` pixels wide,
// in bands of rows spread over the threads; small pictures stay on the
// calling thread. row must not throw.
void ParallelRows(int rows, int width, const std::function<void(int)>& row);

}  // namespace imaging
