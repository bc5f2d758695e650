// Services that talk to the operating system for the rest of the program:
// starting a process as the desktop user, reading resources of a module, and
// the message-filter forwarder that Snipvera.exe exports.
#pragma once

#include <windows.h>

// Starts the program with the token of the desktop shell instead of the
// caller's own, so an elevated caller does not hand its elevation on. Each
// failure is traced with DebugTrace; false means nothing was started.
[[nodiscard]] bool RunAsDesktopUser(const wchar_t* applicationPath, wchar_t* commandLine,
                                    const wchar_t* currentFolder, STARTUPINFOW* startupInfo,
                                    PROCESS_INFORMATION* processInfo);

// CreateProcessWithTokenW looked up by name in Advapi32.dll; FALSE with
// ERROR_PROC_NOT_FOUND where the system has none.
BOOL CreateProcessWithTokenByName(HANDLE token, DWORD logonFlags, const wchar_t* applicationPath,
                                  wchar_t* commandLine, DWORD creationFlags, void* environment,
                                  const wchar_t* currentFolder, STARTUPINFOW* startupInfo,
                                  PROCESS_INFORMATION* processInfo);

// The bytes of resource `id` of `type` in `module` (not owned; valid while
// the module stays loaded), their count in *size when size is not null;
// null when the resource is missing or cannot be loaded.
const void* GetResourceData(HMODULE module, int id, DWORD* size, const char* type);

// Writes the bytes of a resource to a new file; false when the resource is
// missing or empty or the file cannot be written whole.
[[nodiscard]] bool ExtractResourceToFile(HMODULE module, int id, const wchar_t* path, const char* type);

// user32's ChangeWindowMessageFilter where the system has one, else 0.
// Snipvera.exe exports it as "_ChangeWindowMessageFilter@8".
extern "C" BOOL WINAPI ChangeWindowMessageFilterForwarder(UINT message, DWORD flag);
