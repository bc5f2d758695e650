/*
 * ReadPixels fills a PixelBuffer from a GDI+ bitmap. It first has LockBits write straight into the
 * buffer. If that fails, it locks the bitmap in its own memory and copies the pixels. LoadPixels
 * decodes a file and then reads it. Both empty `out` first, so every false leaves it empty.
 */
#include "app/ui/PicturePixels.h"

#include "app/imaging/GdiplusImaging.h"
#include "app/ui/GdiPlusBitmap.h"

#include <new>
#include <stdexcept>

bool ReadPixels(Gdiplus::Bitmap* bitmap, imaging::PixelBuffer& out) noexcept {
    out = {};
    if (!bitmap) return false;
    const int width = int(bitmap->GetWidth());
    const int height = int(bitmap->GetHeight());
    // A bitmap with no pixels is refused before anything is allocated.
    if (width <= 0 || height <= 0) return false;
    // Allocation errors are caught here because the function is noexcept.
    try {
        out = imaging::PixelBuffer(width, height);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // GDI+ converts straight into our buffer, so no second full-size copy
    // exists at any time.
    Gdiplus::BitmapData data{};
    data.Width = UINT(width);
    data.Height = UINT(height);
    // Rows follow each other with no padding: 640 pixels make 2560 bytes per row.
    data.Stride = width * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = out.view().pixels;
    const Gdiplus::Rect all(0, 0, width, height);
    // ImageLockModeUserInputBuf makes Scan0 the destination, so the pixels are already in `out`
    // and the lock is given back at once.
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                         &data) == Gdiplus::Ok) {
        bitmap->UnlockBits(&data);
        return true;
    }
    // Fallback: a plain read lock, then a copy into the buffer. If this lock also fails, the
    // buffer is emptied.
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
