// Brightness/contrast and hue/saturation/lightness effects. Both work on
// straight (not premultiplied) colours and never change alpha.
//
// Brightness/contrast, per channel v in 0..255:
//   v' = (v - 127.5) * k + 127.5 + brightness, rounded half up and clamped,
//   k = (100 + contrast) / 100 for contrast <= 0 (-100 gives flat grey) and
//   k = 100 / (100 - contrast) above (steeper, 100 treated as 99: k = 100).
//
// Hue/saturation/lightness, in the HSL model, in this order:
//   hue: the hue angle turns by `hue` degrees; the largest and smallest
//        channel (so HSL lightness and saturation) stay;
//   saturation: every channel moves away from or towards L = (max + min) / 2
//        by the factor f = 1 + saturation / 100 (0 at -100: grey of L); a
//        factor that would push a channel out of 0..255 is reduced until it
//        does not, so the hue never shifts (computed in single precision
//        above 0, exactly in integers below);
//   lightness: below 0 every channel is scaled by (100 + lightness) / 100
//        (-100 black); above 0 moved towards 255 by lightness / 100 of the
//        distance (100 white).
// Results are rounded half up.
#pragma once

#include "app/imaging/EffectParams.h"
#include "app/imaging/PixelBuffer.h"

namespace imaging {

void ApplyBrightnessContrast(const PixelView& image, const BrightnessContrastParams& params);
void ApplyHueSaturationLightness(const PixelView& image, const HueSaturationLightnessParams& params);

}  // namespace imaging
