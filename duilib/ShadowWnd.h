// The soft shadow that the library draws around a skinned window when the
// window asks for it (WindowImplBase::EnableShadow): a click-through
// layered popup owned by the window, transparent over the window itself,
// that follows it.
#pragma once

#include <windows.h>

namespace DuiLib {

class CDPI;

class ShadowWnd {
public:
    ShadowWnd() = default;
    ~ShadowWnd();
    ShadowWnd(const ShadowWnd&) = delete;
    ShadowWnd& operator=(const ShadowWnd&) = delete;

    void Attach(HWND host, const CDPI* dpi) noexcept;
    // Follows the host's messages (move, size, show, destroy).
    void OnHostMessage(UINT msg, WPARAM wParam) noexcept;
    HWND GetHWND() const noexcept { return wnd_; }

private:
    void Update() noexcept;
    void Destroy() noexcept;

    HWND host_ = nullptr;  // not owned
    HWND wnd_ = nullptr;   // owned
    const CDPI* dpi_ = nullptr;  // not owned
};

}  // namespace DuiLib
