/*
 * Shared helpers for the DuiLib tests: pointing the library at the source tree's test skins,
 * draining the thread's message queue, a test window that records notifications, and synthetic
 * mouse input sent straight to a window. TestWindow::Open relies on Pump so that the first paint
 * is done before it returns.
 */
#include "DuiTestSupport.h"

#include "TestSupport.h"

namespace duitest {

void UseTestSkins() {
    // The order sets the module instance first, then drops any archive left by an earlier test, so
    // resources are read from the skin folder at a fixed 96 DPI.
    DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    (void)DuiLib::CPaintManagerUI::SetResourceZip(nullptr, 0);
    DuiLib::CPaintManagerUI::SetSkinPath(testing_support::SourcePath(L"tests\\duilib\\skins\\"));
    DuiLib::CPaintManagerUI::SetAllDPI(96);
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The library's manager gets first look at each message; a message it handles is not
        // translated or dispatched again.
        if (!DuiLib::CPaintManagerUI::TranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void TestWindow::Notify(DuiLib::TNotifyUI& msg) noexcept {
    // Entries read like "click:btnA"; with no sender the part after the colon is empty.
    log.push_back(msg.sType + L":" + (msg.pSender ? msg.pSender->GetName() : L""));
    if (onNotify) onNotify(msg);
    WindowImplBase::Notify(msg);
}

HWND TestWindow::Open() {
    HWND wnd = Create(nullptr, L"test", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
    if (wnd) {
        // The window is moved to (0, 0) with its size kept. UpdateWindow paints at once, and Pump
        // then handles whatever the creation queued.
        SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        UpdateWindow(wnd);
        Pump();
    }
    return wnd;
}

POINT Centre(const DuiLib::CControlUI* control) {
    const RECT& rc = control->GetPos();
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

void Click(HWND wnd, POINT pt) {
    // The move comes first so the manager has the control under the point as its hot control
    // before the press. SendMessageW is synchronous, so every state change is done when Click
    // returns.
    SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
}

void Click(HWND wnd, const DuiLib::CControlUI* control) { Click(wnd, Centre(control)); }

void MouseMove(HWND wnd, POINT pt) { SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y)); }

}  // namespace duitest
