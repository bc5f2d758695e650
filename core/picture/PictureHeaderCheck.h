// A check of the sizes a picture declares, before the system's decoders see
// it. Under Wine, GDI+ decodes through windowscodecs, whose decoders take
// those sizes as they stand: a bitmap whose rows would need more than 4 GB,
// an icon image INT_MIN rows high, or a TIFF tag that counts 2^31 values
// makes them write past their buffers or free a block twice instead of
// failing. The check refuses such declarations in the bitmaps (BMP), icons
// (ICO) and TIFF files GDI+ takes; it has no opinion on other formats and
// does not decide whether the rest of a picture is sound (the decoder does).
// DeclaredPixels reads what the common formats declare, for a caller that
// caps what it lets a decoder make of bytes from outside.
#pragma once

#include <cstddef>
#include <cstdint>

// Pictures with more pixels than this are refused: their 32-bit decoded
// form (1 GB) could not be had in the program's address space anyway.
inline constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 28;

// False when the bytes are a BMP, ICO or TIFF picture whose header
// declares an impossible size: no pixels, more than kMaxPicturePixels, a
// height of INT_MIN, an image or a TIFF value lying beyond the bytes, or TIFF
// directories that lead into a loop. True otherwise, other formats included.
[[nodiscard]] bool IsSoundPictureHeader(const void* bytes, size_t size) noexcept;

// The pixels a picture's header declares, before anything decodes it: the
// largest image of an icon or a TIFF file; for PNG, JPEG (its frame header),
// GIF (its logical screen) and the formats above. 0 for any other format and
// for a header that IsSoundPictureHeader would refuse or that does not say
// (a JPEG whose frame comes after its first scan).
[[nodiscard]] uint64_t DeclaredPixels(const void* bytes, size_t size) noexcept;
