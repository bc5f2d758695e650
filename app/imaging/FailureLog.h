// Where the picture kernels report a failure they absorb: a worker of the
// parallel loops that could not be started, or a part that threw on a
// worker. The kernels stand on nothing of the program, so the program's
// start-up registers its log writer (LogCurrentException of core/Log.h);
// until then such a failure goes unreported.
#pragma once

namespace imaging {

// Called inside a catch block with the place of the failure; writes one line.
using FailureLog = void (*)(const wchar_t* where) noexcept;

void SetFailureLog(FailureLog log) noexcept;

// Inside a catch block: hands the place to the registered log.
void ReportCurrentException(const wchar_t* where) noexcept;

}  // namespace imaging
