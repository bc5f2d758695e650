#include "app/canvas/PictureFiles.h"

#include "app/canvas/CanvasPixels.h"
#include "app/imaging/GdiplusImaging.h"
#include "app/ui/GdiPlusBitmap.h"

#include <cwchar>
#include <memory>
#include <new>

namespace canvas {
namespace {

bool FindPngEncoder(CLSID& clsid) noexcept {
    UINT count = 0;
    UINT bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[bytes]);
    if (!buffer) return false;
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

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
    CLSID png{};
    if (pixels.empty() || !path || !FindPngEncoder(png)) return false;
    Gdiplus::Bitmap bitmap(pixels.width, pixels.height, int(pixels.stride * 4), PixelFormat32bppARGB,
                           reinterpret_cast<BYTE*>(pixels.pixels));
    return bitmap.GetLastStatus() == Gdiplus::Ok && bitmap.Save(path, &png, nullptr) == Gdiplus::Ok;
}

}  // namespace canvas
