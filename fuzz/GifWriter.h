// GIF files for grown fuzz inputs and for the pictures tests hand to the
// program: a logical screen and frames of one colour, each after the
// graphic control extension an animation gives its frames.
#pragma once

#include <cstdint>
#include <string>

namespace fuzz {

// A GIF89a of a `width` x `height` screen whose `frames` frames are each
// `frameWidth` x `frameHeight` pixels at the screen's top left; without the
// trailer when `ended` is false.
std::string GifOfFrames(uint16_t width, uint16_t height, uint32_t frames, uint16_t frameWidth = 1,
                        uint16_t frameHeight = 1, bool ended = true);

}  // namespace fuzz
