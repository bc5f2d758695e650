/*
 * Starts a process under a copy of the desktop shell's token, reads module resources, and looks up
 * two system entry points by name at run time. RunAsDesktopUser first enables a privilege on the
 * caller's own token, then goes from the shell window to its process, its token and a primary
 * duplicate, and hands that to CreateProcessWithTokenByName. Each step stops at its first failure
 * with a DebugTrace line and false.
 */
#include "core/base/SystemHelpers.h"

#include "core/base/Handles.h"
#include "core/base/Log.h"

#include <cstdio>
#include <memory>

namespace {

// A null module gives null without calling GetProcAddress, so callers test only the result; the
// cast through void* turns the untyped FARPROC into the caller's function type.
template <typename Fn>
Fn LookUp(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

BOOL CreateProcessWithTokenByName(HANDLE token, DWORD logonFlags, const wchar_t* applicationPath,
                                  wchar_t* commandLine, DWORD creationFlags, void* environment,
                                  const wchar_t* currentFolder, STARTUPINFOW* startupInfo,
                                  PROCESS_INFORMATION* processInfo) {
    using Fn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                             LPPROCESS_INFORMATION);
    // advapi holds the library until the function returns, which comes after the call at the end,
    // so the looked-up function stays loaded while it runs.
    core::UniqueModule advapi(LoadLibraryW(L"Advapi32.dll"));
    const auto create = LookUp<Fn>(advapi.get(), "CreateProcessWithTokenW");
    if (!create) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return create(token, logonFlags, applicationPath, commandLine, creationFlags, environment, currentFolder,
                  startupInfo, processInfo);
}

bool RunAsDesktopUser(const wchar_t* applicationPath, wchar_t* commandLine, const wchar_t* currentFolder,
                      STARTUPINFOW* startupInfo, PROCESS_INFORMATION* processInfo) {
    {
        core::UniqueHandle ownToken;
        // Enables SeIncreaseQuotaPrivilege on the caller's own token; the block closes that token
        // before the shell is looked at.
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, ownToken.put())) {
            DebugTrace(L"OpenProcessToken failed:  %d\n", GetLastError());
            return false;
        }
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // A privilege the token does not hold leaves ERROR_NOT_ALL_ASSIGNED behind a success.
        if (!LookupPrivilegeValueW(nullptr, L"SeIncreaseQuotaPrivilege", &privileges.Privileges[0].Luid) ||
            !AdjustTokenPrivileges(ownToken.get(), FALSE, &privileges, 0, nullptr, nullptr) || GetLastError() != 0) {
            DebugTrace(L"AdjustTokenPrivileges failed: %d\n", GetLastError());
            return false;
        }
    }
    HWND shell = GetShellWindow();
    if (!shell) {
        DebugTrace(L"No desktop shell is present\n");
        return false;
    }
    DWORD shellProcessId = 0;
    // The id starts at 0, so a call that yields no process leaves 0 and is caught below.
    GetWindowThreadProcessId(shell, &shellProcessId);
    if (shellProcessId == 0) {
        DebugTrace(L"Unable to get PID of desktop shell.\n");
        return false;
    }
    core::UniqueHandle shellProcess(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, shellProcessId));
    if (!shellProcess) {
        DebugTrace(L"Can't open desktop shell process: %d\n", GetLastError());
        return false;
    }
    core::UniqueHandle shellToken;
    if (!OpenProcessToken(shellProcess.get(), TOKEN_DUPLICATE, shellToken.put())) {
        DebugTrace(L"Can't get process token of desktop shell:  %d\n", GetLastError());
        return false;
    }
    // The rights the duplicate carries into the process start; the shell token was opened with
    // TOKEN_DUPLICATE alone, which is what DuplicateTokenEx needs from it.
    constexpr DWORD kPrimaryAccess = TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_ADJUST_DEFAULT |
                                     TOKEN_ADJUST_SESSIONID;
    core::UniqueHandle primaryToken;
    if (!DuplicateTokenEx(shellToken.get(), kPrimaryAccess, nullptr, SecurityImpersonation, TokenPrimary,
                          primaryToken.put())) {
        DebugTrace(L"Can't get primary token:  %d\n", GetLastError());
        return false;
    }
    // On success processInfo holds the new process and thread handles, which the caller must
    // close.
    if (!CreateProcessWithTokenByName(primaryToken.get(), 0, applicationPath, commandLine, 0, nullptr, currentFolder,
                                      startupInfo, processInfo)) {
        DebugTrace(L"CreateProcessWithTokenW failed:  %d\n", GetLastError());
        return false;
    }
    return true;
}

const void* GetResourceData(HMODULE module, int id, DWORD* size, const char* type) {
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!resource) return nullptr;
    HGLOBAL loaded = LoadResource(module, resource);
    if (!loaded) return nullptr;
    // *size is written only once the resource is found and loaded; on failure it keeps the
    // caller's value.
    if (size) *size = SizeofResource(module, resource);
    return LockResource(loaded);
}

bool ExtractResourceToFile(HMODULE module, int id, const wchar_t* path, const char* type) {
    DWORD size = 0;
    const void* data = GetResourceData(module, id, &size, type);
    // An empty resource counts as failure, so no empty file is created.
    if (!data || size == 0) return false;
    // "wb" replaces any file already at path.
    std::unique_ptr<FILE, FileCloser> file(_wfopen(path, L"wb"));
    if (!file) return false;
    const bool written = std::fwrite(data, 1, size, file.get()) == size;
    // The file is released and closed here rather than by FileCloser, so a failure to flush
    // buffered bytes at close also gives false.
    return std::fclose(file.release()) == 0 && written;
}

// GetModuleHandleW neither loads user32 nor adds a reference; when user32 is not loaded the lookup
// gets a null module and the forwarder returns FALSE.
extern "C" BOOL WINAPI ChangeWindowMessageFilterForwarder(UINT message, DWORD flag) {
    using Fn = BOOL(WINAPI*)(UINT, DWORD);
    const auto change = LookUp<Fn>(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilter");
    return change ? change(message, flag) : FALSE;
}
