// PNG files made by tests: the fuzz driver's PNG pieces, and pictures whose
// image data inflates far beyond the rows their header declares.
#pragma once

#include "fuzz/PngWriter.h"

#include <cstdint>
#include <string>

namespace testing_support {

using fuzz::OneColourPng;
using fuzz::PngChunk;
using fuzz::PngStart;
using fuzz::WithBytesAfterStream;
using fuzz::WithDamagedChunk;
using fuzz::WithIdatAfterStream;
using fuzz::ZerosStream;

// A 1 x 1 picture, 8-bit RGB or (`palette`) palette with its PLTE, whose
// one IDAT chunk inflates to `megabytes` MB of zeros; with IEND when `ended`.
std::string InflatingPng(uint32_t megabytes, bool palette, bool ended);

}  // namespace testing_support
