/*
 * Builds owned pixel buffers and copies between views.
 */
#include "app/imaging/PixelBuffer.h"

#include <algorithm>
#include <cstring>

namespace imaging {

// Negative sizes become 0, so (-5, 10) gives an empty buffer.
PixelBuffer::PixelBuffer(int width, int height, uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(size_t(width_) * height_, fill) {}

void CopyPixels(const PixelView& src, const PixelView& dst) {
    const int w = std::min(src.width, dst.width);
    const int h = std::min(src.height, dst.height);
    if (w <= 0 || h <= 0) return;
    // Copies row by row because the two views may have different strides.
    for (int y = 0; y < h; ++y) std::memcpy(dst.row(y), src.row(y), size_t(w) * sizeof(uint32_t));
}

}  // namespace imaging
