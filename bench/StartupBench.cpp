// The start-up benchmark's runs: Snipvera.exe and the anchor program
// (StartupAnchor.cpp), both beside this program, started in turn five
// times each after one warm-up start of each. For every start it measures
// from CreateProcess to the set of the event the program sets after its
// first WM_PAINT, and, once the program has gone idle, from posting
// WM_CLOSE to its main window to the end of the process. Meanwhile the
// program writes its marks (app/StartupClock.h) into a mapping of this
// run, each taken here from the reading before CreateProcess. Prints
// "<program>_<measure>_<run>\t<ms>" lines for bench/startup_bench.py:
// the measures "paint" and "close", and one per mark reached ("entered",
// "creating", "created", "loop", "painted").
#include "app/StartupClock.h"
#include "core/base/Handles.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    DWORD processId;
    const wchar_t* className;
    HWND found = nullptr;
};

BOOL CALLBACK FindWindowOf(HWND wnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    wchar_t name[64] = {};
    GetClassNameW(wnd, name, 64);
    if (owner != search->processId || wcscmp(name, search->className) != 0 || !IsWindowVisible(wnd)) return TRUE;
    search->found = wnd;
    return FALSE;
}

double Milliseconds(LONGLONG from, LONGLONG to) {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return static_cast<double>(to - from) * 1000.0 / frequency;
}

// The marks' names in the output, in the order of StartupMark.
constexpr const wchar_t* kMarkNames[] = {L"entered", L"creating", L"created", L"loop", L"painted"};
static_assert(std::size(kMarkNames) == static_cast<size_t>(StartupMark::kCount));

struct Times {
    bool ok = false;
    double toFirstPaint = 0;
    double closeToEnd = 0;
    double marks[std::size(kMarkNames)] = {};  // from CreateProcess; negative when not reached
};

Times RunOnce(const std::wstring& program, const wchar_t* className, int run) {
    Times times;
    const std::wstring eventName =
        L"snipvera-startup-bench-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(run);
    const core::UniqueHandle painted(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    SetEnvironmentVariableW(kFirstPaintEventVariable, eventName.c_str());
    const std::wstring stampsName = eventName + L"-stamps";
    const core::UniqueHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                        sizeof(StartupStamps), stampsName.c_str()));
    const core::UniqueMappedView view(mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0) : nullptr);
    SetEnvironmentVariableW(kStartupStampsVariable, view ? stampsName.c_str() : nullptr);
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    LARGE_INTEGER start, paint, close, end;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        fwprintf(stderr, L"%ls did not start: %lu\n", program.c_str(), GetLastError());
        return times;
    }
    const core::UniqueHandle process(started.hProcess);
    const core::UniqueHandle thread(started.hThread);
    const HANDLE waits[2] = {painted.get(), process.get()};
    if (WaitForMultipleObjects(2, waits, FALSE, 60000) != WAIT_OBJECT_0) {
        fwprintf(stderr, L"%ls did not paint\n", program.c_str());
        TerminateProcess(process.get(), 1);
    } else {
        QueryPerformanceCounter(&paint);
        // Every worker idle before the close: the UI thread waits for
        // input and the start-up's one-shot work has had time to end.
        WaitForInputIdle(process.get(), 10000);
        Sleep(1000);
        Search search{started.dwProcessId, className};
        EnumWindows(&FindWindowOf, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            QueryPerformanceCounter(&close);
            PostMessageW(search.found, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(process.get(), 60000) == WAIT_OBJECT_0) {
                QueryPerformanceCounter(&end);
                times.ok = true;
                times.toFirstPaint = Milliseconds(start.QuadPart, paint.QuadPart);
                times.closeToEnd = Milliseconds(close.QuadPart, end.QuadPart);
                const auto* stamps = static_cast<const StartupStamps*>(view.get());
                for (size_t mark = 0; mark < std::size(kMarkNames); ++mark) {
                    const LONGLONG counter = stamps ? stamps->counter[mark] : 0;
                    times.marks[mark] = counter != 0 ? Milliseconds(start.QuadPart, counter) : -1;
                }
            } else {
                fwprintf(stderr, L"%ls did not end\n", program.c_str());
                TerminateProcess(process.get(), 1);
            }
        } else {
            fwprintf(stderr, L"%ls has no window\n", program.c_str());
            TerminateProcess(process.get(), 1);
        }
    }
    WaitForSingleObject(process.get(), 10000);
    return times;
}

}  // namespace

int wmain() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    folder = folder.substr(0, folder.rfind(L'\\') + 1);
    struct Program {
        const wchar_t* key;
        std::wstring path;
        const wchar_t* className;
    };
    const Program programs[] = {
        {L"anchor", folder + L"startup_anchor.exe", L"SnipveraStartupAnchor"},
        {L"snipvera", folder + L"Snipvera.exe", L"SnipveraWndClass"},
    };
    int failures = 0;
    for (const Program& program : programs) {
        if (!RunOnce(program.path, program.className, -1).ok) ++failures;  // warm-up
    }
    for (int run = 0; run < 5; ++run) {
        for (const Program& program : programs) {
            const Times times = RunOnce(program.path, program.className, run);
            if (!times.ok) {
                ++failures;
                continue;
            }
            wprintf(L"%ls_paint_%d\t%.1f\n", program.key, run, times.toFirstPaint);
            wprintf(L"%ls_close_%d\t%.1f\n", program.key, run, times.closeToEnd);
            for (size_t mark = 0; mark < std::size(kMarkNames); ++mark) {
                if (times.marks[mark] >= 0) wprintf(L"%ls_%ls_%d\t%.1f\n", program.key, kMarkNames[mark], run, times.marks[mark]);
            }
        }
    }
    fflush(stdout);
    return failures == 0 ? 0 : 1;
}
