// Runs the real Snipvera.exe from a private copy of the program folder, on
// a desktop of the test's own: there the program's single-instance check
// and its "/uninstall" see only the windows the test's runs make, never
// the main windows other tests make at the same time. A job object holds
// the program and whatever it starts (Wine's explorer for the desktop
// too), so that the test knows when all of them have ended and none
// outlives the test.
//
// The runs use the prefix's user data folder and registry: the tests that
// use this share one lock (ctest RESOURCE_LOCK).
#pragma once

#include "core/base/Handles.h"

#include "ProcessJob.h"
#include "TestSupport.h"

#include <windows.h>

#include <string>
#include <vector>

namespace program_test {

// Snipvera.exe with its DLLs and language files in a fresh folder.
class ProgramFolder {
public:
    ProgramFolder();
    std::wstring program() const { return folder_.file(L"Snipvera.exe"); }
    std::wstring path() const { return folder_.path(); }
    std::wstring file(const std::wstring& name) const { return folder_.file(name); }
    bool has(const std::wstring& name) const;

private:
    testing_support::TempFolder folder_;
};

// A desktop of the test's own, closed on destruction.
class TestDesktop {
public:
    TestDesktop();
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;
    const std::wstring& name() const { return name_; }
    HDESK get() const { return desktop_; }

private:
    std::wstring name_;
    HDESK desktop_ = nullptr;
};

// One start of the program and everything it starts.
class ProgramRun {
public:
    ProgramRun(const ProgramFolder& folder, const TestDesktop& desktop, const std::wstring& arguments);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return static_cast<bool>(process_); }
    DWORD processId() const { return processId_; }
    // The visible main window of a process of this run (other than
    // `notOf`, when given), waited for up to kLimitMs; null when none came.
    HWND WaitForMainWindow(DWORD notOf = 0) const;
    // Waits up to kLimitMs for the started process to end; its exit code,
    // or STILL_ACTIVE.
    DWORD WaitForExit() const;
    // Waits up to kLimitMs until every process of the run has ended.
    bool WaitForAll() const;

    static constexpr DWORD kLimitMs = 40000;

private:
    const TestDesktop& desktop_;
    startup_test::ProcessJob job_;
    core::UniqueHandle process_;
    DWORD processId_ = 0;
};

// The title of a window of another process.
std::wstring WindowTitle(HWND wnd);

}  // namespace program_test
