#include "app/canvas/PictureFiles.h"

#include "app/imaging/GdiplusImaging.h"

#include <new>

namespace canvas {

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
