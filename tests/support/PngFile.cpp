/*
 * Assembles a 1 x 1 PNG from the fuzz writer's pieces, sizing the zeros as megabytes << 20 bytes
 * (2 gives 2097152).
 */
#include "PngFile.h"

namespace testing_support {

std::string InflatingPng(uint32_t megabytes, bool palette, bool ended) {
    std::string png = PngStart(1, 1, 8, palette ? 3 : 2);
    if (palette) png += PngChunk("PLTE", std::string(3, '\0'));
    png += PngChunk("IDAT", ZerosStream(uint64_t(megabytes) << 20));
    if (ended) png += PngChunk("IEND", "");
    return png;
}

}  // namespace testing_support
