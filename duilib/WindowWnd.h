// CWindowWnd: a Win32 window owned by a C++ object. The object registers
// its window class on first use, receives the window's messages in
// HandleMessage and hears of the window's end in OnFinalMessage (where an
// object that owns itself may delete itself). OnFinalMessage comes only for
// a window that Create returned: a Create that fails, before the window's
// first message or after it, leaves the object to its creator. ShowModal
// runs a modal loop that returns the code given to Close.
#pragma once

#include "duilib/UIDefs.h"

namespace DuiLib {

class DUILIB_API CWindowWnd {
public:
    CWindowWnd() noexcept;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    // Name of the object's class, and whether it is (or derives from) `name`.
    virtual const wchar_t* GetClass() const noexcept;
    virtual bool IsClass(const wchar_t* name) const noexcept;
    virtual const wchar_t* GetWindowClassName() const noexcept = 0;
    // An existing window class to build on (its procedure handles what
    // HandleMessage passes on); null for a class of our own.
    virtual const wchar_t* GetSuperClassName() const noexcept;
    virtual UINT GetClassStyle() const noexcept;
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    virtual void OnFinalMessage(HWND wnd) noexcept;
    virtual ~CWindowWnd();

    HWND GetHWND() const noexcept { return wnd_; }
    operator HWND() const noexcept { return wnd_; }

    // The window, null when it cannot be made (its skin missing, say).
    [[nodiscard]] HWND Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x = CW_USEDEFAULT,
                              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT,
                              HMENU menu = nullptr) noexcept;
    [[nodiscard]] HWND Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, const RECT& rc,
                              HMENU menu = nullptr) noexcept;

    // Disables the owner and dispatches messages until the window is gone;
    // returns the code given to Close (IDCANCEL when closed otherwise).
    UINT ShowModal() noexcept;
    // Asks the window to close (from any thread); `code` is ShowModal's result.
    void Close(UINT code = IDOK) noexcept;
    void ShowWindow(bool show = true, bool takeFocus = true) noexcept;
    // Centres over the owner, or over the work area without one.
    void CenterWindow() noexcept;
    void SetIcon(UINT resourceId) noexcept;

protected:
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    [[nodiscard]] bool RegisterWindowClass() noexcept;

    HWND wnd_ = nullptr;  // the window while it exists (destroyed by its own close)
    WNDPROC superProc_ = nullptr;
    UINT* modalResult_ = nullptr;  // ShowModal's result slot while it runs
    HWND disabledOwner_ = nullptr;  // not owned

private:
    int depth_ = 0;                 // messages of this window being handled
    HWND finalPending_ = nullptr;   // destroyed; OnFinalMessage still to come
    bool creating_ = false;         // inside Create: a window that ends now is not final
};

}  // namespace DuiLib
