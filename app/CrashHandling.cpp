/*
 * Installs the crash filter and terminate handlers, and uploads the last dump at the next start,
 * through two function pointers the start-up stores. The filter builds the message text, shows it
 * through SystemCalls, writes the minidump with a dbghelp loaded on demand, then asks the stored
 * switch source whether to restart. UploadLastDump compares the dump's write time, in Unix
 * seconds, with the registry value and records the new time. Only then does it check the size and
 * call the stored uploader.
 */
#include "app/CrashHandling.h"

#include "app/ui/SystemCalls.h"
#include "core/base/Handles.h"
#include "core/base/Log.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"
#include "core/config/LangFile.h"
#include "core/config/LangFormat.h"
#include "duilib/PaintManagerUI.h"

#include <dbghelp.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <iterator>

namespace {

constexpr wchar_t kRegistryKey[] = L"Software\\Snipvera";
constexpr wchar_t kDumpName[] = L"Error.tmp";
// 0x200000 bytes, 2 MiB: the largest dump UploadLastDump passes on.
constexpr uint64_t kLargestUpload = 0x200000;

// Atomic because the filter reads both pointers on whichever thread crashed, while the start-up
// writes them on the UI thread; while null, the restart and the upload do nothing.
std::atomic<ExcepRunAutoSource> excepRunAutoSource{nullptr};
std::atomic<ErrorFileUploader> errorFileUploader{nullptr};

// "ExceptInfo" filled with the code and the address; empty when even that
// cannot be had (the crash may have left no memory to spare).
std::wstring CrashText(DWORD code, DWORD address) noexcept {
    try {
        return FormatLangText(GetLangString(L"ExceptInfo", L"UI"), {code, address});
    } catch (...) {
        LogCurrentException(L"CrashText");
        return {};
    }
}

// dbghelp is loaded only here, by the crash that needs it.
void WriteDump(EXCEPTION_POINTERS* pointers) noexcept {
    const core::UniqueModule dbghelp(LoadLibraryW(L"dbghelp.dll"));
    using WriteDumpFunction = decltype(&MiniDumpWriteDump);
    const auto writeDump = dbghelp ? reinterpret_cast<WriteDumpFunction>(reinterpret_cast<void*>(
                                         GetProcAddress(dbghelp.get(), "MiniDumpWriteDump")))
                                   : nullptr;
    if (!writeDump) return;
    // The sixteen characters beyond MAX_PATH hold the backslash and the dump's name; one more is
    // held back so the string always ends in a terminator.
    wchar_t path[MAX_PATH + 16] = {};
    const int length = _snwprintf(path, std::size(path) - 1, L"%s\\%s", AppFolder, kDumpName);
    // A negative or buffer-filling length means the path was cut, and a cut path would name
    // another file, so no dump is written.
    if (length < 0 || length >= static_cast<int>(std::size(path)) - 1) return;
    const core::UniqueFile file(
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    // ClientPointers is FALSE because the exception pointers belong to this process; with no
    // pointers the dump is written without an exception stream.
    MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), pointers, FALSE};
    writeDump(GetCurrentProcess(), GetCurrentProcessId(), file.get(), MiniDumpNormal, pointers ? &exception : nullptr,
              nullptr, nullptr);
}

// HKCU "Software\Snipvera" "UpDumpDay"; 0 when it is missing or no DWORD.
DWORD ReadUpDumpDay() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kRegistryKey, L"UpDumpDay", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0;
    return value;
}

void WriteUpDumpDay(DWORD value) {
    core::UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key.get(), L"UpDumpDay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// The low 32 bits of a file time in seconds since 1970.
DWORD UnixSeconds(const FILETIME& time) {
    constexpr int64_t kTicksPerSecond = 10000000;
    constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;
    const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    // Example: a file time of 116444736000000000 plus 10000000 ticks is one second after 1970 and
    // gives 1.
    return static_cast<DWORD>(static_cast<uint64_t>((ticks - kTicksFrom1601To1970) / kTicksPerSecond));
}

}  // namespace

void RaiseOnTerminate() noexcept {
    RaiseException(kUncaughtExceptionCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    // Only reached when something swallowed the exception.
    std::abort();
}

void SetExcepRunAutoSource(ExcepRunAutoSource source) noexcept { excepRunAutoSource = source; }

void SetErrorFileUploader(ErrorFileUploader uploader) noexcept { errorFileUploader = uploader; }

void InstallCrashHandling() noexcept {
    SetUnhandledExceptionFilter(&UnhandledExceptionFilterProc);
    std::set_terminate(&RaiseOnTerminate);
    DuiLib::CPaintManagerUI::SetTerminateHandler(&RaiseOnTerminate);
}

LONG WINAPI UnhandledExceptionFilterProc(EXCEPTION_POINTERS* pointers) noexcept {
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    const DWORD code = record ? record->ExceptionCode : 0;
    const DWORD address = record ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(record->ExceptionAddress)) : 0;
    const std::wstring text = CrashText(code, address);
    // The box waits for the user before the dump is written and the restart is tried.
    SystemCalls.messageBox(nullptr, text.c_str(), L"except", MB_OK);
    WriteDump(pointers);
    RestartIfExcepRunAuto();
    return EXCEPTION_EXECUTE_HANDLER;
}

void RestartIfExcepRunAuto() noexcept {
    if (NoRestartAfterCrash == 1) return;
    const ExcepRunAutoSource source = excepRunAutoSource;
    // The source is copied into a local once, so a concurrent SetExcepRunAutoSource cannot change
    // it between the null test and the call.
    if (!source || source() != 1) return;
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A cut path would name some other file.
    if (length == 0 || length >= MAX_PATH) return;
    // Room for a path of up to MAX_PATH - 1 characters, its two quotes and the terminator; the
    // buffer is writable because CreateProcessW may modify its command line.
    wchar_t commandLine[MAX_PATH + 3] = {};
    _snwprintf(commandLine, std::size(commandLine) - 1, L"\"%s\"", path);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!SystemCalls.createProcess(path, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return;
    // The new process's handles are closed at once; the crashing process does not wait for it.
    const core::UniqueHandle process(started.hProcess);
    const core::UniqueHandle thread(started.hThread);
}

bool UploadLastDump() {
    if (AppConfig.sendAction == 0) return false;
    const DWORD handled = ReadUpDumpDay();
    const std::wstring path = std::wstring(AppFolder) + L"/" + kDumpName;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes) ||
        (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const DWORD written = UnixSeconds(attributes.ftLastWriteTime);
    // Equal times mean this dump was already handled at an earlier start.
    if (written == handled) return false;
    WriteUpDumpDay(written);
    const uint64_t size = (static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    if (size == 0 || size > kLargestUpload) return false;
    const ErrorFileUploader upload = errorFileUploader;
    return upload && upload(path, true);
}
