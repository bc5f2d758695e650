// What the probe runs and the program runs share: the test binary's own
// folder, and a job object that holds a started process and whatever it
// starts, ends them all when its handle closes, and reports through its
// completion port when the last of them has ended.
#pragma once

#include "core/base/Handles.h"

#include <windows.h>

#include <string>

namespace startup_test {

// The folder of the running test executable (the build's bin folder).
std::wstring BinFolder();

class ProcessJob {
public:
    ProcessJob();
    // False when the job or its port could not be set up.
    bool ready() const { return ready_; }
    HANDLE get() const { return job_.get(); }
    // Waits until no process of the job is left; false when `deadline`
    // (a GetTickCount64 value) passes first.
    [[nodiscard]] bool WaitUntilEmpty(ULONGLONG deadline) const;

private:
    core::UniqueHandle job_;
    core::UniqueHandle port_;
    bool ready_ = false;
};

}  // namespace startup_test
