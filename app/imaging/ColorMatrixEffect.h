// Colour matrix effect and the matrices the canvas builds for it.
//
// Formula: with straight (not premultiplied) channels c = (R, G, B, A) scaled
// to 0..1, each output channel j = sum over i of c[i] * m[i][j] + m[4][j],
// computed in single precision, then scaled back to 0..255, rounded to nearest
// and clamped. A matrix without cross terms (every preset but 1, 2 and 5, and
// the opacity matrices) runs through per-channel tables with the same result.
#pragma once

#include "app/imaging/EffectParams.h"
#include "app/imaging/PixelBuffer.h"

namespace imaging {

void ApplyColorMatrix(const PixelView& image, const ColorMatrix& matrix);

[[nodiscard]] ColorMatrix IdentityMatrix();

// The identity with m[3][3] = opacity: multiplies alpha, keeps the colours.
[[nodiscard]] ColorMatrix OpacityMatrix(float opacity);

// The filter presets 0..8 of the toning panel, with the toning opacity in
// m[3][3]; 0, 8 and unknown presets change only the opacity.
[[nodiscard]] ColorMatrix FilterPresetMatrix(int preset, float opacity);

}  // namespace imaging
