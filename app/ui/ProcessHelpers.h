// Waiting for other processes and handles.
#pragma once

#include <windows.h>

#include <string>

// Starts the program and waits for it to end; false when it cannot start.
bool RunAndWait(const std::wstring& application, const std::wstring& commandLine);

// Waits for the handle (or the time-out, in ms) under a wait cursor while
// dispatching this thread's window messages; true when it was signalled.
bool WaitWithMessages(HANDLE handle, DWORD timeout);
