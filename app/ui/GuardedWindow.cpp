/*
 * Implements CGuardedWindow. Each WindowImplBase hook it overrides runs the matching protected
 * virtual inside RunHandler, and a throw is logged as "<name>::<virtual>". Each virtual's default
 * body calls the same hook of WindowImplBase, so a window that overrides nothing behaves as the
 * library's does. Hooks that take a message and a handled flag share GuardMessage, which calls the
 * virtual through a member pointer. A throw yields FailedResult for messages, FALSE for dialog
 * keys and a null control. OnFinalMessage lets the library finish first and then deletes the
 * object when the window owns it.
 */
#include "app/ui/GuardedWindow.h"

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;
using DuiLib::WindowImplBase;

namespace {

// What a message whose handler threw returns: no window from WM_CREATE.
LRESULT FailedResult(UINT msg) noexcept { return msg == WM_CREATE ? -1 : 0; }

}  // namespace

CGuardedWindow::CGuardedWindow(const wchar_t* name, WindowOwner owner) noexcept : name_(name), owner_(owner) {}

CGuardedWindow::~CGuardedWindow() = default;

void CGuardedWindow::OnFinalMessage(HWND wnd) noexcept {
    // The base's final cleanup runs before the possible delete. Nothing may follow the delete,
    // since the object no longer exists.
    WindowImplBase::OnFinalMessage(wnd);
    if (owner_ == WindowOwner::kWindow) delete this;
}

// --- the hooks -----------------------------------------------------------------

LRESULT CGuardedWindow::GuardMessage(const wchar_t* hook, MessageSlot slot, UINT msg, WPARAM wParam, LPARAM lParam,
                                     bool& handled) noexcept {
    // Calling through the member pointer still dispatches virtually, so a derived override of the
    // named virtual runs. handled passes by reference, so the virtual can set it for the library.
    return RunHandler(Handler(hook), FailedResult(msg), [&] { return (this->*slot)(msg, wParam, lParam, handled); });
}

LRESULT CGuardedWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    // This hook sees every message before the library splits them. On WM_CREATE a throw here makes
    // creation fail.
    return RunHandler(Handler(L"RouteMessage"), FailedResult(msg), [&] { return RouteMessage(msg, wParam, lParam); });
}

LRESULT CGuardedWindow::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
    return GuardMessage(L"FilterMessage", &CGuardedWindow::FilterMessage, msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
    return GuardMessage(L"OnCreateWindow", &CGuardedWindow::OnCreateWindow, msg, wParam, lParam, handled);
}

void CGuardedWindow::Init() noexcept {
    RunHandler(Handler(L"OnSkinBuilt"), [&] { OnSkinBuilt(); });
}

LRESULT CGuardedWindow::OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
    return GuardMessage(L"OnCloseWindow", &CGuardedWindow::OnCloseWindow, msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
    return GuardMessage(L"OnDestroyWindow", &CGuardedWindow::OnDestroyWindow, msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnSize(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
    return GuardMessage(L"OnSizeWindow", &CGuardedWindow::OnSizeWindow, msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
    return GuardMessage(L"OnSystemCommand", &CGuardedWindow::OnSystemCommand, msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnTimer(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
    return GuardMessage(L"OnTimerTick", &CGuardedWindow::OnTimerTick, msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
    return GuardMessage(L"OnOtherMessage", &CGuardedWindow::OnOtherMessage, msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::ResponseDefaultKeyEvent(WPARAM wParam) noexcept {
    // LRESULT{FALSE} types the neutral result as LRESULT, the type the virtual returns.
    return RunHandler(Handler(L"OnDialogKey"), LRESULT{FALSE}, [&] { return OnDialogKey(wParam); });
}

void CGuardedWindow::Notify(TNotifyUI& msg) noexcept {
    RunHandler(Handler(L"OnNotify"), [&] { OnNotify(msg); });
}

void CGuardedWindow::OnClick(TNotifyUI& msg) noexcept {
    RunHandler(Handler(L"OnClickControl"), [&] { OnClickControl(msg); });
}

CControlUI* CGuardedWindow::CreateControl(const wchar_t* className) noexcept {
    // The cast types the neutral result as CControlUI*, so RunHandler's Result matches the
    // virtual's return. On a throw no control is made.
    return RunHandler(Handler(L"MakeControl"), static_cast<CControlUI*>(nullptr),
                      [&] { return MakeControl(className); });
}

// --- what the library does unless a window says otherwise ----------------------

LRESULT CGuardedWindow::RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The explicit base call reaches the library's code. An unqualified HandleMessage here would
    // re-enter this class's final override and recurse, and the same holds for every default
    // below.
    return WindowImplBase::HandleMessage(msg, wParam, lParam);
}

LRESULT CGuardedWindow::FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    return WindowImplBase::MessageHandler(msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnCreateWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    return WindowImplBase::OnCreate(msg, wParam, lParam, handled);
}

void CGuardedWindow::OnSkinBuilt() { WindowImplBase::Init(); }

LRESULT CGuardedWindow::OnCloseWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    return WindowImplBase::OnClose(msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnDestroyWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    return WindowImplBase::OnDestroy(msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnSizeWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    return WindowImplBase::OnSize(msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnSystemCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    return WindowImplBase::OnSysCommand(msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnTimerTick(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    return WindowImplBase::OnTimer(msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

LRESULT CGuardedWindow::OnDialogKey(WPARAM key) { return WindowImplBase::ResponseDefaultKeyEvent(key); }

void CGuardedWindow::OnNotify(TNotifyUI& msg) { WindowImplBase::Notify(msg); }

void CGuardedWindow::OnClickControl(TNotifyUI& msg) { WindowImplBase::OnClick(msg); }

CControlUI* CGuardedWindow::MakeControl(const wchar_t* className) { return WindowImplBase::CreateControl(className); }
