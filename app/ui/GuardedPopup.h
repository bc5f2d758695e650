// CGuardedPopup: the base of the program's plain popups (a CWindowWnd with
// a paint manager of its own and no skin base: the user panel, the
// toolbox). Like CGuardedWindow, it implements the library's hooks once,
// through RunHandler, around protected virtuals that may throw:
//
//   HandleMessage  RouteMessage   every message
//   Notify         OnNotify       every notification of its paint manager
//
// A throw is logged once as "<name>::<virtual> failed: <text>"; the message
// then returns 0, and -1 from WM_CREATE, so that a window half made is not
// shown. Who deletes the object: the WindowOwner given to the constructor
// (MyBaseWindow.h writes down the rule).
#pragma once

#include "app/ui/HandlerGuard.h"
#include "app/ui/WindowOwner.h"
#include "duilib/UIlib.h"

class CGuardedPopup : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    // `name`: the deriving class's name for the log (a literal).
    explicit CGuardedPopup(const wchar_t* name, WindowOwner owner = WindowOwner::kCreator) noexcept;
    ~CGuardedPopup() override;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept final;
    void OnFinalMessage(HWND wnd) noexcept final;
    void Notify(DuiLib::TNotifyUI& msg) noexcept final;

protected:
    // Unless overridden: the system's handling of the window.
    virtual LRESULT RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Unless overridden: nothing.
    virtual void OnNotify(DuiLib::TNotifyUI& msg);

private:
    const wchar_t* name_;
    WindowOwner owner_;
};
