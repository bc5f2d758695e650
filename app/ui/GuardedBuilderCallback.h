// CGuardedBuilderCallback: the base of the program's skin builder callbacks
// that are no window (a window's own comes with CGuardedWindow). It
// implements CreateControl once, through RunHandler, around MakeControl,
// which may throw; a throw is logged once as "<name>::MakeControl failed:
// <text>" and no control is made.
#pragma once

#include "app/ui/HandlerGuard.h"
#include "duilib/UIlib.h"

class CGuardedBuilderCallback : public DuiLib::IDialogBuilderCallback {
public:
    // `name`: the deriving class's name for the log (a literal).
    explicit CGuardedBuilderCallback(const wchar_t* name) noexcept : name_(name) {}

    DuiLib::CControlUI* CreateControl(const wchar_t* className) noexcept final {
        return RunHandler(HandlerName{name_, L"MakeControl"}, static_cast<DuiLib::CControlUI*>(nullptr),
                          [&] { return MakeControl(className); });
    }

protected:
    ~CGuardedBuilderCallback() = default;

    // The control of the class `className`; null for a class the library makes.
    virtual DuiLib::CControlUI* MakeControl(const wchar_t* className) = 0;

private:
    const wchar_t* name_;
};
