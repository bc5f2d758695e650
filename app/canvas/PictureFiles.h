// Pictures in and out of the canvas: decoding a file or a GDI+ bitmap into
// 32-bit ARGB pixels, and saving pixels as a PNG file. GDI+ must be started.
#pragma once

#include "app/imaging/PixelBuffer.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace canvas {

// The bitmap's pixels (its active frame) as 32-bit ARGB; false, with `out`
// empty, when they cannot be read or stored.
[[nodiscard]] bool ReadPixels(Gdiplus::Bitmap* bitmap, imaging::PixelBuffer& out) noexcept;

// Decodes the picture file (see CGdiPlusBitmap::LoadFile) into `out`; false,
// with `out` empty, when it cannot be read, decoded or stored.
[[nodiscard]] bool LoadPixels(const wchar_t* path, imaging::PixelBuffer& out) noexcept;

// Writes the pixels as a PNG file with alpha (imaging::SavePng); true when
// GDI+ saved it.
[[nodiscard]] bool SavePng(const imaging::PixelView& pixels, const wchar_t* path) noexcept;

}  // namespace canvas
