/*
 * Recolours, in row bands across threads, every pixel with non-zero alpha, keeping its alpha and
 * leaving fully transparent pixels untouched.
 */
#include "app/imaging/Silhouette.h"

#include "app/imaging/Parallel.h"

#include <algorithm>

namespace imaging {

void Colorize(const PixelView& src, uint32_t colour, const PixelView& dst) {
    const int w = std::min(src.width, dst.width);
    const int h = std::min(src.height, dst.height);
    if (w <= 0 || h <= 0 || !src.pixels || !dst.pixels) return;
    const uint32_t rgb = colour & 0x00FFFFFF;
    ParallelRows(h, w, [&](int y) {
        const uint32_t* in = src.row(y);
        uint32_t* out = dst.row(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = in[x];
            // Example: 0x80123456 with colour 0xFFAABBCC becomes 0x80AABBCC.
            out[x] = (p & 0xFF000000) ? (p & 0xFF000000) | rgb : p;
        }
    });
}

}  // namespace imaging
