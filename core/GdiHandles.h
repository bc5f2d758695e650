// Owners of GDI objects and device contexts, and the count of what they hold.
//
// Each DC kind has its own owner, because each is given back its own way:
// CreateCompatibleDC pairs with DeleteDC (UniqueMemoryDc), GetDC with
// ReleaseDC (WindowDc), BeginPaint with EndPaint (PaintDc), an object
// selected into a DC with selecting the previous one again (SelectedObject),
// and SaveDC with RestoreDC (SavedDcState).
//
// Every owner here counts what it holds in LiveGdiObjects(): tests read it to
// find leaks, since GetGuiResources answers 0 under Wine. The count belongs
// to one module. core is linked statically into each executable and DLL, so
// Snipvera.exe and duikitu.dll each keep their own count of the objects their
// own code holds; duikitu.dll tells its count through
// CPaintManagerUI::GetLiveGdiObjects().
#pragma once

#include "core/Handles.h"

#include <windows.h>

#include <atomic>

namespace core {

namespace detail {
inline std::atomic<long> liveGdiObjects{0};
inline void TrackGdi(long delta) noexcept { liveGdiObjects.fetch_add(delta, std::memory_order_relaxed); }
}  // namespace detail

// GDI objects and device contexts that this module's owners hold now.
[[nodiscard]] inline long LiveGdiObjects() noexcept {
    return detail::liveGdiObjects.load(std::memory_order_relaxed);
}

template <typename H>
struct GdiTraits {  // pens, brushes, bitmaps, fonts, regions: DeleteObject
    using Handle = H;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::DeleteObject(h); }
    static void Track(long delta) noexcept { detail::TrackGdi(delta); }
};
using GdiObjectTraits = GdiTraits<HGDIOBJ>;

struct MemoryDcTraits {  // CreateCompatibleDC / CreateDCW
    using Handle = HDC;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::DeleteDC(h); }
    static void Track(long delta) noexcept { detail::TrackGdi(delta); }
};

using UniqueGdiObject = UniqueResource<GdiObjectTraits>;
using UniqueBitmap = UniqueResource<GdiTraits<HBITMAP>>;
using UniqueFont = UniqueResource<GdiTraits<HFONT>>;
using UniqueBrush = UniqueResource<GdiTraits<HBRUSH>>;
using UniqueRegion = UniqueResource<GdiTraits<HRGN>>;
using UniqueMemoryDc = UniqueResource<MemoryDcTraits>;

// CreateCompatibleDC straight into its owner (null `like`: the screen).
[[nodiscard]] inline UniqueMemoryDc CreateMemoryDc(HDC like) noexcept {
    return UniqueMemoryDc(::CreateCompatibleDC(like));
}

// GetDC / ReleaseDC: the DC belongs to the window, so the owner keeps both.
class WindowDc {
public:
    explicit WindowDc(HWND wnd) noexcept : wnd_(wnd), dc_(::GetDC(wnd)) {
        if (dc_) detail::TrackGdi(1);
    }
    ~WindowDc() {
        if (!dc_) return;
        ::ReleaseDC(wnd_, dc_);
        detail::TrackGdi(-1);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    [[nodiscard]] HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND wnd_;  // not owned
    HDC dc_;
};

// BeginPaint / EndPaint.
class PaintDc {
public:
    explicit PaintDc(HWND wnd) noexcept : wnd_(wnd) {
        dc_ = ::BeginPaint(wnd, &ps_);
        if (dc_) detail::TrackGdi(1);
    }
    ~PaintDc() {
        ::EndPaint(wnd_, &ps_);
        if (dc_) detail::TrackGdi(-1);
    }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    [[nodiscard]] HDC get() const noexcept { return dc_; }
    [[nodiscard]] const PAINTSTRUCT& paint() const noexcept { return ps_; }

private:
    HWND wnd_;  // not owned
    PAINTSTRUCT ps_{};
    HDC dc_ = nullptr;
};

// SelectObject with the object selected before restored on scope exit.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), previous_(::SelectObject(dc, obj)) {}
    ~SelectedObject() {
        if (*this) ::SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    // Selects another object; the one selected before this owner was made
    // still comes back at the end.
    void Select(HGDIOBJ obj) noexcept {
        HGDIOBJ before = ::SelectObject(dc_, obj);
        if (!*this) previous_ = before;
    }
    // True once a selection worked (there is an object to restore).
    explicit operator bool() const noexcept { return previous_ && previous_ != HGDI_ERROR; }

private:
    HDC dc_;            // not owned
    HGDIOBJ previous_;  // not owned
};

// SaveDC / RestoreDC: the DC's clip, modes and selections as they were when
// the owner was made come back on scope exit.
class SavedDcState {
public:
    explicit SavedDcState(HDC dc) noexcept : dc_(dc), saved_(::SaveDC(dc)) {}
    ~SavedDcState() {
        if (saved_ != 0) ::RestoreDC(dc_, saved_);
    }
    SavedDcState(const SavedDcState&) = delete;
    SavedDcState& operator=(const SavedDcState&) = delete;
    explicit operator bool() const noexcept { return saved_ != 0; }

private:
    HDC dc_;  // not owned
    int saved_;
};

}  // namespace core
