// What the canvas draws by hand on 32-bit ARGB pixels (0xAARRGGBB, straight
// alpha, the layout of imaging::PixelView): brush strokes and the brush
// circle, the blue frames, the transparency checker, and picture layers
// stretched into rectangles of another size. Shapes are drawn without
// anti-aliasing, and pixel (x, y) is the one centred on the point (x, y),
// as GDI+ draws by default; every shape writes its colour (alpha included)
// in place of what was there.
#pragma once

#include "app/imaging/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace canvas {

// Pixels kept from one paint or setter to the next, for the pictures the
// screen draws. Asking for another size reuses the memory held when it is
// large enough: a fresh screen-size buffer costs several milliseconds under
// Wine, and zoom and resize steps ask for a new size every time.
class PixelStore {
public:
    // width x height pixels, their values undefined; false, holding
    // nothing, when the memory cannot be had or a side is not positive.
    [[nodiscard]] bool Reserve(int width, int height) noexcept;
    [[nodiscard]] imaging::PixelView view() const noexcept { return {pixels_.get(), width_, height_, width_}; }
    [[nodiscard]] int width() const noexcept { return width_; }
    [[nodiscard]] int height() const noexcept { return height_; }
    [[nodiscard]] bool empty() const noexcept { return width_ <= 0; }
    [[nodiscard]] const uint32_t* data() const noexcept { return empty() ? nullptr : pixels_.get(); }

private:
    std::unique_ptr<uint32_t[]> pixels_;
    size_t capacity_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// A view of pixels that are only read (the kernels take plain views).
[[nodiscard]] inline imaging::PixelView ReadView(const imaging::PixelBuffer& buffer) noexcept {
    return {const_cast<uint32_t*>(buffer.pixels().data()), buffer.width(), buffer.height(), buffer.width()};
}

// Every pixel whose centre lies within diameter / 2 of the segment from
// (x1, y1) to (x2, y2) takes `colour`: a line with round caps, or a dot
// when both ends are the same point.
void PaintCapsule(const imaging::PixelView& view, float x1, float y1, float x2, float y2, float diameter,
                  uint32_t colour) noexcept;

// Pixels x0 <= x < x1, y0 <= y < y1 (clipped to the view) take `colour`.
void FillRect(const imaging::PixelView& view, int x0, int y0, int x1, int y1, uint32_t colour) noexcept;

// A 1-pixel line from (x1, y) to (x2, y), both ends included; dotted lines
// light every other pixel, starting with the first.
void HorizontalLine(const imaging::PixelView& view, int x1, int x2, int y, uint32_t colour, bool dotted) noexcept;
void VerticalLine(const imaging::PixelView& view, int x, int y1, int y2, uint32_t colour, bool dotted) noexcept;

// The outline of the rectangle from (x, y) to (x + width, y + height), both
// edges included (a 1-pixel pen).
void OutlineRect(const imaging::PixelView& view, int x, int y, int width, int height, uint32_t colour) noexcept;

// Fills the view with copies of `tile`, the view's pixel (x, y) taking the
// tile's pixel ((x + phaseX) mod width, (y + phaseY) mod height).
void TileFill(const imaging::PixelView& view, const imaging::PixelView& tile, int phaseX, int phaseY) noexcept;

// A full-size buffer of width x height pixels, reusing the one it has when
// the size is the same. False, holding nothing, when the memory cannot be
// had or a side is not positive. The pixels are left as they were unless
// `fill` is given.
[[nodiscard]] bool Reserve(imaging::PixelBuffer& buffer, int width, int height) noexcept;
[[nodiscard]] bool Reserve(imaging::PixelBuffer& buffer, int width, int height, uint32_t fill) noexcept;

// A picture drawn into a rectangle of another size: the stretched copy is
// made once and kept until its source (named by a version number that the
// owner changes with every new picture) or its size changes.
class StretchCache {
public:
    // `source` itself when it already has the size, else the kept copy
    // (resampled, see imaging::Resample); empty when that cannot be made.
    [[nodiscard]] imaging::PixelView Get(const imaging::PixelView& source, uint64_t version, int width,
                                         int height) noexcept;
    void Clear() noexcept;

private:
    PixelStore image_;
    uint64_t version_ = 0;
};

// The pixel size a layer of `size` picture pixels takes when drawn into a
// span of `span` pixels: its own size when they differ by less than a pixel
// (the placement keeps fractions that the scaled picture lost), else the
// span rounded.
[[nodiscard]] int DrawnSize(int size, float span) noexcept;

}  // namespace canvas
