// Pictures in and out of the canvas: decoding a file or a GDI+ bitmap into
// 32-bit ARGB pixels (app/ui/PicturePixels.h), and saving pixels as a PNG
// file. GDI+ must be started.
#pragma once

#include "app/imaging/PixelBuffer.h"
#include "app/ui/PicturePixels.h"

namespace canvas {

// Writes the pixels as a PNG file with alpha (imaging::SavePng); true when
// GDI+ saved it.
[[nodiscard]] bool SavePng(const imaging::PixelView& pixels, const wchar_t* path) noexcept;

}  // namespace canvas
