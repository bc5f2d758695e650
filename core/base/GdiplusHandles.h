// Owners for GDI+: the session that lets a module use it, and images of the
// flat API.
#pragma once

#include "core/base/Handles.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace core {

struct GdiplusImageTraits {  // GdipCreateBitmapFrom... and other GDI+ images
    using Handle = Gdiplus::GpImage*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { Gdiplus::DllExports::GdipDisposeImage(h); }
};

using UniqueGdiplusImage = UniqueResource<GdiplusImageTraits>;

// GdiplusStartup / GdiplusShutdown: GDI+ may be used while one is alive.
class GdiplusSession {
public:
    GdiplusSession() noexcept {
        const Gdiplus::GdiplusStartupInput input;
        ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() {
        if (ok_) Gdiplus::GdiplusShutdown(token_);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    [[nodiscard]] bool ok() const noexcept { return ok_; }

private:
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

}  // namespace core
