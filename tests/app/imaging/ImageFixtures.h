// Small pictures for the imaging tests.
#pragma once

#include "app/imaging/PixelBuffer.h"

#include <cstdint>

namespace imaging_test {

// Every channel pseudo-random (fixed seed); alpha 255 when opaque.
inline imaging::PixelBuffer NoiseImage(int width, int height, uint32_t seed, bool opaque) {
    imaging::PixelBuffer image(width, height);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.at(x, y) = opaque ? (state >> 8) | 0xFF000000 : state;
        }
    return image;
}

// A disc of `colour` on transparent black.
inline imaging::PixelBuffer Disc(int width, int height, double cx, double cy, double radius, uint32_t colour) {
    imaging::PixelBuffer image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius) image.at(x, y) = colour;
        }
    return image;
}

}  // namespace imaging_test
