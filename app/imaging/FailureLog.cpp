/*
 * Keeps the registered log writer in an atomic pointer, so any thread may set it or report; with
 * none set a report does nothing.
 */
#include "app/imaging/FailureLog.h"

#include <atomic>

namespace imaging {
namespace {

std::atomic<FailureLog> failureLog{nullptr};

}  // namespace

void SetFailureLog(FailureLog log) noexcept { failureLog.store(log); }

void ReportCurrentException(const wchar_t* where) noexcept {
    if (const FailureLog log = failureLog.load()) log(where);
}

}  // namespace imaging
