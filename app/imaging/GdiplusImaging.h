// The imaging kernels on GDI+ bitmaps, for the canvas.
//
// Each function locks the bitmaps it needs as 32-bit ARGB (GDI+ converts
// other formats on the way in and out), runs a kernel and unlocks. Bitmaps
// passed by pointer stay owned by the caller; a returned bitmap is new (from
// GdipAlloc, free it with delete) and null on failure.
#pragma once

#include "app/imaging/EffectParams.h"
#include "app/imaging/PixelBuffer.h"
#include "app/imaging/Resample.h"

#include <windows.h>
#include <objidl.h>  // PROPID, which the lean Windows headers leave out
#include <gdiplus.h>

namespace imaging {

// Holds a bitmap locked as 32-bit ARGB; unlocking writes changed pixels back.
class LockedBitmap {
public:
    // bitmap: not owned, must outlive this object; may be null (then !ok()).
    LockedBitmap(Gdiplus::Bitmap* bitmap, UINT lockMode);
    ~LockedBitmap();
    LockedBitmap(const LockedBitmap&) = delete;
    LockedBitmap& operator=(const LockedBitmap&) = delete;

    [[nodiscard]] bool ok() const noexcept { return locked_; }
    [[nodiscard]] PixelView view() const noexcept;

private:
    Gdiplus::Bitmap* bitmap_;  // not owned
    Gdiplus::BitmapData data_{};
    bool locked_ = false;
};

// A new width x height bitmap in the source's pixel format (32-bit ARGB for
// indexed formats, which cannot be written) holding the source scaled into it.
[[nodiscard]] Gdiplus::Bitmap* ResizeBitmap(Gdiplus::Bitmap* source, int width, int height);
// A new 32-bit ARGB width x height bitmap holding the pixels scaled into it;
// the pixels are only read.
[[nodiscard]] Gdiplus::Bitmap* ResizeBitmap(const PixelView& source, int width, int height);

// A new 32-bit ARGB width x height bitmap holding the area `from` of the
// source (in its pixels) scaled to fill it: the crop frame of a size preset
// saved at the preset's pixel size.
[[nodiscard]] Gdiplus::Bitmap* CropToSize(Gdiplus::Bitmap* source, const SourceRect& from, int width, int height);

// A new 32-bit ARGB copy of bitmap in which every pixel with non-zero alpha
// takes the R, G, B of colour; alpha stays, so the soft edges stay.
[[nodiscard]] Gdiplus::Bitmap* ColorizeSilhouette(Gdiplus::ARGB colour, Gdiplus::Bitmap* bitmap);

// The effects, in place over the whole bitmap; false when it cannot be locked
// (or, for the blur and the sharpen, working memory cannot be had), with the
// bitmap unchanged.
[[nodiscard]] bool ApplyEffect(Gdiplus::Bitmap* bitmap, const BlurParams& params);
[[nodiscard]] bool ApplyEffect(Gdiplus::Bitmap* bitmap, const SharpenParams& params);
[[nodiscard]] bool ApplyEffect(Gdiplus::Bitmap* bitmap, const BrightnessContrastParams& params);
[[nodiscard]] bool ApplyEffect(Gdiplus::Bitmap* bitmap, const HueSaturationLightnessParams& params);
[[nodiscard]] bool ApplyEffect(Gdiplus::Bitmap* bitmap, const ColorMatrix& matrix);

// Writes the bitmap to `path` as PNG with GDI+'s encoder ("image/png");
// false when there is no such encoder or the file cannot be written.
[[nodiscard]] bool SavePng(Gdiplus::Bitmap* bitmap, const wchar_t* path);

// The brush mask (a bitmap of the result's size) applied to result in place,
// restoring pixels from source (see ApplyBrushMask in BrushMask.h). False,
// with result unchanged, when a bitmap cannot be locked or is too small.
[[nodiscard]] bool ApplyBrushMask(Gdiplus::Bitmap* result, Gdiplus::Bitmap* source, Gdiplus::Bitmap* mask);

}  // namespace imaging
