// Drawing one layer over another (source over), as the export composes
// background, shadow, border and picture.
//
// Formula, with straight colours and alpha in 0..1: a = as + ad (1 - as),
// c = (cs as + cd ad (1 - as)) / a; rounded to nearest; a = 0 gives 0.
#pragma once

#include "app/imaging/PixelBuffer.h"

namespace imaging {

// Draws src over dst with src's top-left corner at (x, y) of dst; the parts
// of src outside dst are dropped.
void BlendOver(const PixelView& dst, const PixelView& src, int x, int y);

}  // namespace imaging
