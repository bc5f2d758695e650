// Runs the crash and exit probe (CrashProbe.cpp) from a private copy of its
// folder and watches it: every box the probe shows with the caption
// "except" is read and answered with OK, and a job object holds the probe
// and whatever it starts, so that the test knows when all of them have
// ended and none outlives the test.
#pragma once

#include "TestSupport.h"

#include <windows.h>

#include <string>
#include <vector>

namespace probe {

// crash_probe.exe with duikitu.dll and the English language file in a
// fresh folder.
class ProbeFolder {
public:
    ProbeFolder();
    std::wstring program() const { return folder_.file(L"crash_probe.exe"); }
    std::wstring file(const std::wstring& name) const { return folder_.file(name); }
    bool has(const std::wstring& name) const;

private:
    testing_support::TempFolder folder_;
};

struct ProbeRun {
    bool ended = false;                 // the probe ended before the deadline
    DWORD exitCode = 0;
    DWORD mainThreadId = 0;
    std::vector<std::wstring> boxTexts;  // the "except" boxes, in order
    DWORD processes = 0;                 // the probe and every process it started
};

// The longest a run may take; shorter than the minute the busy thread of
// "exit-busy" sleeps.
inline constexpr DWORD kRunLimitMs = 40000;

// Starts the probe with `arguments` and waits until it and everything it
// started have ended (at most kRunLimitMs; then they are ended).
ProbeRun Run(const ProbeFolder& folder, const std::wstring& arguments);

// The code and the thread of a minidump's exception stream.
struct DumpException {
    bool found = false;
    DWORD code = 0;
    DWORD threadId = 0;
};
DumpException ReadDumpException(const std::string& dump);

}  // namespace probe
