// Pixel buffers of the imaging module.
//
// Every kernel works on 32-bit ARGB pixels as GDI+ lays them out in
// PixelFormat32bppARGB: one uint32_t per pixel, 0xAARRGGBB, colours not
// premultiplied by alpha. A PixelView is a window onto pixels owned by someone
// else (a locked GDI+ bitmap, a PixelBuffer); a PixelBuffer owns its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

struct PixelView {
    uint32_t* pixels = nullptr;  // not owned; first pixel of the top row
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;  // pixels from one row to the next (negative for bottom-up memory)

    [[nodiscard]] uint32_t* row(int y) const noexcept { return pixels + y * stride; }
    [[nodiscard]] bool empty() const noexcept { return width <= 0 || height <= 0 || !pixels; }
};

class PixelBuffer {
public:
    PixelBuffer() = default;
    // All pixels start as `fill`. Throws std::bad_alloc like any container.
    PixelBuffer(int width, int height, uint32_t fill = 0);

    [[nodiscard]] PixelView view() noexcept { return {pixels_.data(), width_, height_, width_}; }
    [[nodiscard]] int width() const noexcept { return width_; }
    [[nodiscard]] int height() const noexcept { return height_; }
    [[nodiscard]] uint32_t& at(int x, int y) noexcept { return pixels_[size_t(y) * width_ + x]; }
    [[nodiscard]] uint32_t at(int x, int y) const noexcept { return pixels_[size_t(y) * width_ + x]; }
    [[nodiscard]] const std::vector<uint32_t>& pixels() const noexcept { return pixels_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

constexpr uint32_t Alpha(uint32_t argb) noexcept { return argb >> 24; }
constexpr uint32_t Red(uint32_t argb) noexcept { return (argb >> 16) & 0xFF; }
constexpr uint32_t Green(uint32_t argb) noexcept { return (argb >> 8) & 0xFF; }
constexpr uint32_t Blue(uint32_t argb) noexcept { return argb & 0xFF; }
constexpr uint32_t MakeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) noexcept {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Copies src into dst where both overlap (from their top-left corners).
void CopyPixels(const PixelView& src, const PixelView& dst);

}  // namespace imaging
