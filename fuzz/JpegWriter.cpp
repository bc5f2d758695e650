#include "fuzz/JpegWriter.h"

#include <algorithm>

namespace fuzz {
namespace {

void PutBigEndian(std::string& out, uint32_t value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

void PutSegment(std::string& out, uint8_t marker, const std::string& body) {
    out += '\xFF';
    out += static_cast<char>(marker);
    PutBigEndian(out, uint32_t(body.size() + 2));
    out += body;
}

// Entropy-coded bits, most significant first; a byte 0xFF is followed by a
// stuffed zero and the last byte is padded with ones.
class BitWriter {
public:
    void Put(uint32_t value, int count) {
        for (int bit = count - 1; bit >= 0; --bit) {
            byte_ = uint8_t((byte_ << 1) | ((value >> bit) & 1));
            if (++used_ == 8) Flush();
        }
    }
    std::string Finish() {
        if (used_ > 0) Put(0xFF, 8 - used_);
        return std::move(out_);
    }

private:
    void Flush() {
        out_ += static_cast<char>(byte_);
        if (byte_ == 0xFF) out_ += '\0';
        byte_ = 0;
        used_ = 0;
    }
    std::string out_;
    uint8_t byte_ = 0;
    int used_ = 0;
};

// The DC table holds one code, "0", for a difference of 0; the AC table the
// fifteen end-of-band runs EOB0 to EOB14, each a code of 4 bits (its
// number; "1111" is no code).
std::string HuffmanTables() {
    std::string tables(1, '\x00');  // DC table 0
    tables += '\x01';
    tables += std::string(15, '\0');
    tables += '\0';
    tables += '\x10';  // AC table 0
    tables += std::string(3, '\0');
    tables += '\x0F';
    tables += std::string(12, '\0');
    for (int run = 0; run < 15; ++run) tables += static_cast<char>(run << 4);
    return tables;
}

std::string ScanHeader(bool dc) {
    std::string header("\x01\x01\x00", 3);  // one component, tables 0 and 0
    header += dc ? std::string("\x00\x00\x00", 3) : std::string("\x01\x3F\x00", 3);
    std::string out;
    PutSegment(out, 0xDA, header);
    return out;
}

}  // namespace

std::string ProgressiveJpeg(uint16_t width, uint16_t height, uint32_t scans) {
    const uint64_t blocks = uint64_t((width + 7) / 8) * uint64_t((height + 7) / 8);
    std::string jpeg("\xFF\xD8", 2);
    PutSegment(jpeg, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    std::string frame(1, '\x08');
    PutBigEndian(frame, height);
    PutBigEndian(frame, width);
    frame += std::string("\x01\x01\x11\x00", 4);
    PutSegment(jpeg, 0xC2, frame);
    PutSegment(jpeg, 0xC4, HuffmanTables());

    BitWriter dc;
    for (uint64_t i = 0; i < blocks; ++i) dc.Put(0, 1);
    jpeg += ScanHeader(true) + dc.Finish();

    BitWriter ac;
    for (uint64_t left = blocks; left > 0;) {
        const uint32_t run = uint32_t(std::min<uint64_t>(left, 32767));
        int bits = 0;
        while ((run >> (bits + 1)) != 0) ++bits;
        ac.Put(uint32_t(bits), 4);
        ac.Put(run - (1u << bits), bits);
        left -= run;
    }
    const std::string band = ScanHeader(false) + ac.Finish();
    jpeg.reserve(jpeg.size() + band.size() * scans + 2);
    for (uint32_t i = 1; i < scans; ++i) jpeg += band;
    return jpeg + std::string("\xFF\xD9", 2);
}

}  // namespace fuzz
