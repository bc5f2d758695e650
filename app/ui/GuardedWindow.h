// CGuardedWindow: the base of the program's skinned windows (MyBaseWindow,
// the canvas's tool window). It implements, once, every hook of
// WindowImplBase that the program's windows use: each runs its body through
// RunHandler (HandlerGuard.h) and calls a protected virtual that may throw,
// which the windows override in place of the hook:
//
//   HandleMessage            RouteMessage      every message, first
//   MessageHandler           FilterMessage     the pre-message filter (keys of child windows)
//   OnCreate                 OnCreateWindow    WM_CREATE (the skin is built by the base's)
//   Init                     OnSkinBuilt       the skin is built, the window not shown yet
//   OnClose                  OnCloseWindow     WM_CLOSE
//   OnDestroy                OnDestroyWindow   WM_DESTROY
//   OnSize                   OnSizeWindow      WM_SIZE
//   OnSysCommand             OnSystemCommand   WM_SYSCOMMAND
//   OnTimer                  OnTimerTick       WM_TIMER
//   HandleCustomMessage      OnOtherMessage    the messages the ones above leave
//   ResponseDefaultKeyEvent  OnDialogKey       Escape and Return
//   Notify                   OnNotify          every notification (the library's sends clicks on)
//   OnClick                  OnClickControl    a click
//   CreateControl            MakeControl       a control class the library does not know
//
// Each virtual does what the library's hook does unless overridden. A throw
// is logged once as "<name>::<virtual> failed: <text>" (the name the window
// gives its base) and the hook returns its neutral result: 0 and FALSE, no
// control, and -1 from WM_CREATE, so that a window half made is not shown.
//
// Who deletes the object: the WindowOwner given to the constructor
// (MyBaseWindow.h writes down the rule).
#pragma once

#include "app/ui/HandlerGuard.h"
#include "app/ui/WindowOwner.h"
#include "duilib/UIlib.h"

class CGuardedWindow : public DuiLib::WindowImplBase {
public:
    // `name`: the deriving class's name for the log (a literal).
    explicit CGuardedWindow(const wchar_t* name, WindowOwner owner = WindowOwner::kCreator) noexcept;
    ~CGuardedWindow() override;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept final;
    void OnFinalMessage(HWND wnd) noexcept final;
    void Init() noexcept final;
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept final;
    LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept final;
    LRESULT OnSize(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept final;
    LRESULT OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept final;
    LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept final;
    LRESULT OnTimer(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept final;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept final;
    void OnClick(DuiLib::TNotifyUI& msg) noexcept final;
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) noexcept final;
    void Notify(DuiLib::TNotifyUI& msg) noexcept final;
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept final;
    DuiLib::CControlUI* CreateControl(const wchar_t* className) noexcept final;

protected:
    virtual LRESULT RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnCreateWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual void OnSkinBuilt();
    virtual LRESULT OnCloseWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDestroyWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSizeWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSystemCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnTimerTick(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDialogKey(WPARAM key);
    virtual void OnNotify(DuiLib::TNotifyUI& msg);
    virtual void OnClickControl(DuiLib::TNotifyUI& msg);
    virtual DuiLib::CControlUI* MakeControl(const wchar_t* className);

    // The name of this window's handler `hook` for RunHandler.
    [[nodiscard]] HandlerName Handler(const wchar_t* hook) const noexcept { return {name_, hook}; }

private:
    using MessageSlot = LRESULT (CGuardedWindow::*)(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    // Runs the virtual `slot`, named `hook`, with a message.
    LRESULT GuardMessage(const wchar_t* hook, MessageSlot slot, UINT msg, WPARAM wParam, LPARAM lParam,
                         bool& handled) noexcept;

    const wchar_t* name_;
    WindowOwner owner_;
};
