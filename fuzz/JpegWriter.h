// JPEG files for grown fuzz inputs and for the pictures tests hand to the
// program: a grey progressive picture of as many scans as asked. Its first
// scan gives every block's DC coefficient; each further one covers the
// whole AC band again and says, in runs of up to 32,767 blocks, that no
// block has more, so a scan of a 4096 x 4096 picture costs about 30 bytes
// while a decoder still walks every block of it.
#pragma once

#include <cstdint>
#include <string>

namespace fuzz {

// A mid-grey `width` x `height` progressive JPEG of `scans` scans (at least 1).
std::string ProgressiveJpeg(uint16_t width, uint16_t height, uint32_t scans);

}  // namespace fuzz
