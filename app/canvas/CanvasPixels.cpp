/*
 * Draws shapes straight into ARGB pixel views and manages the buffers the canvas keeps from one
 * paint to the next. Every shape is clipped to the view and overwrites pixels without blending.
 * The buffer functions free old memory before asking for new, so at most one block is held at a
 * time, and they report failure by returning false, left empty, instead of throwing. StretchCache
 * keeps one resampled copy, checked against the owner's version number and the target size.
 */
#include "app/canvas/CanvasPixels.h"

#include "app/imaging/Resample.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace canvas {

void PaintCapsule(const imaging::PixelView& view, float x1, float y1, float x2, float y2, float diameter,
                  uint32_t colour) noexcept {
    if (view.empty() || !(diameter > 0)) return;
    const double r = diameter / 2.0;
    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    const double length2 = dx * dx + dy * dy;
    // Only the capsule's bounding box, clipped to the view, is scanned: centres from ceil(min - r)
    // to floor(max + r). For a dot at x 5 with diameter 3, r is 1.5 and columns 4 to 6 are tested.
    const int left = std::max(0, int(std::ceil(std::min(x1, x2) - r)));
    const int right = std::min(view.width - 1, int(std::floor(std::max(x1, x2) + r)));
    const int top = std::max(0, int(std::ceil(std::min(y1, y2) - r)));
    const int bottom = std::min(view.height - 1, int(std::floor(std::max(y1, y2) + r)));
    for (int y = top; y <= bottom; ++y) {
        uint32_t* row = view.row(y);
        for (int x = left; x <= right; ++x) {
            double px = x - double(x1);
            double py = y - double(y1);
            if (length2 > 0) {
                // t projects the pixel onto the segment, clamped to its ends, so (px, py) becomes
                // the offset to the segment's nearest point; for a dot it stays the offset to the
                // centre.
                const double t = std::clamp((px * dx + py * dy) / length2, 0.0, 1.0);
                px -= t * dx;
                py -= t * dy;
            }
            if (px * px + py * py <= r * r) row[x] = colour;
        }
    }
}

void FillRect(const imaging::PixelView& view, int x0, int y0, int x1, int y1, uint32_t colour) noexcept {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, view.width);
    y1 = std::min(y1, view.height);
    // Clamping comes first, so a rectangle wholly outside the view ends with x1 <= x0 or an empty
    // row range, and nothing is written.
    if (view.empty() || x1 <= x0) return;
    for (int y = y0; y < y1; ++y) std::fill(view.row(y) + x0, view.row(y) + x1, colour);
}

void HorizontalLine(const imaging::PixelView& view, int x1, int x2, int y, uint32_t colour, bool dotted) noexcept {
    if (view.empty() || y < 0 || y >= view.height) return;
    const int first = std::min(x1, x2);
    const int last = std::max(x1, x2);
    uint32_t* row = view.row(y);
    for (int x = std::max(first, 0); x <= std::min(last, view.width - 1); ++x) {
        // Dots are counted from the line's own first end, even off the view, so clipping does not
        // shift the pattern: with first -3, x 1, 3 and 5 are lit.
        if (!dotted || (x - first) % 2 == 0) row[x] = colour;
    }
}

void VerticalLine(const imaging::PixelView& view, int x, int y1, int y2, uint32_t colour, bool dotted) noexcept {
    if (view.empty() || x < 0 || x >= view.width) return;
    const int first = std::min(y1, y2);
    const int last = std::max(y1, y2);
    for (int y = std::max(first, 0); y <= std::min(last, view.height - 1); ++y) {
        if (!dotted || (y - first) % 2 == 0) view.row(y)[x] = colour;
    }
}

void OutlineRect(const imaging::PixelView& view, int x, int y, int width, int height, uint32_t colour) noexcept {
    // The far edges sit at x + width and y + height, so the outline covers width + 1 by height + 1
    // pixels.
    HorizontalLine(view, x, x + width, y, colour, false);
    HorizontalLine(view, x, x + width, y + height, colour, false);
    VerticalLine(view, x, y, y + height, colour, false);
    VerticalLine(view, x + width, y, y + height, colour, false);
}

void TileFill(const imaging::PixelView& view, const imaging::PixelView& tile, int phaseX, int phaseY) noexcept {
    if (view.empty() || tile.empty()) return;
    // The double modulo keeps negative phases in range: wrap(-3, 16) is 13.
    const auto wrap = [](int value, int size) { return ((value % size) + size) % size; };
    for (int y = 0; y < view.height; ++y) {
        const uint32_t* from = tile.row(wrap(y + phaseY, tile.height));
        uint32_t* row = view.row(y);
        int tx = wrap(phaseX, tile.width);
        for (int x = 0; x < view.width; ++x) {
            row[x] = from[tx];
            if (++tx == tile.width) tx = 0;
        }
    }
}

bool Reserve(imaging::PixelBuffer& buffer, int width, int height) noexcept {
    if (width <= 0 || height <= 0) {
        buffer = {};
        return false;
    }
    // A same-sized buffer keeps its pixels.
    if (buffer.width() == width && buffer.height() == height) return true;
    try {
        buffer = {};  // the old pixels go first, so that both never need memory at once
        buffer = imaging::PixelBuffer(width, height);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    buffer = {};
    return false;
}

bool Reserve(imaging::PixelBuffer& buffer, int width, int height, uint32_t fill) noexcept {
    if (!Reserve(buffer, width, height)) return false;
    FillRect(buffer.view(), 0, 0, width, height, fill);
    return true;
}

bool PixelStore::Reserve(int width, int height) noexcept {
    if (width <= 0 || height <= 0) {
        *this = {};
        return false;
    }
    const size_t count = size_t(width) * size_t(height);
    // Memory only grows: after 200 x 200, a 100 x 100 request keeps the 40000-pixel block and just
    // changes the size.
    if (count > capacity_) {
        pixels_.reset();  // the old pixels go first, so that both never need memory at once
        capacity_ = 0;
        pixels_.reset(new (std::nothrow) uint32_t[count]);
        if (!pixels_) {
            *this = {};
            return false;
        }
        capacity_ = count;
    }
    width_ = width;
    height_ = height;
    return true;
}

imaging::PixelView StretchCache::Get(const imaging::PixelView& source, uint64_t version, int width,
                                     int height) noexcept {
    if (source.empty()) return {};
    if (source.width == width && source.height == height) return source;
    if (version_ == version && image_.width() == width && image_.height() == height) return image_.view();
    // Cleared before rebuilding, so a failed resample never leaves a stale copy matching the
    // version.
    version_ = 0;
    if (!image_.Reserve(width, height) || !imaging::Resample(source, image_.view())) {
        image_ = {};
        return {};
    }
    version_ = version;
    return image_.view();
}

void StretchCache::Clear() noexcept {
    image_ = {};
    version_ = 0;
}

int DrawnSize(int size, float span) noexcept {
    // A span of 800.6 for 800 pixels keeps 800; a span of 801.4 gives 801.
    if (std::fabs(span - float(size)) < 1.0f) return size;
    return std::max(0, int(std::lround(span)));
}

}  // namespace canvas
