/*
 * BinFolder cuts the file name off the running executable's path. ProcessJob ties a kill-on-close
 * job to a completion port, and WaitUntilEmpty reads the port until the job reports that no active
 * process is left.
 */
#include "ProcessJob.h"

namespace startup_test {

std::wstring BinFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    // For example, "C:\bin\tests.exe" gives "C:\bin".
    return folder.substr(0, folder.rfind(L'\\'));
}

ProcessJob::ProcessJob()
    : job_(CreateJobObjectW(nullptr, nullptr)), port_(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)) {
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{job_.get(), port_.get()};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // The && chain stops at the first failed step, so ready_ is true only when every step worked.
    ready_ = job_ && port_ &&
             SetInformationJobObject(job_.get(), JobObjectAssociateCompletionPortInformation, &association,
                                     sizeof(association)) &&
             SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
}

bool ProcessJob::WaitUntilEmpty(ULONGLONG deadline) const {
    for (;;) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* detail = nullptr;
        const ULONGLONG now = GetTickCount64();
        // Each dequeue waits only for the time left, so a stream of other job messages cannot
        // stretch the overall limit. A timeout or a failed dequeue gives false.
        if (now > deadline ||
            !GetQueuedCompletionStatus(port_.get(), &message, &key, &detail, static_cast<DWORD>(deadline - now)))
            return false;
        // Other messages, such as those for a new process or one that exited, are skipped.
        if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) return true;
    }
}

}  // namespace startup_test
