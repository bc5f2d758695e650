/*
 * Applies a brush mask to the result picture row by row across threads: mask alpha 0 clears the
 * pixel, opaque-or-not mask pixels whose colour bytes are all 0 copy the source pixel, and
 * anything else keeps the result pixel.
 */
#include "app/imaging/BrushMask.h"

#include "app/imaging/Parallel.h"

namespace imaging {

bool ApplyBrushMask(const PixelView& result, const PixelView& source, const PixelView& mask) {
    // An empty result succeeds at once, whatever source and mask are.
    if (result.empty()) return true;
    if (source.empty() || mask.empty() || source.width < result.width || source.height < result.height ||
        mask.width < result.width || mask.height < result.height)
        return false;
    ParallelRows(result.height, result.width, [&](int y) {
        uint32_t* out = result.row(y);
        const uint32_t* from = source.row(y);
        const uint32_t* m = mask.row(y);
        for (int x = 0; x < result.width; ++x) {
            if ((m[x] & 0xFF000000) == 0)
                out[x] = 0;
            else if ((m[x] & 0x00FFFFFF) == 0)
                out[x] = from[x];
        }
    });
    return true;
}

}  // namespace imaging
