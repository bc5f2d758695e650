/*
 * Implements CGuardedPopup's hooks. HandleMessage and Notify each run their overridable virtual
 * inside RunHandler under the popup's log name, and OnFinalMessage deletes the object only when
 * the window owns it.
 */
#include "app/ui/GuardedPopup.h"

CGuardedPopup::CGuardedPopup(const wchar_t* name, WindowOwner owner) noexcept : name_(name), owner_(owner) {}

CGuardedPopup::~CGuardedPopup() = default;

LRESULT CGuardedPopup::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    // A -1 from WM_CREATE makes the system give up creating the window; every other message
    // answers 0.
    const LRESULT failed = msg == WM_CREATE ? -1 : 0;
    return RunHandler(HandlerName{name_, L"RouteMessage"}, failed, [&] { return RouteMessage(msg, wParam, lParam); });
}

void CGuardedPopup::OnFinalMessage(HWND) noexcept {
    if (owner_ == WindowOwner::kWindow) delete this;
}

void CGuardedPopup::Notify(DuiLib::TNotifyUI& msg) noexcept {
    RunHandler(HandlerName{name_, L"OnNotify"}, [&] { OnNotify(msg); });
}

LRESULT CGuardedPopup::RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CGuardedPopup::OnNotify(DuiLib::TNotifyUI&) {}
