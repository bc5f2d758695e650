// A check of what a picture declares, before the system's decoders see it.
// Under Wine, GDI+ decodes through windowscodecs, whose decoders take the
// sizes a header declares as they stand: a bitmap whose rows would need
// more than 4 GB, an icon image INT_MIN rows high, or a TIFF tag that counts
// 2^31 values makes them write past their buffers or free a block twice
// instead of failing. The check refuses such declarations in the bitmaps
// (BMP), icons (ICO) and TIFF files GDI+ takes. It also counts the parts a
// decoder walks whatever a picture's size: GDI+ reads every frame of a GIF
// when it opens one (100,000 frames of one pixel, 2 MB, cost it seconds)
// and makes a pass over every block of a JPEG for each of its scans (1,000
// scans of 4096 x 4096 pixels, 67 KB, cost it seconds), so the check counts
// both, on the bytes alone, in time linear in their number. It has no
// opinion on other formats and does not decide whether the rest of a
// picture is sound (the decoder does). DeclaredPixels reads what the common
// formats declare, for a caller that caps what it lets a decoder make of
// bytes from outside.
#pragma once

#include <cstddef>
#include <cstdint>

// Pictures with more pixels than this are refused: their 32-bit decoded
// form (1 GB) could not be had in the program's address space anyway.
inline constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 28;

// GIFs with more frames than this are refused: far more than an animated
// icon or a short clip has, and about 0.2 s of GDI+'s time under Wine.
inline constexpr uint64_t kMaxGifFrames = 4096;

// JPEGs with more scans than this are refused: encoders write at most a
// dozen or two (libjpeg's progressive pictures have 10). Each costs GDI+ a
// pass over the whole picture, under Wine 8.5 ms for 4096 x 4096 pixels.
inline constexpr uint64_t kMaxJpegScans = 64;

// False when the bytes are a BMP, ICO or TIFF picture whose header
// declares an impossible size: no pixels, more than kMaxPicturePixels, a
// height of INT_MIN, an image or a TIFF value lying beyond the bytes, or TIFF
// directories that lead into a loop; a GIF of more than kMaxGifFrames frames
// or whose frames together declare more than kMaxPicturePixels; a JPEG of
// more than kMaxJpegScans scans. True otherwise, other formats included.
[[nodiscard]] bool IsSoundPictureHeader(const void* bytes, size_t size) noexcept;

// The pixels a picture's header declares, before anything decodes it: the
// largest image of an icon or a TIFF file; for PNG, JPEG (its frame header),
// GIF (its logical screen, or its frames together when they declare more)
// and the formats above. 0 for any other format and for a picture that
// IsSoundPictureHeader would refuse or whose header does not say (a JPEG
// whose frame comes after its first scan).
[[nodiscard]] uint64_t DeclaredPixels(const void* bytes, size_t size) noexcept;
