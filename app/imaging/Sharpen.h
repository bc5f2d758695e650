// Sharpen: an unsharp mask on straight (not premultiplied) colours.
//
// Formula, per colour channel c of every pixel whose alpha is not 0:
//   c' = c + amount / 100 * (c - b), in single precision, rounded half up
//   and clamped to 0..255,
// where b is the same channel of a blurred copy of the picture made by
// ApplyBlur {radius, expandEdge FALSE} (Blur.h). That blur works on colours
// premultiplied by alpha, so transparent pixels lend no colour to the edge
// of the subject. Alpha never changes, and pixels whose alpha is 0 are left
// as they are. amount is clamped to 0..100 and the radius as the blur's;
// amount 0, or a radius the blur rounds to 0, changes nothing.
#pragma once

#include "app/imaging/EffectParams.h"
#include "app/imaging/PixelBuffer.h"

namespace imaging {

// Sharpens the pixels in place. False, with the pixels unchanged, when the
// blurred copy cannot be had.
[[nodiscard]] bool ApplySharpen(const PixelView& image, const SharpenParams& params);

}  // namespace imaging
