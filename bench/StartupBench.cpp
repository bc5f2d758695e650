// The start-up benchmark's runs: Snipvera.exe and the anchor program
// (StartupAnchor.cpp), both beside this program, started in turn five
// times each after one warm-up start of each. For every start it measures
// from CreateProcess to the set of the event the program sets after its
// first WM_PAINT, and, once the program has gone idle, from posting
// WM_CLOSE to its main window to the end of the process. Prints
// "<program>_<measure>_<run>\t<ms>" lines for bench/startup_bench.py.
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

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / frequency;
}

struct Times {
    bool ok = false;
    double toFirstPaint = 0;
    double closeToEnd = 0;
};

Times RunOnce(const std::wstring& program, const wchar_t* className, int run) {
    Times times;
    const std::wstring eventName =
        L"snipvera-startup-bench-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(run);
    const HANDLE painted = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    SetEnvironmentVariableW(L"SNIPVERA_FIRST_PAINT_EVENT", eventName.c_str());
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    LARGE_INTEGER start, paint, close, end;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        fwprintf(stderr, L"%ls did not start: %lu\n", program.c_str(), GetLastError());
        CloseHandle(painted);
        return times;
    }
    const HANDLE waits[2] = {painted, started.hProcess};
    if (WaitForMultipleObjects(2, waits, FALSE, 60000) != WAIT_OBJECT_0) {
        fwprintf(stderr, L"%ls did not paint\n", program.c_str());
        TerminateProcess(started.hProcess, 1);
    } else {
        QueryPerformanceCounter(&paint);
        // Every worker idle before the close: the UI thread waits for
        // input and the start-up's one-shot work has had time to end.
        WaitForInputIdle(started.hProcess, 10000);
        Sleep(1000);
        Search search{started.dwProcessId, className};
        EnumWindows(&FindWindowOf, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            QueryPerformanceCounter(&close);
            PostMessageW(search.found, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(started.hProcess, 60000) == WAIT_OBJECT_0) {
                QueryPerformanceCounter(&end);
                times.ok = true;
                times.toFirstPaint = Milliseconds(start, paint);
                times.closeToEnd = Milliseconds(close, end);
            } else {
                fwprintf(stderr, L"%ls did not end\n", program.c_str());
                TerminateProcess(started.hProcess, 1);
            }
        } else {
            fwprintf(stderr, L"%ls has no window\n", program.c_str());
            TerminateProcess(started.hProcess, 1);
        }
    }
    WaitForSingleObject(started.hProcess, 10000);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    CloseHandle(painted);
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
        }
    }
    fflush(stdout);
    return failures == 0 ? 0 : 1;
}
