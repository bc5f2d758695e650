// Applies the brush mask of the cut-out correction to the result picture.
//
// The mask has the result's size: opaque white keeps the service's pixel,
// opaque black (add strokes) takes the source photograph's pixel, alpha 0
// (erase strokes) makes the pixel transparent black.
#pragma once

#include "app/imaging/PixelBuffer.h"

namespace imaging {

// Per pixel of result: mask alpha 0 -> 0; mask B, G and R all 0 -> the source
// pixel (all four bytes); anything else -> unchanged. False, with result
// unchanged, when source or mask is smaller than result.
[[nodiscard]] bool ApplyBrushMask(const PixelView& result, const PixelView& source, const PixelView& mask);

}  // namespace imaging
