// CGuardedControl<Base>: the base of the program's own controls, between the
// library control they extend (Base) and them. Like CGuardedWindow for the
// windows, it implements each control hook the program's controls use once,
// through RunHandler, around a protected virtual that may throw, which the
// controls override:
//
//   SetManager  OnSetManager    the control joins (or leaves) a window
//   SetPos      OnSetPos        its place in the window
//   DoPaint     OnPaint
//   DoEvent     OnEvent         an input or timer event
//   SetText     OnSetText
//   GetText     OnGetText
//
// Each virtual does what Base does unless overridden. A throw is logged once
// as "<name>::<virtual> failed: <text>"; the hook then does nothing more
// (GetText gives an empty text).
#pragma once

#include "app/ui/HandlerGuard.h"
#include "duilib/UIlib.h"

#include <string>

template <typename Base>
class CGuardedControl : public Base {
public:
    // `name`: the deriving class's name for the log (a literal).
    explicit CGuardedControl(const wchar_t* name) noexcept : name_(name) {}

    void SetManager(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent, bool init = true) noexcept final {
        RunHandler(HandlerName{name_, L"OnSetManager"}, [&] { OnSetManager(manager, parent, init); });
    }
    void SetPos(RECT rc) noexcept final {
        RunHandler(HandlerName{name_, L"OnSetPos"}, [&] { OnSetPos(rc); });
    }
    void DoPaint(HDC dc, const RECT& rcPaint) noexcept final {
        RunHandler(HandlerName{name_, L"OnPaint"}, [&] { OnPaint(dc, rcPaint); });
    }
    void DoEvent(DuiLib::TEventUI& event) noexcept final {
        RunHandler(HandlerName{name_, L"OnEvent"}, [&] { OnEvent(event); });
    }
    void SetText(const std::wstring& text) noexcept final {
        RunHandler(HandlerName{name_, L"OnSetText"}, [&] { OnSetText(text); });
    }
    std::wstring GetText() const noexcept final {
        return RunHandler(HandlerName{name_, L"OnGetText"}, std::wstring(), [&] { return OnGetText(); });
    }

protected:
    virtual void OnSetManager(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent, bool init) {
        Base::SetManager(manager, parent, init);
    }
    virtual void OnSetPos(RECT rc) { Base::SetPos(rc); }
    virtual void OnPaint(HDC dc, const RECT& rcPaint) { Base::DoPaint(dc, rcPaint); }
    virtual void OnEvent(DuiLib::TEventUI& event) { Base::DoEvent(event); }
    virtual void OnSetText(const std::wstring& text) { Base::SetText(text); }
    virtual std::wstring OnGetText() const { return Base::GetText(); }

private:
    const wchar_t* name_;
};
