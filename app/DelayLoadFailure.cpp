// The program loads some system DLLs at their first call (the delay-load
// libraries of app/CMakeLists.txt). When one cannot be loaded, or lacks the
// function called, the runtime's helper asks this hook first: it writes a
// log line naming both and lets the helper raise its exception, which the
// crash handling reports like any other fault.
#include "core/base/Log.h"

#include <windows.h>
#include <delayimp.h>

namespace {

FARPROC WINAPI OnDelayLoadFailure(unsigned notification, PDelayLoadInfo info) noexcept {
    if (!info || (notification != dliFailLoadLib && notification != dliFailGetProc)) return nullptr;
    const char* function = "";
    if (notification == dliFailGetProc && info->dlp.fImportByName && info->dlp.szProcName)
        function = info->dlp.szProcName;
    try {
        WriteLogLine(L"%hs not loaded for %hs (error %lu)", info->szDll ? info->szDll : "", function,
                     info->dwLastError);
    } catch (...) {
        // The exception that follows still reports the fault.
        LogCurrentException(L"OnDelayLoadFailure");
    }
    return nullptr;
}

}  // namespace

// Read by the runtime's __delayLoadHelper2; defined here, in the program's
// own objects, so that it replaces the runtime's empty default.
PfnDliHook __pfnDliFailureHook2 = &OnDelayLoadFailure;
