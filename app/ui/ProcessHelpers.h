// Waiting for other processes and handles.
#pragma once

#include <windows.h>

#include <string>

// Starts the program and waits for it to end; false when it cannot start.
bool RunAndWait(const std::wstring& application, const std::wstring& commandLine);

// Waits for the handle (or the time-out, in ms) under a wait cursor while
// dispatching this thread's window messages; true when it was signalled.
bool WaitWithMessages(HANDLE handle, DWORD timeout);

// Waits for `thread` to end. The thread may be inside SendMessageW to a
// window of the calling thread, waiting for it: messages sent to this
// thread are answered while it waits; posted ones stay queued.
void JoinWhileAnsweringSends(HANDLE thread) noexcept;
