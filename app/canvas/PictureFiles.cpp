#include "app/canvas/PictureFiles.h"

#include "app/canvas/CanvasPixels.h"
#include "app/imaging/GdiplusImaging.h"
#include "app/ui/GdiPlusBitmap.h"

#include <new>

namespace canvas {

bool ReadPixels(Gdiplus::Bitmap* bitmap, imaging::PixelBuffer& out) noexcept {
    out = {};
    if (!bitmap) return false;
    const int width = int(bitmap->GetWidth());
    const int height = int(bitmap->GetHeight());
    if (!Reserve(out, width, height)) return false;
    // GDI+ converts straight into our buffer, so no second full-size copy
    // exists at any time.
    Gdiplus::BitmapData data{};
    data.Width = UINT(width);
    data.Height = UINT(height);
    data.Stride = width * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = out.view().pixels;
    const Gdiplus::Rect all(0, 0, width, height);
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                         &data) == Gdiplus::Ok) {
        bitmap->UnlockBits(&data);
        return true;
    }
    imaging::LockedBitmap locked(bitmap, Gdiplus::ImageLockModeRead);
    if (!locked.ok()) {
        out = {};
        return false;
    }
    imaging::CopyPixels(locked.view(), out.view());
    return true;
}

bool LoadPixels(const wchar_t* path, imaging::PixelBuffer& out) noexcept {
    out = {};
    CGdiPlusBitmap bitmap;
    return bitmap.LoadFile(path) && ReadPixels(bitmap.get(), out);
}

bool SavePng(const imaging::PixelView& pixels, const wchar_t* path) noexcept {
    if (pixels.empty()) return false;
    // A bitmap over the pixels themselves: nothing is copied before encoding.
    Gdiplus::Bitmap bitmap(pixels.width, pixels.height, int(pixels.stride * 4), PixelFormat32bppARGB,
                           reinterpret_cast<BYTE*>(pixels.pixels));
    try {
        return bitmap.GetLastStatus() == Gdiplus::Ok && imaging::SavePng(&bitmap, path);
    } catch (const std::bad_alloc&) {
        return false;  // the encoder list could not be had
    }
}

}  // namespace canvas
