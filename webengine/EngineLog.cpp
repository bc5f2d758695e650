/*
 * Writes failure lines to the log only once the program has named a file. Each line begins with
 * "node.dll" and the failing place, and the place is cut to fit 128 characters.
 */
#include "webengine/EngineLog.h"

#include "core/Log.h"

#include <atomic>
#include <cwchar>
#include <iterator>

namespace webengine {
namespace {

std::atomic<bool> g_fileNamed{false};

}  // namespace

void SetLogFile(const wchar_t* path) noexcept {
    if (!path || !*path) return;
    SetLogFilePath(path);
    g_fileNamed = true;
}

void LogFailure(const wchar_t* where) noexcept {
    if (!g_fileNamed) return;
    wchar_t place[128] = L"node.dll ";
    std::wcsncat(place, where ? where : L"", std::size(place) - std::wcslen(place) - 1);
    LogCurrentException(place);
}

}  // namespace webengine
