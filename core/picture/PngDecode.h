// Decoding of plain PNG pictures without GDI+: 8-bit RGB or RGBA, not
// interlaced, with no chunk that would change their colours (gamma,
// chromaticities, colour profile, palette, transparency key). The skins'
// pictures are made this way, and decoding them here spares the first
// windows the system's codec stack (under Wine tens of milliseconds to load,
// then a couple per picture). Every other PNG is read through to its end
// as well, so that the caller knows whether it is damaged before it hands
// it to GDI+.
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

enum class PngVerdict {
    Decoded,  // a plain PNG: its pixels are in `out`
    Other,    // not a PNG, or a sound one that is not plain: for GDI+
    Damaged,  // a PNG no decoder should be handed (see DecodePlainPng)
};

// Decodes the PNG if it is a plain one (above). Any PNG is Damaged when it
// is cut before IEND or in its image data's zlib stream, a critical chunk
// (first letter upper case) fails its checksum, it declares an impossible
// header (more than kMaxPicturePixels included) or has image data that does
// not inflate to exactly the rows its header declares. The last matters
// most: GDI+ under Wine inflates the whole stream whatever the header says,
// so a 2 MB file whose stream inflates to 2 GB costs it seconds, while this
// stops at the first byte past the declared rows (for a picture that is not
// plain, inflated into a small window and only counted). What PNG readers
// let pass is taken: bytes after the stream's end, in its last IDAT chunk
// or in further IDAT chunks, are not read, and an ancillary chunk whose
// checksum fails is skipped. `out` is empty unless Decoded; memory running
// out gives Other.
[[nodiscard]] PngVerdict DecodePlainPng(const void* bytes, size_t count, PngPixels& out) noexcept;
