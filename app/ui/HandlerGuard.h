// The handler helper of the program. duikitu.dll calls the program's
// handlers (Notify, OnClick, the On* slots, DoPaint, ...) as noexcept
// functions: the program and the library each carry their own C++ runtime,
// so an exception cannot unwind from the program's code back through a
// library frame, and one that leaves a noexcept function ends the process.
// A handler whose body can throw (an allocation, a std::wstring, a library
// of the program's own) runs its body inside RunHandler, which catches
// everything here in the program's module, writes one log line naming the
// handler and the exception ("<name> failed: <text>") and returns the
// handler's neutral result: the window goes on.
//
// The program's windows, controls and callbacks do not write these guards
// themselves: their bases (GuardedWindow.h, GuardedPopup.h,
// GuardedControl.h, GuardedWebCallback.h, GuardedBuilderCallback.h)
// implement each library hook once around a virtual that may throw, naming
// the handler by its class and that virtual (HandlerName);
// tests/check-guards.py holds app/ to it. Other noexcept functions of the
// program (thread entries, notification handlers given by pointer) use
// RunHandler directly:
//
//   DWORD WINAPI ThreadProc(void* param) noexcept {
//       RunHandler(L"CMainWnd::ThreadProc", [&] { ... });
//       return 0;
//   }
#pragma once

#include "core/Log.h"

#include <cwchar>
#include <iterator>
#include <type_traits>
#include <utility>

// A handler's name in two parts, "<owner>::<hook>", joined only when a
// failure is written (both literals, or texts that outlive the call).
struct HandlerName {
    const wchar_t* owner;
    const wchar_t* hook;
};

// Inside a catch block: the line of LogCurrentException for the handler.
inline void LogHandlerFailure(const wchar_t* name) noexcept { LogCurrentException(name); }

inline void LogHandlerFailure(HandlerName name) noexcept {
    wchar_t joined[128] = L"";
    for (const wchar_t* part : {name.owner, L"::", name.hook}) {
        if (part) wcsncat(joined, part, std::size(joined) - 1 - wcslen(joined));
    }
    LogCurrentException(joined);
}

// Runs `body` and returns its result, or `neutral` when it throws. `name`
// is a literal or a HandlerName.
template <typename Name, typename Result, typename Body>
Result RunHandler(Name name, Result neutral, Body&& body) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<Result>, "the neutral result must move without throwing");
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        LogHandlerFailure(name);
        return neutral;
    }
}

// Runs `body`, a handler without a result.
template <typename Name, typename Body>
void RunHandler(Name name, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        LogHandlerFailure(name);
    }
}
