// CFloatWnd: the user panel that drops down under the main window's account
// button: the user's head picture and name, and buttons (logout, copy the
// id, the two referral dialogs) whose clicks the main window handles. It is
// a plain window with its own paint manager ("userpanel.xml", class
// "MenuWnd"); it closes on Escape, when another window takes the focus and
// after any click in it, and deletes itself with its window
// (WindowOwner::kWindow).
#pragma once

#include "app/ui/GuardedPopup.h"

#include <string>

class CFloatWnd : public CGuardedPopup {
public:
    CFloatWnd();

    const wchar_t* GetWindowClassName() const noexcept override { return L"MenuWnd"; }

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

protected:
    LRESULT RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnNotify(DuiLib::TNotifyUI& msg) override;

private:
    LRESULT OnCreate();
    void FillUserInfo();
    // The downloaded head picture, decoded here and handed to `face` as a
    // bitmap. A path in the control's image markup would have to survive
    // its quoting (a folder name may hold an apostrophe) and the full-path
    // rule that keeps downloaded skins from reading network paths (a
    // redirected user data folder lies on one). A file that is too large
    // or no picture leaves the skin's picture.
    void ShowHeadPicture(DuiLib::CControlUI& face, const std::wstring& path);
    void Forward(DuiLib::TNotifyUI& msg);
    void CloseOnDeactivate(HWND gaining) noexcept;
};
