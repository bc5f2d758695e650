/*
 * Provides three blocking waits. RunAndWait starts a process and blocks until it exits.
 * WaitWithMessages keeps dispatching the thread's messages while it waits. JoinWhileAnsweringSends
 * answers only sent messages while it waits for a thread.
 */
#include "app/ui/ProcessHelpers.h"

#include "core/Handles.h"
#include "duilib/WaitCursor.h"

#include <vector>

bool RunAndWait(const std::wstring& application, const std::wstring& commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so a writable, terminated copy is passed.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    // An empty application passes null, so the first token of the command line names the program.
    if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
        return false;
    }
    // Both handles are closed on return. The exit code is not read, so true only means the process
    // started.
    core::UniqueHandle processHandle(process.hProcess);
    core::UniqueHandle thread(process.hThread);
    WaitForSingleObject(processHandle.get(), INFINITE);
    return true;
}

bool WaitWithMessages(HANDLE handle, DWORD timeout) {
    DuiLib::CWaitCursor wait;
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when GetTickCount wraps. For example, a timeout of 5000
        // after 1200 elapsed leaves 3800. Once the time is used up, 0 makes the wait end with a
        // timeout, and so false.
        const DWORD elapsed = GetTickCount() - start;
        const DWORD left = timeout == INFINITE ? INFINITE : (elapsed >= timeout ? 0 : timeout - elapsed);
        const DWORD rc = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_ALLINPUT);
        if (rc == WAIT_OBJECT_0) return true;
        if (rc != WAIT_OBJECT_0 + 1) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Not ours to take: leave it for the message loop.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return false;
            }
            DispatchMessageW(&msg);
        }
    }
}

void JoinWhileAnsweringSends(HANDLE thread) noexcept {
    for (;;) {
        MSG message;
        // Handles the sent messages that are waiting, while posted messages stay in the queue.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &thread, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        // Only a new sent message loops back. The thread's end, or a failed wait, returns.
        if (woken != WAIT_OBJECT_0 + 1) return;
    }
}
