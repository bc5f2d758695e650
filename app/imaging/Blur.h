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
#pragma once

#include "app/imaging/EffectParams.h"
#include "app/imaging/PixelBuffer.h"

namespace imaging {

// Blurs the pixels in place; radii outside 0..255 are clamped to it. False,
// with the pixels unchanged, when the working memory cannot be had.
[[nodiscard]] bool ApplyBlur(const PixelView& image, const BlurParams& params);

}  // namespace imaging
