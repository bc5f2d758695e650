// PNG pieces for grown fuzz inputs and for the pictures tests hand to the
// program: chunks with their checksums, the signature and header, and zlib
// streams of zeros made of deflated megabyte pieces (each ends on a full
// flush, so pieces follow each other), so gigabytes of image data cost their
// few megabytes of copying, not their deflating. And a sound PNG changed in
// the ways PNG readers let pass: bytes after its image data's stream, or an
// ancillary chunk whose checksum fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// Length, type, data and checksum.
std::string PngChunk(std::string_view type, const std::string& data);

// The signature and IHDR (compression and filter method 0).
std::string PngStart(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0);

// A zlib stream that inflates to `count` zeros.
std::string ZerosStream(uint64_t count);

// A sound picture of one colour (0xRRGGBB), 1-bit palette: 4096 x 4096
// pixels in a few KB.
std::string OneColourPng(uint32_t width, uint32_t height, uint32_t rgb);

// The PNG with `bytes` after its image data's zlib stream, inside its last
// IDAT chunk. Each of these three gives back a PNG without IDAT unchanged.
std::string WithBytesAfterStream(std::string_view png, std::string_view bytes);

// The PNG with a further IDAT chunk of `data` after its last one.
std::string WithIdatAfterStream(std::string_view png, std::string_view data);

// The PNG with a chunk of `type` and `data` whose checksum fails: after IHDR,
// or after the image data when `afterData`.
std::string WithDamagedChunk(std::string_view png, std::string_view type, std::string_view data, bool afterData);

}  // namespace fuzz
