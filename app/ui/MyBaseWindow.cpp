/*
 * Implements what every window shares. The shadow is set from the settings at construction, the
 * class name and style are fixed, and closing destroys the window. On windowinit the frame's
 * border is set before the derived InitWindow runs; every other notification goes on to
 * CGuardedWindow. ResizeClientDpi turns a 96-DPI client size into an outer window size.
 */
#include "app/ui/MyBaseWindow.h"

#include "core/AppConfig.h"

MyBaseWindow::MyBaseWindow(const wchar_t* name, WindowOwner owner) : CGuardedWindow(name, owner) {
    if (AppConfig.enableShadow) EnableShadow(true);
}

MyBaseWindow::~MyBaseWindow() = default;

const wchar_t* MyBaseWindow::GetWindowClassName() const noexcept { return kDialogClassName; }

UINT MyBaseWindow::GetClassStyle() const noexcept { return kDialogClassStyle; }

LRESULT MyBaseWindow::OnCloseWindow(UINT, WPARAM, LPARAM, bool& handled) {
    DestroyWindow(GetHWND());
    handled = true;
    return 0;
}

void MyBaseWindow::InitWindow(DuiLib::TNotifyUI&) {}

void MyBaseWindow::OnNotify(DuiLib::TNotifyUI& msg) {
    if (msg.sType != DuiLib::DUI_MSGTYPE_WINDOWINIT) {
        CGuardedWindow::OnNotify(msg);
        return;
    }
    if (DuiLib::CControlUI* frame = m_pm.FindControl(L"DlgFrame")) {
        const LONG width = AppConfig.showDlgBorder ? 1 : 0;
        frame->SetBorderSize(RECT{width, width, width, width});
    }
    // Runs after the border is set, so the derived InitWindow finds the frame already sized.
    RunHandler(Handler(L"InitWindow"), [&] { InitWindow(msg); });
}

void MyBaseWindow::ResizeClientDpi(int width, int height, UINT flags) noexcept {
    HWND wnd = GetHWND();
    const int scale = m_pm.GetDPIObj()->GetScale();
    RECT rc;
    // This call only checks that the window can be queried; the rectangle it fills is replaced on
    // the next line.
    if (!GetClientRect(wnd, &rc)) return;
    // Example: a width of 400 at scale 150 gives MulDiv(400, 150, 100) = 600 client pixels.
    // AdjustWindowRectEx then adds the caption and borders for the window's styles.
    rc = {0, 0, MulDiv(width, scale, 100), MulDiv(height, scale, 100)};
    const DWORD style = static_cast<DWORD>(GetWindowLongW(wnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(wnd, GWL_EXSTYLE));
    // Only a top-level window with a menu counts the menu bar.
    const BOOL menu = !(style & WS_CHILD) && GetMenu(wnd) != nullptr;
    if (!AdjustWindowRectEx(&rc, style, menu, exStyle)) return;
    SetWindowPos(wnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, flags);
    CenterWindow();
}

void RunSelfDeletingDialog(std::unique_ptr<MyBaseWindow> dialog, HWND owner) noexcept {
    if (!dialog || !dialog->Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
    // Released only after Create succeeded. If Create fails, the unique_ptr frees the dialog on
    // return.
    MyBaseWindow* shown = dialog.release();  // the window deletes it from here on
    shown->CenterWindow();
    shown->ShowModal();
}
