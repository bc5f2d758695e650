/*
 * Implements ProgramRun.h. ProgramFolder copies the program, two DLLs and every language file.
 * TestDesktop creates a desktop with a unique name. ProgramRun starts the program on that desktop,
 * suspended, and joins it to a job before resuming it. Its waits then poll the job's process list
 * for a main window, wait for the started process's end, or wait for the job to empty. ProgramRun
 * keeps a reference to its TestDesktop, so the desktop must outlive the run.
 */
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace program_test {

namespace {

// processes holds the job's process ids at one poll. notOf is excluded, for example a first
// instance when waiting for a second one's window.
struct WindowSearch {
    std::vector<DWORD> processes;
    DWORD notOf;
    HWND found = nullptr;
};

BOOL CALLBACK FindMainWindow(HWND wnd, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    // The test's desktop is never shown, so IsWindowVisible is false for
    // every window on it: the window's own style tells.
    if (owner == search->notOf || !(GetWindowLongW(wnd, GWL_STYLE) & WS_VISIBLE) ||
        std::find(search->processes.begin(), search->processes.end(), owner) == search->processes.end())
        return TRUE;
    wchar_t name[32] = {};
    GetClassNameW(wnd, name, 32);
    // Only a window of this class counts as the main window. Other visible windows of the run are
    // skipped.
    if (wcscmp(name, L"SnipveraWndClass") != 0) return TRUE;
    search->found = wnd;
    return FALSE;
}

}  // namespace

ProgramFolder::ProgramFolder() {
    const std::wstring bin = startup_test::BinFolder();
    // The file name goes into the failure message, so the missing file can be told apart.
    for (const wchar_t* name : {L"Snipvera.exe", L"duikitu.dll", L"node.dll"})
        EXPECT_TRUE(CopyFileW((bin + L"\\" + name).c_str(), file(name).c_str(), FALSE)) << testing_support::ToUtf8(name);
    EXPECT_TRUE(CreateDirectoryW(file(L"language").c_str(), nullptr));
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((bin + L"\\language\\*.dat").c_str(), &found);
    EXPECT_NE(search, INVALID_HANDLE_VALUE);
    // Without this early return, FindNextFileW and FindClose would get an invalid handle.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = std::wstring(L"language\\") + found.cFileName;
        EXPECT_TRUE(CopyFileW((bin + L"\\" + name).c_str(), file(name).c_str(), FALSE));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

bool ProgramFolder::has(const std::wstring& name) const {
    return GetFileAttributesW(file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TestDesktop::TestDesktop()
    : name_(L"snipvera-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount())) {
    desktop_ = CreateDesktopW(name_.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    EXPECT_NE(desktop_, nullptr) << GetLastError();
}

TestDesktop::~TestDesktop() {
    if (desktop_) CloseDesktop(desktop_);
}

ProgramRun::ProgramRun(const ProgramFolder& folder, const TestDesktop& desktop, const std::wstring& arguments)
    : desktop_(desktop) {
    if (!job_.ready()) {
        ADD_FAILURE() << "no job object";
        return;
    }
    std::wstring commandLine = L"\"" + folder.program() + L"\" " + arguments;
    std::wstring desktopName = desktop.name();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // lpDesktop is a non-const pointer, so it gets a modifiable copy that lives until
    // CreateProcessW has returned.
    startup.lpDesktop = desktopName.data();
    PROCESS_INFORMATION started{};
    // The working directory is the private folder, not the build's bin folder.
    if (!CreateProcessW(folder.program().c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, folder.path().c_str(), &startup, &started)) {
        ADD_FAILURE() << "the program did not start: " << GetLastError();
        return;
    }
    // process_ is kept, so started() is true and WaitForExit can wait on it. The thread handle is
    // needed only to resume the thread.
    process_.reset(started.hProcess);
    const core::UniqueHandle thread(started.hThread);
    processId_ = started.dwProcessId;
    // The process joins the job while still suspended, so anything it starts joins as well.
    EXPECT_TRUE(AssignProcessToJobObject(job_.get(), process_.get()));
    ResumeThread(thread.get());
}

// Members are destroyed in reverse order, so process_ closes before job_. Closing the job ends
// every process of the run that is still alive.
ProgramRun::~ProgramRun() = default;

HWND ProgramRun::WaitForMainWindow(DWORD notOf) const {
    const ULONGLONG deadline = GetTickCount64() + kLimitMs;
    // Windows of another process give no event to wait for: look between
    // short waits.
    do {
        WindowSearch search{{}, notOf};
        DWORD ids[64] = {};
        auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(ids);
        // If the query fails, processes stays empty and no window matches in this poll.
        if (QueryInformationJobObject(job_.get(), JobObjectBasicProcessIdList, list, sizeof(ids), nullptr)) {
            for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i)
                search.processes.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
        }
        EnumDesktopWindows(desktop_.get(), &FindMainWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(20);
    } while (GetTickCount64() < deadline);
    return nullptr;
}

DWORD ProgramRun::WaitForExit() const {
    // STILL_ACTIVE is also the result when no process started or the wait timed out.
    DWORD code = STILL_ACTIVE;
    if (process_ && WaitForSingleObject(process_.get(), kLimitMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process_.get(), &code);
    return code;
}

// Each call takes a fresh deadline, kLimitMs from now.
bool ProgramRun::WaitForAll() const { return job_.WaitUntilEmpty(GetTickCount64() + kLimitMs); }

std::wstring WindowTitle(HWND wnd) {
    wchar_t title[256] = {};
    GetWindowTextW(wnd, title, 256);
    return title;
}

}  // namespace program_test
