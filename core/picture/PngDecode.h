// Decoding of plain PNG pictures without GDI+: 8-bit RGB or RGBA, not
// interlaced, with no chunk that would change their colours (gamma,
// chromaticities, colour profile, palette, transparency key). The skins'
// pictures are made this way, and decoding them here spares the first
// windows the system's codec stack (under Wine tens of milliseconds to load,
// then a couple per picture). Everything else - and any picture that is
// damaged, cut, or fails a chunk's checksum - is refused, for the caller to
// hand to GDI+ as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// 32-bit ARGB pixels, straight (not premultiplied) alpha, rows from the top:
// the layout of GDI+'s PixelFormat32bppARGB.
struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Pictures larger than this on either side are left to GDI+.
inline constexpr int kMaxPlainPngSide = 4096;

// Decodes the PNG if it is a plain one (above). False, `out` empty, for
// anything else, and when memory runs out.
[[nodiscard]] bool DecodePlainPng(const void* bytes, size_t count, PngPixels& out) noexcept;
