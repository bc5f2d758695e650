// Recolouring of a cut-out: the shape keeps its alpha (and so its soft edge),
// every pixel that shows at all takes one colour.
#pragma once

#include "app/imaging/PixelBuffer.h"

namespace imaging {

// dst = src where alpha is 0; elsewhere the R, G, B of `colour` (0xAARRGGBB,
// its alpha unused) with src's alpha. Covers the area both views share;
// src and dst may be the same pixels.
void Colorize(const PixelView& src, uint32_t colour, const PixelView& dst);

}  // namespace imaging
