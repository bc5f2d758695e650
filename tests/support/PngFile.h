// PNG files made by tests: chunks with their checksums, and pictures whose
// image data inflates far beyond the rows their header declares. Such a
// stream is one deflated megabyte of zeros repeated (each piece ends on a
// full flush, so pieces follow each other), so a stream of gigabytes costs
// no more to make than its copying.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// Length, type, data and checksum.
std::string PngChunk(const char* type, const std::string& data);

// The signature and IHDR (compression and filter method 0).
std::string PngStart(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0);

// A zlib stream of `megabytes` MB of zeros.
std::string ZerosStream(uint32_t megabytes);

// A 1 x 1 picture, 8-bit RGB or (`palette`) palette with its PLTE, whose
// one IDAT chunk is ZerosStream(megabytes); with IEND when `ended`.
std::string InflatingPng(uint32_t megabytes, bool palette, bool ended);

}  // namespace testing_support
