// Thumbnails: a picture's bytes decoded into a device-dependent bitmap,
// shrunk with halftone filtering (an area average) to fit a box with its
// proportions kept, and never enlarged. GDI+ decodes, and must be started
// (GdiplusSession); a JPEG far larger than its box is decoded at a reduced
// size by libjpeg-turbo instead (core/picture/JpegDecode.h), for a fraction of the
// time, and averaged down the same way. Pictures are drawn as stored (no
// EXIF orientation).
#pragma once

#include <windows.h>

#include <cstddef>

// Reads the whole file and passes its bytes to LoadHBitmapFit; false when it
// cannot be read.
[[nodiscard]] bool LoadHBitmapFileFit(const wchar_t* path, int maxWidth, int maxHeight, HBITMAP* bitmap, int* width,
                                      int* height) noexcept;

// On success *bitmap is a new bitmap that the caller owns and deletes, and
// *width / *height (each may be null) give its size. False with *bitmap null
// when the bytes do not decode, declare what no decoder is given
// (core/picture/PictureHeaderCheck.h), the box is empty or no bitmap can be
// made (memory running out included). A picture is shrunk a band of rows at
// a time: beyond what its decoder holds, a fit needs memory for the box and
// one band, not for a copy of the whole picture.
[[nodiscard]] bool LoadHBitmapFit(const void* bytes, size_t count, int maxWidth, int maxHeight, HBITMAP* bitmap,
                                  int* width, int* height) noexcept;
