/*
 * Waits for the one-shot threads at exit and ends the process when they outlast the wait.
 */
#include "app/ExitWait.h"

#include "core/Log.h"
#include "core/OneShotThreads.h"

void EndOneShotThreadsAtExit() noexcept {
    if (core::WaitOneShotThreads(kOneShotExitWaitMs)) return;
    const size_t running = core::CountOneShotThreads();
    // They may have ended after the wait timed out.
    if (running == 0) return;
    try {
        WriteLogLine(L"exit: one-shot threads still running: %u; ending the process", static_cast<unsigned>(running));
    } catch (...) {
        LogCurrentException(L"EndOneShotThreadsAtExit");  // the process ends all the same
    }
    TerminateProcess(GetCurrentProcess(), 0);
}
