// Parameter blocks of the picture effects, laid out like the GDI+ effect
// parameters they stand for, with the same ranges and meanings.
#pragma once

#include <windows.h>

namespace imaging {

// radius 0..255 pixels; 0 changes nothing. expandEdge TRUE lets the soft edge
// spread into transparent surroundings (and fades the picture's border, as if
// transparent pixels lay beyond it); FALSE keeps it inside the subject.
struct BlurParams {
    float radius;
    BOOL expandEdge;
};

// radius 0..255 pixels of the blurred copy the picture is compared with;
// amount 0..100 percent of the difference added back; amount 0 or radius 0
// changes nothing.
struct SharpenParams {
    float radius;
    float amount;
};

// brightness -255..255, contrast -100..100; 0 and 0 change nothing.
struct BrightnessContrastParams {
    INT brightnessLevel;
    INT contrastLevel;
};

// hue -180..180 degrees, saturation -100..100 (-100 is grey), lightness
// -100..100 (-100 black, 100 white); all 0 changes nothing.
struct HueSaturationLightnessParams {
    INT hueLevel;
    INT saturationLevel;
    INT lightnessLevel;
};

// Row vector (R, G, B, A, 1) times m, colour values scaled to 0..1; rows R, G,
// B, A, offset. The identity changes nothing.
struct ColorMatrix {
    float m[5][5];
};

static_assert(sizeof(BlurParams) == 8 && sizeof(SharpenParams) == 8 && sizeof(BrightnessContrastParams) == 8);
static_assert(sizeof(HueSaturationLightnessParams) == 12 && sizeof(ColorMatrix) == 100);

}  // namespace imaging
