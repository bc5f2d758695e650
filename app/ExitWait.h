// The end of the program's run, after the exit report and before COM and
// libcurl are released: the one-shot threads (core/base/OneShotThreads.h) still
// use the settings, the session and the reporter, which the exit code
// frees. So the start-up waits a bounded time for them; when one still
// runs, the process ends here, with exit code 0, without static destruction
// and without DLL detach code that could wait on a lock a cut-off thread
// held.
#pragma once

#include <windows.h>

// The longest wait for the one-shot threads at exit, in all.
inline constexpr DWORD kOneShotExitWaitMs = 3000;

// Returns once no one-shot thread runs; otherwise writes one log line with
// their count and ends the process (TerminateProcess, exit code 0).
void EndOneShotThreadsAtExit() noexcept;
