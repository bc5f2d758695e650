// CFloatWnd: the user panel that drops down under the main window's account
// button: the user's head picture and name, and buttons (logout, copy the
// id, the two referral dialogs) whose clicks the main window handles. It is
// a plain window with its own paint manager ("userpanel.xml", class
// "MenuWnd"); it closes on Escape, when another window takes the focus and
// after any click in it, and deletes itself with its window.
#pragma once

#include "duilib/UIlib.h"

#include <string>

class CFloatWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    CFloatWnd();

    const wchar_t* GetWindowClassName() const noexcept override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept override;
    void OnFinalMessage(HWND wnd) noexcept override;
    void Notify(DuiLib::TNotifyUI& msg) noexcept override;

    // The name shortened to fit the panel: measured in font 5 at 96 DPI.
    std::wstring EllipsizeName(const std::wstring& name);
    // The rule behind it: a name `width` units wide (96 DPI) stays whole up
    // to 100 units; a wider one keeps the share of its characters that 90
    // units hold, followed by "...".
    static std::wstring EllipsizeToWidth(const std::wstring& name, int width);

    DuiLib::CPaintManagerUI paintManager;
    // The control that opened the panel (the main window's account
    // button); its paint manager receives the panel's clicks. Not owned:
    // the panel is a popup of that control's window and goes before it.
    DuiLib::CControlUI* ownerControl = nullptr;
    // The panel's top-left corner on the screen.
    int anchorX = 0;
    int anchorY = 0;

private:
    LRESULT OnCreate();
    void FillUserInfo();
    void Forward(DuiLib::TNotifyUI& msg);
    void CloseOnDeactivate(HWND gaining) noexcept;
};
