// The handler helper of the program's windows. duikitu.dll calls the
// program's handlers (Notify, OnClick, the On* slots, DoPaint, ...) as
// noexcept functions: the program and the library each carry their own C++
// runtime, so an exception cannot unwind from the program's code back
// through a library frame, and one that leaves a noexcept function ends the
// process. A handler whose body can throw (an allocation, a std::wstring, a
// library of the program's own) runs its body inside RunHandler, which
// catches everything here in the program's module, writes one log line
// naming the handler and the exception ("<name> failed: <text>") and returns
// the handler's neutral result: the window goes on.
//
//   void Notify(DuiLib::TNotifyUI& msg) noexcept override {
//       RunHandler(L"CMainWnd::Notify", [&] { ... });
//   }
//   LRESULT OnTimer(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept override {
//       return RunHandler(L"CMainWnd::OnTimer", LRESULT{0}, [&] { ...; return LRESULT{0}; });
//   }
#pragma once

#include "core/Log.h"

#include <type_traits>
#include <utility>

// Runs `body` and returns its result, or `neutral` when it throws.
template <typename Result, typename Body>
Result RunHandler(const wchar_t* name, Result neutral, Body&& body) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<Result>, "the neutral result must move without throwing");
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        LogCurrentException(name);
        return neutral;
    }
}

// Runs `body`, a handler without a result.
template <typename Body>
void RunHandler(const wchar_t* name, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        LogCurrentException(name);
    }
}
