// Scaling of pictures and of parts of them.
//
// Formula: separable, on colours premultiplied by alpha (so transparent
// pixels lend no colour), in single precision. Along an axis that shrinks,
// every target pixel is the area average of the source pixels it covers
// (partly covered pixels count by the covered fraction); along an axis that
// grows or keeps its size, it is the bilinear interpolation at its centre,
// with the border pixels repeating outwards. Results are rounded to nearest.
#pragma once

#include "app/imaging/PixelBuffer.h"

namespace imaging {

// An area of a picture in pixels; it may have fractional edges.
struct SourceRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Fills all of dst with the area `from` of src scaled to dst's size. Parts of
// `from` outside src repeat src's border pixels. src and dst must not overlap. False, with dst unchanged,
// when either picture or the area is empty or working memory cannot be had.
[[nodiscard]] bool Resample(const PixelView& src, const SourceRect& from, const PixelView& dst);

// The whole of src scaled to dst's size.
[[nodiscard]] bool Resample(const PixelView& src, const PixelView& dst);

}  // namespace imaging
