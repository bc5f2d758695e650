// System error codes as text, for callers that want to show or log why a
// library call failed (see httpclientexception::LastError). Each writes into
// a caller buffer of `count` characters, always terminated, and returns the
// number of characters written.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace Pelno {

// prefix + the system message of `code` (GetLastError when useLastError),
// looked up in `module`'s message table when one is given.
int FormatErrorMessageA(char* buffer, int count, DWORD code, const char* prefix, BOOL useLastError, HMODULE module);
int FormatErrorMessageW(wchar_t* buffer, int count, DWORD code, const wchar_t* prefix, BOOL useLastError,
                        HMODULE module);
int FormatErrorMessageA(char* buffer, int count, DWORD code, const char* prefix);
int FormatErrorMessageW(wchar_t* buffer, int count, DWORD code, const wchar_t* prefix);
int FormatErrorMessageA(char* buffer, int count, const char* prefix);
int FormatErrorMessageW(wchar_t* buffer, int count, const wchar_t* prefix);

// The same with WinInet's message table.
int FormatWinInetErrorMessageA(char* buffer, int count, DWORD code, const char* prefix);
int FormatWinInetErrorMessageW(wchar_t* buffer, int count, DWORD code, const wchar_t* prefix);
int FormatWinInetErrorMessageA(char* buffer, int count, const char* prefix);
int FormatWinInetErrorMessageW(wchar_t* buffer, int count, const wchar_t* prefix);

// prefix + the description of a COM error object (the thread's own when
// errorInfo is NULL). Returns 1 when a description was found, else 0.
int FormatComErrorMessageA(char* buffer, int count, IErrorInfo* errorInfo, const char* prefix);
int FormatComErrorMessageW(wchar_t* buffer, int count, IErrorInfo* errorInfo, const wchar_t* prefix);

}  // namespace Pelno
