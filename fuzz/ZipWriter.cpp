/*
 * Builds a zip archive in memory. Add appends each member's local header and data to body_, and
 * appends its central-directory entry, with the member's offset, to directory_. Finish joins the
 * body, the directory and the end record, then empties the writer, so it must come after the last
 * Add. Put16 and Put32 write every number little-endian.
 */
#include "fuzz/ZipWriter.h"

#include <zlib.h>

#include <cstdint>

namespace fuzz {
namespace {

// Low byte first: 0x0403 becomes the bytes 03 04. Put32 writes the low half, then the high half.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Raw deflate (no zlib wrapper), as zip members hold it; the bytes as they
// are when deflate fails.
bool Deflate(std::string_view bytes, std::string& out) {
    z_stream stream{};
    // Window bits of -15 select raw deflate. deflateBound sizes the output so that a single
    // Z_FINISH call can finish the stream.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&stream, uLong(bytes.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // On failure, out may hold partial output, but Add then stores the plain bytes instead.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END;
}

}  // namespace

void ZipWriter::Add(std::string_view name, std::string_view bytes, bool deflate) {
    std::string packed;
    uint16_t method = 0;
    if (deflate && Deflate(bytes, packed)) {
        method = 8;
    } else {
        packed.assign(bytes);
    }
    // The CRC covers the uncompressed bytes, whichever method is stored.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    const uint32_t offset = uint32_t(body_.size());
    // Version 20, UTF-8 names (flag 0x800), time 0, date 1980-01-01.
    auto common = [&](std::string& out) {
        Put16(out, 20);
        Put16(out, 0x800);
        Put16(out, method);
        Put16(out, 0);
        // Day 1 in bits 0–4, month 1 in bits 5–8 and year offset 0 from 1980 give 1<<5 | 1 = 33.
        Put16(out, (1 << 5) | 1);
        Put32(out, crc);
        Put32(out, uint32_t(packed.size()));
        Put32(out, uint32_t(bytes.size()));
        Put16(out, uint32_t(name.size()));
        Put16(out, 0);
    };
    body_ += "PK\x03\x04";
    common(body_);
    body_ += name;
    body_ += packed;

    directory_ += "PK\x01\x02";
    // The central entry starts with a version-made-by field that the local header lacks.
    Put16(directory_, 20);
    common(directory_);
    Put16(directory_, 0);  // comment
    Put16(directory_, 0);  // disk
    Put16(directory_, 0);  // internal attributes
    Put32(directory_, 0);  // external attributes
    Put32(directory_, offset);
    directory_ += name;
    ++count_;
}

std::string ZipWriter::Finish() {
    // body_ is cleared after the move as well, since a moved-from string has no promised value.
    std::string out = std::move(body_);
    const uint32_t directoryOffset = uint32_t(out.size());
    out += directory_;
    out += "PK\x05\x06";
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, count_);
    Put16(out, count_);
    Put32(out, uint32_t(directory_.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    body_.clear();
    directory_.clear();
    count_ = 0;
    return out;
}

}  // namespace fuzz
