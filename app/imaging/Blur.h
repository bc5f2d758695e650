// Gaussian-like blur that costs the same per pixel at every radius.
//
// Formula: three successive box filters in each direction, whose half-widths
// (integers, as equal as possible) add up to the radius rounded to a whole
// pixel, so the soft edge reaches `radius` pixels; this approximates a
// Gaussian of standard deviation close to radius / 3. Every box is a running
// sum, so the cost does not depend on the radius. The filter runs on colours
// premultiplied by alpha (kept to 8 bits between the horizontal and the
// vertical boxes), so transparent pixels never lend their colour to the
// subject's edge.
//
// Edges: with expandEdge the picture is surrounded by transparent pixels and
// the blurred result keeps all of its spread alpha. Without it the border
// pixels repeat outwards and the result's alpha is clipped to the original
// alpha of each pixel: nothing appears where alpha was 0 and the subject's
// soft edge never grows, only its colours blur.
//
// Rounding: the horizontal sums divided by the product of the box widths are
// rounded to 8 bits (the product is odd: there are no ties); the vertical sums give alpha = sum / product and each
// colour = colour sum * 255 / alpha sum, in single precision, rounded to
// nearest (ties to even); a pixel whose alpha rounds to 0 becomes 0.
//
// Up to radius 23 the sums are kept in 16-bit lanes, which hold them exactly
// (the longest box's in 32-bit lanes from radius 9), and each thread sweeps a
// strip of columns once; from radius 24 on, 32-bit lanes over two passes.
// Both compute the formula above to the bit.
#pragma once

#include "app/imaging/EffectParams.h"
#include "app/imaging/PixelBuffer.h"

#include <cstdint>
#include <functional>

namespace imaging {

// Blurs the pixels in place; radii outside 0..255 are clamped to it. False,
// with the pixels unchanged, when the working memory cannot be had.
[[nodiscard]] bool ApplyBlur(const PixelView& image, const BlurParams& params);

// count blurred pixels of row y from column x on. While it runs the picture
// still holds the original pixels there, and it may overwrite them.
using BlurredRows = std::function<void(int y, int x, int count, const uint32_t* blurred)>;

// The same blur handed to rows instead of written: every pixel of the picture
// is handed over once, in parts of rows, from several threads at once. Up to
// radius 23 (see above) this needs no copy of the picture. False, before any
// call of rows, when the working memory cannot be had.
[[nodiscard]] bool BlurInto(const PixelView& image, const BlurParams& params, const BlurredRows& rows);

}  // namespace imaging
