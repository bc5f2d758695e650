// The crash and exit probe of the start-up tests, which start it from a
// private copy of its folder. It installs the program's crash handling
// (start-up step A), then by its first argument:
//   main-null, thread-null    writes through a null pointer on the main
//                             thread or on a worker thread
//   main-throw, thread-throw  lets a C++ exception leave the main function
//                             or a thread's entry
//     second argument: what ExcepRunAuto answers; third: NoRestartAfterCrash
//   exit-busy   registers a one-shot thread that sleeps 60 s, then runs the
//               program's exit wait
//   exit-idle   registers a thread that has ended, then runs the exit wait
// Without arguments it is the run a crash restarted: it writes its command
// line to "restarted.txt" and ends.
//
// Marker files beside it: "caught.txt" when a catch (...) saw the null
// write, "returned.txt" when the exit wait returned. Its log is "run.dat"
// beside it.
#include "app/CrashHandling.h"
#include "app/ExitWait.h"
#include "core/base/Handles.h"
#include "core/base/Log.h"
#include "core/base/OneShotThreads.h"
#include "core/config/AppContext.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <stdexcept>
#include <string>

namespace {

int excepRunAuto = 0;

int ExcepRunAutoFromArguments() noexcept { return excepRunAuto; }

void WriteMarker(const wchar_t* name, const std::wstring& text) {
    const core::UniqueFile file(
        CreateFileW(AppPath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
}

// Not a constant: a null store the compiler can see would become a trap
// instruction instead of an access violation.
int* volatile nowhere = nullptr;

DWORD WINAPI WriteNowhere(void*) {
    *nowhere = 1;
    return 0;
}

// Lets the exception out on purpose: the program's thread entries never do.
DWORD WINAPI ThrowOut(void*) { throw std::runtime_error("left the thread"); }

DWORD WINAPI SleepLong(void*) {
    Sleep(60000);
    return 0;
}

DWORD WINAPI EndAtOnce(void*) { return 0; }

void RunThread(LPTHREAD_START_ROUTINE entry) {
    const core::UniqueHandle thread(CreateThread(nullptr, 0, entry, nullptr, 0, nullptr));
    WaitForSingleObject(thread.get(), INFINITE);
}

void RunExit(LPTHREAD_START_ROUTINE entry, bool waitForIt) {
    const core::UniqueHandle thread(CreateThread(nullptr, 0, entry, nullptr, 0, nullptr));
    if (waitForIt) WaitForSingleObject(thread.get(), INFINITE);
    core::TrackOneShotThread(thread.get());
    EndOneShotThreadsAtExit();
    WriteMarker(L"returned.txt", L"returned");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    InstallCrashHandling();
    GetModuleFileNameW(nullptr, AppFolder, MAX_PATH);
    PathRemoveFileSpecW(AppFolder);
    LanguageCode = 0;  // English
    SetLogFilePath(AppPath(L"run.dat").c_str());
    SetExcepRunAutoSource(&ExcepRunAutoFromArguments);

    int count = 0;
    const core::UniqueLocal arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    wchar_t** argv = static_cast<wchar_t**>(arguments.get());
    if (count < 2) {
        WriteMarker(L"restarted.txt", GetCommandLineW());
        return 0;
    }
    const std::wstring mode = argv[1];
    if (count > 2) excepRunAuto = _wtoi(argv[2]);
    if (count > 3) NoRestartAfterCrash = _wtoi(argv[3]);

    if (mode == L"main-null") {
        try {
            *nowhere = 1;
        } catch (...) {
            WriteMarker(L"caught.txt", L"caught");
        }
    } else if (mode == L"thread-null") {
        RunThread(&WriteNowhere);
    } else if (mode == L"main-throw") {
        throw std::runtime_error("left the main function");
    } else if (mode == L"thread-throw") {
        RunThread(&ThrowOut);
    } else if (mode == L"exit-busy") {
        RunExit(&SleepLong, false);
    } else if (mode == L"exit-idle") {
        RunExit(&EndAtOnce, true);
    }
    return 0;
}
