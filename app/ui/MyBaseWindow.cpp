#include "app/ui/MyBaseWindow.h"

#include "app/ui/HandlerGuard.h"
#include "core/AppConfig.h"

MyBaseWindow::MyBaseWindow() {
    if (AppConfig.enableShadow) EnableShadow(true);
}

MyBaseWindow::~MyBaseWindow() = default;

const wchar_t* MyBaseWindow::GetWindowClassName() const noexcept { return L"SnipveraDlg"; }

UINT MyBaseWindow::GetClassStyle() const noexcept { return CS_SAVEBITS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW; }

void MyBaseWindow::OnFinalMessage(HWND wnd) noexcept { WindowImplBase::OnFinalMessage(wnd); }

LRESULT MyBaseWindow::OnClose(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    DestroyWindow(GetHWND());
    handled = true;
    return 0;
}

std::wstring MyBaseWindow::GetSkinFolder() noexcept { return WindowImplBase::GetSkinFolder(); }

void MyBaseWindow::InitWindow(DuiLib::TNotifyUI&) noexcept {}

void MyBaseWindow::Notify(DuiLib::TNotifyUI& msg) noexcept {
    if (msg.sType != DuiLib::DUI_MSGTYPE_WINDOWINIT) return;
    RunHandler(L"MyBaseWindow::Notify", [&] {
        if (DuiLib::CControlUI* frame = m_pm.FindControl(L"DlgFrame")) {
            const LONG width = AppConfig.showDlgBorder ? 1 : 0;
            frame->SetBorderSize(RECT{width, width, width, width});
        }
    });
    InitWindow(msg);
}

void MyBaseWindow::ResizeClientDpi(int width, int height, UINT flags) noexcept {
    HWND wnd = GetHWND();
    const int scale = m_pm.GetDPIObj()->GetScale();
    RECT rc;
    if (!GetClientRect(wnd, &rc)) return;
    rc = {0, 0, MulDiv(width, scale, 100), MulDiv(height, scale, 100)};
    const DWORD style = static_cast<DWORD>(GetWindowLongW(wnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(wnd, GWL_EXSTYLE));
    const BOOL menu = !(style & WS_CHILD) && GetMenu(wnd) != nullptr;
    if (!AdjustWindowRectEx(&rc, style, menu, exStyle)) return;
    SetWindowPos(wnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, flags);
    CenterWindow();
}
