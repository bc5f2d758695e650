// Pictures decoded into 32-bit ARGB pixels (imaging::PixelBuffer), for the
// windows that compose pictures themselves: the canvas and the batch rows'
// shared background. GDI+ must be started.
#pragma once

#include "app/imaging/PixelBuffer.h"

#include <windows.h>
#include <objidl.h>  // PROPID, which the lean Windows headers leave out
#include <gdiplus.h>

// The bitmap's pixels (its active frame) as 32-bit ARGB; false, with `out`
// empty, when they cannot be read or stored. `bitmap` stays the caller's.
[[nodiscard]] bool ReadPixels(Gdiplus::Bitmap* bitmap, imaging::PixelBuffer& out) noexcept;

// Decodes the picture file (see CGdiPlusBitmap::LoadFile) into `out`; false,
// with `out` empty, when it cannot be read, decoded or stored.
[[nodiscard]] bool LoadPixels(const wchar_t* path, imaging::PixelBuffer& out) noexcept;
