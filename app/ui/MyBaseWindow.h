// MyBaseWindow: the base of the main window and of every dialog. It names
// the window class "SnipveraDlg", asks the library for its shadow when the
// setting EnableShadow is on, gives the skin's "DlgFrame" its border from
// the setting ShowDlgBorder, and calls InitWindow once the controls exist.
//
// Every dialog is shown the same way: allocate, Create(owner, "",
// kDialogStyle, 0, 0, 0, 0, 0) (the skin gives the size), CenterWindow,
// ShowModal, read the result, delete.
//
// Every handler the library calls is noexcept; a window's handler whose
// body can throw runs it through RunHandler (app/ui/HandlerGuard.h), InitWindow
// included.
#pragma once

#include "duilib/UIlib.h"

// WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU
inline constexpr DWORD kDialogStyle = 0x96C80000;

class MyBaseWindow : public DuiLib::WindowImplBase {
public:
    MyBaseWindow();

    const wchar_t* GetWindowClassName() const noexcept override;
    UINT GetClassStyle() const noexcept override;  // CS_SAVEBITS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW
    void OnFinalMessage(HWND wnd) noexcept override;
    ~MyBaseWindow() override;
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept override;
    std::wstring GetSkinFolder() noexcept override;
    std::wstring GetSkinFile() noexcept override = 0;
    // Fills the controls; runs on "windowinit".
    virtual void InitWindow(DuiLib::TNotifyUI& msg) noexcept;

    void Notify(DuiLib::TNotifyUI& msg) noexcept override;

    // Gives the client area width x height (96-DPI values, scaled by the
    // window's DPI), applies it with SetWindowPos(flags) at 0, 0 and centres
    // the window. Nothing changes when the sizes cannot be worked out.
    void ResizeClientDpi(int width, int height, UINT flags) noexcept;
};
