/*
 * Builds PNG files byte by byte. PngChunk frames data with its length, type and CRC, and PngStart
 * adds the signature and IHDR. ZerosStream chains raw deflate pieces of zeros behind a zlib header
 * and closes them with an empty final block and the Adler-32. The With… helpers find chunk
 * boundaries by walking the length fields from offset 8, then splice bytes around the last IDAT
 * chunk.
 */
#include "fuzz/PngWriter.h"

#include <zlib.h>

#include <vector>

namespace fuzz {
namespace {

void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Raw deflate of `count` zeros ending on a full flush: it neither refers
// back before itself nor ends the stream.
std::string ZerosPiece(size_t count) {
    const std::string zeros(count, '\0');
    std::string out(compressBound(uLong(count)) + 16, '\0');
    z_stream stream{};
    // Window bits of -15 give raw deflate with no zlib header or trailer. Z_FULL_FLUSH byte-aligns
    // the output and resets the window without writing a final block, so the next piece can follow
    // directly without referring back into this one. On failure the piece is empty.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = uInt(count);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FULL_FLUSH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

uint32_t BigEndian(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// Where each whole chunk after the signature starts.
std::vector<size_t> ChunkStarts(std::string_view png) {
    std::vector<size_t> starts;
    // Each chunk has 12 bytes around its data: length, type and CRC. The walk stops at the first
    // chunk whose length runs past the end, so a truncated tail gives no start.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint64_t length = BigEndian(png, at);
        if (length > png.size() - at - 12) break;
        starts.push_back(at);
        at += size_t(length) + 12;
    }
    return starts;
}

// The type follows the 4-byte length.
bool IsIdat(std::string_view png, size_t chunk) { return png.substr(chunk + 4, 4) == "IDAT"; }

size_t ChunkEnd(std::string_view png, size_t chunk) { return chunk + BigEndian(png, chunk) + 12; }

// The start of the last IDAT chunk; npos when there is none.
size_t LastIdat(std::string_view png) {
    size_t last = std::string_view::npos;
    for (const size_t chunk : ChunkStarts(png)) {
        if (IsIdat(png, chunk)) last = chunk;
    }
    return last;
}

}  // namespace

std::string WithBytesAfterStream(std::string_view png, std::string_view bytes) {
    const size_t last = LastIdat(png);
    if (last == std::string_view::npos) return std::string(png);
    // Rebuilds the last IDAT with the extra bytes after its old data and a fresh CRC, so the chunk
    // stays valid while the bytes follow the stream's end.
    std::string data(png.substr(last + 8, BigEndian(png, last)));
    data += bytes;
    return std::string(png.substr(0, last)) + PngChunk("IDAT", data) + std::string(png.substr(ChunkEnd(png, last)));
}

std::string WithIdatAfterStream(std::string_view png, std::string_view data) {
    const size_t last = LastIdat(png);
    if (last == std::string_view::npos) return std::string(png);
    const size_t end = ChunkEnd(png, last);
    return std::string(png.substr(0, end)) + PngChunk("IDAT", std::string(data)) + std::string(png.substr(end));
}

std::string WithDamagedChunk(std::string_view png, std::string_view type, std::string_view data, bool afterData) {
    const size_t last = LastIdat(png);
    if (last == std::string_view::npos) return std::string(png);
    // ChunkEnd(png, 8) is the end of the first chunk, which is IHDR in a well-formed PNG.
    const size_t at = afterData ? ChunkEnd(png, last) : ChunkEnd(png, 8);
    std::string chunk = PngChunk(type, std::string(data));
    // Flipping the low bit of the CRC's last byte makes the checksum fail.
    chunk.back() = static_cast<char>(chunk.back() ^ 1);
    return std::string(png.substr(0, at)) + chunk + std::string(png.substr(at));
}

std::string PngChunk(std::string_view type, const std::string& data) {
    std::string out;
    PutBigEndian(out, uint32_t(data.size()));
    std::string body(type);
    body += data;
    out += body;
    // The CRC covers the type and the data but not the length.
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
    // The 13 IHDR bytes are width, height, depth, colour type, compression 0, filter 0 and
    // interlace.
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header);
}

std::string ZerosStream(uint64_t count) {
    static const std::string megabyte = ZerosPiece(1u << 20);
    std::string stream = "\x78\xDA";
    // A count of 2,621,440 gives two megabyte pieces and one piece of 524,288 zeros.
    stream.reserve(size_t(megabyte.size() * (count >> 20) + 64));
    for (uint64_t i = 0; i < (count >> 20); ++i) stream += megabyte;
    if (count % (1u << 20) != 0) stream += ZerosPiece(size_t(count % (1u << 20)));
    stream += std::string("\x03\x00", 2);  // an empty final block
    // Adler-32 of zeros: the first sum stays 1, the second counts the bytes.
    PutBigEndian(stream, (uint32_t(count % 65521) << 16) | 1);
    return stream;
}

std::string OneColourPng(uint32_t width, uint32_t height, uint32_t rgb) {
    const std::string palette{static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb)};
    // Each row: its filter byte and the pixels' bits, all zero (palette entry 0).
    const uint64_t rows = uint64_t(height) * (1 + (uint64_t(width) + 7) / 8);
    return PngStart(width, height, 1, 3) + PngChunk("PLTE", palette) + PngChunk("IDAT", ZerosStream(rows)) +
           PngChunk("IEND", "");
}

}  // namespace fuzz
