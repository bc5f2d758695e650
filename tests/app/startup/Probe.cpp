/*
 * Implements the probe runner that Probe.h declares. ProbeFolder copies the probe, its DLL and the
 * English language file into a fresh temporary folder. Run starts the probe suspended and puts it
 * into a ProcessJob before it runs, so any process it starts joins the job too. It then polls for
 * the probe's end, reading and answering each "except" box it finds. Afterwards it waits for the
 * job to empty and counts every process the job has held. ReadDumpException reads the exception
 * stream out of a minidump that has been read into memory.
 */
#include "Probe.h"

#include "ProcessJob.h"

#include "core/base/Handles.h"

#include <dbghelp.h>

#include <gtest/gtest.h>

namespace probe {

namespace {

// Shared with FindBox through the LPARAM of EnumWindows; found stays null when no window matched.
struct BoxSearch {
    DWORD processId;
    HWND found = nullptr;
};

// Returning TRUE keeps the enumeration going; FALSE stops it at the first visible window of the
// probe that has the system dialog class "#32770", which message boxes use, and exactly the
// caption "except". The 16-character buffers cut longer names short, so a longer caption fails the
// compare instead of matching.
BOOL CALLBACK FindBox(HWND wnd, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    if (owner != search->processId || !IsWindowVisible(wnd)) return TRUE;
    wchar_t name[16] = {};
    wchar_t title[16] = {};
    GetClassNameW(wnd, name, 16);
    GetWindowTextW(wnd, title, 16);
    if (wcscmp(name, L"#32770") != 0 || wcscmp(title, L"except") != 0) return TRUE;
    search->found = wnd;
    return FALSE;
}

// The text of a message box (its static control, id 0xFFFF).
std::wstring BoxText(HWND box) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    return text;
}

}  // namespace

ProbeFolder::ProbeFolder() {
    const std::wstring bin = startup_test::BinFolder();
    // FALSE lets the copy overwrite an existing file. EXPECT rather than ASSERT: a failed copy
    // marks the test failed, but the constructor still finishes.
    EXPECT_TRUE(CopyFileW((bin + L"\\crash_probe.exe").c_str(), program().c_str(), FALSE));
    EXPECT_TRUE(CopyFileW((bin + L"\\duikitu.dll").c_str(), file(L"duikitu.dll").c_str(), FALSE));
    EXPECT_TRUE(CreateDirectoryW(file(L"language").c_str(), nullptr));
    EXPECT_TRUE(CopyFileW((bin + L"\\language\\en.dat").c_str(), file(L"language\\en.dat").c_str(), FALSE));
}

bool ProbeFolder::has(const std::wstring& name) const {
    return GetFileAttributesW(file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

ProbeRun Run(const ProbeFolder& folder, const std::wstring& arguments) {
    ProbeRun run;
    // Everything the probe starts joins its job, and dies with the job's
    // last handle.
    const startup_test::ProcessJob job;
    if (!job.ready()) {
        ADD_FAILURE() << "no job object";
        return run;
    }

    std::wstring commandLine = L"\"" + folder.program() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // CREATE_SUSPENDED keeps the probe from running until it is in the job, so a restart it starts
    // at once cannot escape the job's count and its kill on close.
    if (!CreateProcessW(folder.program().c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &started)) {
        ADD_FAILURE() << "the probe did not start: " << GetLastError();
        return run;
    }
    const core::UniqueHandle process(started.hProcess);
    const core::UniqueHandle thread(started.hThread);
    // Compared with the thread id in the dump, to tell a crash on the main thread from one on a
    // worker.
    run.mainThreadId = started.dwThreadId;
    EXPECT_TRUE(AssignProcessToJobObject(job.get(), process.get()));
    ResumeThread(thread.get());

    // Boxes of another process give no event to wait for: look for them
    // between short waits for the probe's end.
    const ULONGLONG deadline = GetTickCount64() + kRunLimitMs;
    HWND answered = nullptr;
    // Each 20 ms wait is one poll. The loop ends as soon as the process handle is signalled.
    while (WaitForSingleObject(process.get(), 20) == WAIT_TIMEOUT) {
        if (GetTickCount64() > deadline) {
            ADD_FAILURE() << "the probe did not end";
            return run;
        }
        BoxSearch search{started.dwProcessId};
        EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&search));
        // A box stays findable until the posted OK closes it, so remembering its handle records
        // each box once across several polls.
        if (!search.found || search.found == answered) continue;
        answered = search.found;
        run.boxTexts.push_back(BoxText(search.found));
        // Posting rather than sending keeps the test thread from blocking on the probe's message
        // loop. WM_COMMAND with IDOK is what the OK button sends.
        PostMessageW(search.found, WM_COMMAND, IDOK, 0);
    }
    // The deadline path returns with ended still false. The job then closes and ends the probe.
    run.ended = true;
    // After a crash this is the exception code, for example EXCEPTION_ACCESS_VIOLATION.
    GetExitCodeProcess(process.get(), &run.exitCode);

    // Whatever the probe started ends too (a restarted run writes its
    // marker and ends).
    if (!job.WaitUntilEmpty(deadline)) {
        ADD_FAILURE() << "a process the probe started did not end";
        return run;
    }
    // TotalProcesses counts every process ever in the job, ended ones included, so a crash with a
    // restart gives 2.
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (QueryInformationJobObject(job.get(), JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                  nullptr))
        run.processes = accounting.TotalProcesses;
    return run;
}

DumpException ReadDumpException(const std::string& dump) {
    DumpException result;
    // Anything shorter than four bytes or without the "MDMP" signature gives found == false.
    if (dump.size() < 4 || dump.compare(0, 4, "MDMP") != 0) return result;
    MINIDUMP_DIRECTORY* directory = nullptr;
    void* stream = nullptr;
    ULONG size = 0;
    // The API takes a non-const base pointer, and stream points into dump's own buffer. A missing
    // stream, or one too short for the structure, also gives found == false.
    if (!MiniDumpReadDumpStream(const_cast<char*>(dump.data()), ExceptionStream, &directory, &stream, &size) ||
        size < sizeof(MINIDUMP_EXCEPTION_STREAM))
        return result;
    const auto* exception = static_cast<const MINIDUMP_EXCEPTION_STREAM*>(stream);
    result.found = true;
    result.code = exception->ExceptionRecord.ExceptionCode;
    result.threadId = exception->ThreadId;
    return result;
}

}  // namespace probe
