#include "PngFile.h"

#include <zlib.h>

#include <vector>

namespace testing_support {
namespace {

void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Raw deflate of one megabyte of zeros, ending on a full flush: it neither
// refers back before itself nor ends the stream, so copies follow each other.
const std::string& ZerosPiece() {
    static const std::string piece = [] {
        const std::vector<Bytef> zeros(1u << 20, 0);
        std::string out(compressBound(uLong(zeros.size())), '\0');
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = uInt(zeros.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FULL_FLUSH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }();
    return piece;
}

}  // namespace

std::string PngChunk(const char* type, const std::string& data) {
    std::string out;
    PutBigEndian(out, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutBigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    return out;
}

std::string PngStart(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace) {
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header += static_cast<char>(depth);
    header += static_cast<char>(colourType);
    header += std::string(2, '\0');
    header += static_cast<char>(interlace);
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header);
}

std::string ZerosStream(uint32_t megabytes) {
    const std::string& piece = ZerosPiece();
    std::string stream = "\x78\xDA";
    stream.reserve(piece.size() * megabytes + 8);
    for (uint32_t i = 0; i < megabytes; ++i) stream += piece;
    stream += std::string("\x03\x00", 2);  // an empty final block
    // Adler-32 of zeros: the first sum stays 1, the second counts the bytes.
    PutBigEndian(stream, ((uint32_t((uint64_t(megabytes) << 20) % 65521)) << 16) | 1);
    return stream;
}

std::string InflatingPng(uint32_t megabytes, bool palette, bool ended) {
    std::string png = PngStart(1, 1, 8, palette ? 3 : 2);
    if (palette) png += PngChunk("PLTE", std::string(3, '\0'));
    png += PngChunk("IDAT", ZerosStream(megabytes));
    if (ended) png += PngChunk("IEND", "");
    return png;
}

}  // namespace testing_support
