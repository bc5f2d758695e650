#include "fuzz/GifWriter.h"

namespace fuzz {
namespace {

void PutLittleEndian(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// The image data of `pixels` pixels of colour 0 with codes of 3 bits: a
// clear code before every pixel keeps the decoder's table, and so the code
// size, from growing. In sub-blocks of at most 255 bytes, then the empty one.
std::string FrameData(uint64_t pixels) {
    constexpr uint32_t kClear = 4, kEnd = 5;
    std::string packed;
    uint32_t bits = 0;
    int used = 0;
    const auto put = [&](uint32_t code) {
        bits |= code << used;
        used += 3;
        while (used >= 8) {
            packed += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            used -= 8;
        }
    };
    for (uint64_t i = 0; i < pixels; ++i) {
        put(kClear);
        put(0);
    }
    put(kEnd);
    if (used > 0) packed += static_cast<char>(bits & 0xFF);
    std::string data(1, '\2');  // the least code size
    for (size_t at = 0; at < packed.size(); at += 255) {
        const std::string piece = packed.substr(at, 255);
        data += static_cast<char>(piece.size());
        data += piece;
    }
    return data + '\0';
}

}  // namespace

std::string GifOfFrames(uint16_t width, uint16_t height, uint32_t frames, uint16_t frameWidth, uint16_t frameHeight,
                        bool ended) {
    std::string gif = "GIF89a";
    PutLittleEndian(gif, width);
    PutLittleEndian(gif, height);
    gif += std::string("\x80\0\0", 3);          // a global table of two colours
    gif += std::string("\0\0\0\xFF\xFF\xFF", 6);  // black and white
    std::string frame("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8);  // kept on screen, 1/10 s
    frame += '\x2C';
    PutLittleEndian(frame, 0);
    PutLittleEndian(frame, 0);
    PutLittleEndian(frame, frameWidth);
    PutLittleEndian(frame, frameHeight);
    frame += '\0';
    frame += FrameData(uint64_t(frameWidth) * frameHeight);
    gif.reserve(gif.size() + frame.size() * frames + 1);
    for (uint32_t i = 0; i < frames; ++i) gif += frame;
    if (ended) gif += ';';
    return gif;
}

}  // namespace fuzz
