/*
 * Wraps the pixel kernels for GDI+ bitmaps: each entry point checks its inputs, locks the bitmaps
 * through LockedBitmap as 32-bit ARGB, hands the PixelViews to a kernel and lets the locks release
 * as they leave scope. Functions that return a bitmap create it with NewBitmap and hold it in a
 * unique_ptr, so any failure deletes it; they release it to the caller only after its lock is
 * gone. The in-place effects share InPlace, which locks read-write so the kernel sees the current
 * pixels and its changes are written back.
 */
#include "app/imaging/GdiplusImaging.h"

#include "app/imaging/Blur.h"
#include "app/imaging/BrushMask.h"
#include "app/imaging/ColorAdjust.h"
#include "app/imaging/ColorMatrixEffect.h"
#include "app/imaging/Sharpen.h"
#include "app/imaging/Silhouette.h"

#include <cwchar>
#include <memory>
#include <vector>

namespace imaging {
namespace {

constexpr UINT kReadWrite = Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite;

// Returns null for a non-positive size or when GDI+ reports that construction failed, so callers
// need only check for null.
std::unique_ptr<Gdiplus::Bitmap> NewBitmap(int width, int height, Gdiplus::PixelFormat format) {
    if (width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(width, height, format));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
    return bitmap;
}

template <typename Kernel>
bool InPlace(Gdiplus::Bitmap* bitmap, Kernel kernel) {
    // The lock is released when InPlace returns, after the kernel has run, and that is when the
    // changed pixels are written back.
    LockedBitmap locked(bitmap, kReadWrite);
    return locked.ok() && kernel(locked.view());
}

}  // namespace

LockedBitmap::LockedBitmap(Gdiplus::Bitmap* bitmap, UINT lockMode) : bitmap_(bitmap) {
    if (!bitmap_) return;
    // Zero-sized bitmaps never reach LockBits; locked_ stays false and view() returns an empty
    // PixelView.
    const Gdiplus::Rect all(0, 0, int(bitmap_->GetWidth()), int(bitmap_->GetHeight()));
    locked_ = all.Width > 0 && all.Height > 0 &&
              bitmap_->LockBits(&all, lockMode, PixelFormat32bppARGB, &data_) == Gdiplus::Ok;
}

LockedBitmap::~LockedBitmap() {
    if (locked_) bitmap_->UnlockBits(&data_);
}

PixelView LockedBitmap::view() const noexcept {
    if (!locked_) return {};
    // Stride is in bytes, so dividing by 4 turns it into pixels: a 100-pixel row with a stride of
    // 400 gives 100. The value stays negative for bottom-up memory.
    return {static_cast<uint32_t*>(data_.Scan0), int(data_.Width), int(data_.Height), data_.Stride / 4};
}

Gdiplus::Bitmap* ResizeBitmap(Gdiplus::Bitmap* source, int width, int height) {
    if (!source) return nullptr;
    Gdiplus::PixelFormat format = source->GetPixelFormat();
    if (Gdiplus::IsIndexedPixelFormat(format)) format = PixelFormat32bppARGB;
    auto resized = NewBitmap(width, height, format);
    if (!resized) return nullptr;
    {
        // The locks live in this inner scope, so both are released and the pixels written back
        // before the bitmap is released. Because they are declared after resized, they also unlock
        // before unique_ptr deletes it on an early return.
        LockedBitmap from(source, Gdiplus::ImageLockModeRead);
        LockedBitmap to(resized.get(), Gdiplus::ImageLockModeWrite);
        if (!from.ok() || !to.ok() || !Resample(from.view(), to.view())) return nullptr;
    }
    return resized.release();
}

Gdiplus::Bitmap* ResizeBitmap(const PixelView& source, int width, int height) {
    if (source.empty()) return nullptr;
    auto resized = NewBitmap(width, height, PixelFormat32bppARGB);
    if (!resized) return nullptr;
    {
        LockedBitmap to(resized.get(), Gdiplus::ImageLockModeWrite);
        if (!to.ok() || !Resample(source, to.view())) return nullptr;
    }
    return resized.release();
}

Gdiplus::Bitmap* CropToSize(Gdiplus::Bitmap* source, const SourceRect& from, int width, int height) {
    if (!source) return nullptr;
    auto cropped = NewBitmap(width, height, PixelFormat32bppARGB);
    if (!cropped) return nullptr;
    {
        LockedBitmap in(source, Gdiplus::ImageLockModeRead);
        LockedBitmap out(cropped.get(), Gdiplus::ImageLockModeWrite);
        if (!in.ok() || !out.ok() || !Resample(in.view(), from, out.view())) return nullptr;
    }
    return cropped.release();
}

Gdiplus::Bitmap* ColorizeSilhouette(Gdiplus::ARGB colour, Gdiplus::Bitmap* bitmap) {
    if (!bitmap) return nullptr;
    auto silhouette = NewBitmap(int(bitmap->GetWidth()), int(bitmap->GetHeight()), PixelFormat32bppARGB);
    if (!silhouette) return nullptr;
    {
        LockedBitmap from(bitmap, Gdiplus::ImageLockModeRead);
        LockedBitmap to(silhouette.get(), Gdiplus::ImageLockModeWrite);
        if (!from.ok() || !to.ok()) return nullptr;
        // Colorize has no failure result, so once both locks hold, the copy is returned.
        Colorize(from.view(), colour, to.view());
    }
    return silhouette.release();
}

bool ApplyEffect(Gdiplus::Bitmap* bitmap, const BlurParams& params) {
    return InPlace(bitmap, [&](const PixelView& v) { return ApplyBlur(v, params); });
}

bool ApplyEffect(Gdiplus::Bitmap* bitmap, const SharpenParams& params) {
    return InPlace(bitmap, [&](const PixelView& v) { return ApplySharpen(v, params); });
}

bool ApplyEffect(Gdiplus::Bitmap* bitmap, const BrightnessContrastParams& params) {
    return InPlace(bitmap, [&](const PixelView& v) {
        ApplyBrightnessContrast(v, params);
        return true;
    });
}

bool ApplyEffect(Gdiplus::Bitmap* bitmap, const HueSaturationLightnessParams& params) {
    return InPlace(bitmap, [&](const PixelView& v) {
        ApplyHueSaturationLightness(v, params);
        return true;
    });
}

bool ApplyEffect(Gdiplus::Bitmap* bitmap, const ColorMatrix& matrix) {
    return InPlace(bitmap, [&](const PixelView& v) {
        ApplyColorMatrix(v, matrix);
        return true;
    });
}

bool ApplyBrushMask(Gdiplus::Bitmap* result, Gdiplus::Bitmap* source, Gdiplus::Bitmap* mask) {
    // Any lock that did succeed is still released when this returns false; whether the sizes
    // suffice is decided by the kernel.
    LockedBitmap out(result, kReadWrite);
    LockedBitmap from(source, Gdiplus::ImageLockModeRead);
    LockedBitmap m(mask, Gdiplus::ImageLockModeRead);
    return out.ok() && from.ok() && m.ok() && ApplyBrushMask(out.view(), from.view(), m.view());
}

namespace {

bool FindPngEncoder(CLSID& clsid) {
    UINT count = 0;
    UINT bytes = 0;
    // bytes covers the codec array together with the strings its entries point to, so one buffer
    // holds both.
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    std::vector<unsigned char> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        // MimeType points into buffer, so the comparison and the CLSID copy must happen while
        // buffer is alive.
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

bool SavePng(Gdiplus::Bitmap* bitmap, const wchar_t* path) {
    CLSID png{};
    // Null arguments stop the call before the encoder search; a null encoder-parameter pointer
    // keeps the encoder's defaults.
    return bitmap && path && FindPngEncoder(png) && bitmap->Save(path, &png, nullptr) == Gdiplus::Ok;
}

}  // namespace imaging
