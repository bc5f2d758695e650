// JPEG decoding at a reduced size, for thumbnails (core/picture/ImageLoad.h).
// libjpeg-turbo scales the inverse DCT, so a picture decoded at 1/2, 1/4 or
// 1/8 of its size costs a fraction of a full decode and of its memory; the
// reduced picture is the block averages of the full one. Pictures are
// decoded as stored (no EXIF orientation). Grey, YCbCr and RGB pictures are
// taken; CMYK and YCCK ones are left to GDI+.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// 32-bit BGRX pixels, rows from the top.
struct JpegPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The size a JPEG declares, read from its header without decoding. False
// when the bytes are no JPEG, its header is damaged or cut, or its colours
// are neither grey, YCbCr nor RGB.
[[nodiscard]] bool ReadJpegSize(const void* bytes, size_t count, int* width, int* height) noexcept;

// The largest reduction (8, 4 or 2) at which a width x height picture
// decodes to at least minWidth x minHeight; 1 when none does.
[[nodiscard]] int JpegReductionFor(int width, int height, int minWidth, int minHeight) noexcept;

// Decodes the picture at 1 / reduction of its size (each side rounded up).
// False, `out` empty, when the data are damaged or cut, the picture is not
// one ReadJpegSize takes, `reduction` is not 1, 2, 4 or 8, or memory runs
// out.
[[nodiscard]] bool DecodeJpegReduced(const void* bytes, size_t count, int reduction, JpegPixels& out) noexcept;
