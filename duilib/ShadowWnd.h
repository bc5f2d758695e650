// The soft shadow that the library draws around a skinned window when the
// window asks for it (WindowImplBase::EnableShadow): a click-through
// layered popup owned by the window, transparent over the window itself,
// that follows it. It first shows once the window has painted (when its
// thread next has nothing to do), so that drawing it does not hold up the
// window's own first picture.
#pragma once

#include "core/base/GdiHandles.h"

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
    // What the shadow's pixels depend on: its size, and the soft edge's
    // width and downward offset in device pixels.
    struct Shape {
        int width = 0;
        int height = 0;
        int radius = 0;
        int offset = 0;
        bool operator==(const Shape&) const = default;
    };

    void Update() noexcept;
    // Has Update called when the host's thread next has nothing to do.
    void UpdateWhenIdle() noexcept;
    static void CALLBACK OnIdle(HWND, UINT, UINT_PTR timer, DWORD) noexcept;
    // Draws the shadow of `shape` into a new bitmap_; false, keeping the
    // old one, when the bitmap cannot be made.
    [[nodiscard]] bool Draw(const Shape& shape) noexcept;
    void Destroy() noexcept;

    HWND host_ = nullptr;  // not owned
    HWND wnd_ = nullptr;   // owned
    const CDPI* dpi_ = nullptr;  // not owned
    core::UniqueBitmap bitmap_;  // the shadow last drawn, of drawn_
    Shape drawn_;
    POINT placed_{};  // where the shadow was last shown
    bool shownOnce_ = false;  // false until the host's first paint is past
    UINT_PTR idleTimer_ = 0;  // the thread timer of UpdateWhenIdle, while it waits
};

}  // namespace DuiLib
