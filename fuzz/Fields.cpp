/*
 * Finds the byte offsets of the length, size, count and offset fields in seed files of several
 * formats, so the mutator can rewrite just those. Each public finder makes a Fields collector over
 * the input, walks the format's structure with the endian readers below, and takes the collected
 * list at the end. The collector drops any field that would not lie wholly inside the input. That
 * lets the walkers add offsets read from the data without checking them; they bound only their own
 * reads.
 */
#include "fuzz/Fields.h"

#include <cstdint>

namespace fuzz {
namespace {

// Callers must keep at and at + 1 inside b, since these readers do no bounds checks. Each byte
// goes through unsigned char so that bytes of 0x80 and above are not sign-extended before the
// shift.
uint32_t Le16(std::string_view b, size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
// Two little-endian halves, so bytes 01 02 03 04 give 0x04030201.
uint32_t Le32(std::string_view b, size_t at) {
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}
uint32_t Be16(std::string_view b, size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}
uint32_t Be32(std::string_view b, size_t at) { return (Be16(b, at) << 16) | Be16(b, at + 2); }

class Fields {
public:
    // Only a view is kept, so the bytes must outlive the collector.
    explicit Fields(std::string_view bytes) : bytes_(bytes) {}
    void Add(size_t offset, FieldKind kind, size_t length = 0) {
        // Byte is 1 byte wide, Le16 and Be16 are 2, and every other kind is 4. A TextNumber's span
        // comes from length instead.
        const size_t width = kind == FieldKind::Byte ? 1 : (kind == FieldKind::Le16 || kind == FieldKind::Be16) ? 2 : 4;
        const size_t span = kind == FieldKind::TextNumber ? length : width;
        // The check is written as a subtraction so that a huge offset read from the data cannot
        // overflow. In a 10-byte input an Le32 at 8 needs 4 bytes but only 2 remain, so it is
        // dropped; one at 6 is kept.
        if (offset <= bytes_.size() && span <= bytes_.size() - offset) {
            list_.push_back({offset, kind, length});
        }
    }
    std::vector<Field> Take() { return std::move(list_); }

private:
    std::string_view bytes_;
    std::vector<Field> list_;
};

void PngFields(std::string_view b, Fields& f) {
    // Chunks start after the 8-byte signature. Each holds a 4-byte length, a 4-byte type, the data
    // and a 4-byte CRC, which is 12 bytes besides the data.
    for (size_t at = 8; at + 12 <= b.size();) {
        const uint32_t length = Be32(b, at);
        f.Add(at, FieldKind::Be32);
        if (b.substr(at + 4, 4) == "IHDR") {
            f.Add(at + 8, FieldKind::Be32);   // width
            f.Add(at + 12, FieldKind::Be32);  // height
            for (size_t k = 16; k < 21; ++k) f.Add(at + k, FieldKind::Byte);  // depth, colour type, methods
        }
        // Stops when the chunk's data would run past the end; the loop condition keeps the
        // subtraction from wrapping. A 13-byte IHDR at 8 moves on to 8 + 12 + 13 = 33.
        if (length > b.size() - at - 12) break;
        at += 12 + length;
    }
}

void BmpFields(Fields& f) {
    for (size_t at : {2, 10, 14, 18, 22, 30, 34, 46, 50}) f.Add(at, FieldKind::Le32);
    for (size_t at : {26, 28}) f.Add(at, FieldKind::Le16);
}

void JpegFields(std::string_view b, Fields& f) {
    // Segments follow the 2-byte start marker. Each is 0xFF, a marker byte and a big-endian length
    // that counts itself but not the marker, hence the step of 2 + length.
    for (size_t at = 2; at + 4 <= b.size();) {
        if (static_cast<unsigned char>(b[at]) != 0xFF) break;
        const unsigned marker = static_cast<unsigned char>(b[at + 1]);
        const uint32_t length = Be16(b, at + 2);
        f.Add(at + 2, FieldKind::Be16);
        // Markers 0xC0 to 0xC3 are frames: precision sits at +4, followed by height, width and the
        // component count.
        if (marker >= 0xC0 && marker <= 0xC3) {
            f.Add(at + 5, FieldKind::Be16);  // height
            f.Add(at + 7, FieldKind::Be16);  // width
            f.Add(at + 9, FieldKind::Byte);  // components
        }
        if (marker == 0xC4 || marker == 0xDB) f.Add(at + 4, FieldKind::Byte);  // table class and id
        if (marker == 0xDA) {
            f.Add(at + 4, FieldKind::Byte);  // components of the scan
            break;                           // entropy-coded data follows
        }
        at += 2 + length;
    }
}

void GifFields(std::string_view b, Fields& f) {
    f.Add(6, FieldKind::Le16);
    f.Add(8, FieldKind::Le16);
    f.Add(10, FieldKind::Byte);
    if (b.size() < 13) return;
    const unsigned flags = static_cast<unsigned char>(b[10]);
    // A global colour table follows the 13-byte header when bit 7 of the flags is set. It holds
    // 2^(n+1) colours of 3 bytes each, n being the low three bits, so flags 0x80 give 6 bytes and
    // a start of 19.
    size_t at = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0);
    // Extension blocks before the first image.
    while (at + 2 < b.size() && b[at] == '!') {
        // Skips the '!' and the label. Each sub-block's length byte becomes a field, and a zero
        // length byte ends the extension.
        at += 2;
        while (at < b.size() && b[at] != 0) {
            f.Add(at, FieldKind::Byte);
            at += 1 + static_cast<unsigned char>(b[at]);
        }
        ++at;
    }
    if (at < b.size() && b[at] == ',') {
        // The image descriptor holds left, top, width and height as Le16 values at 1, 3, 5 and 7,
        // then its flags at 9.
        for (size_t k = 1; k < 9; k += 2) f.Add(at + k, FieldKind::Le16);
        f.Add(at + 9, FieldKind::Byte);
        // The flags are read only when present; a missing byte counts as no local table.
        const unsigned local = static_cast<unsigned char>(at + 9 < b.size() ? b[at + 9] : 0);
        const size_t code = at + 10 + ((local & 0x80) ? 3u << ((local & 7) + 1) : 0);
        f.Add(code, FieldKind::Byte);      // LZW minimum code size
        f.Add(code + 1, FieldKind::Byte);  // first data sub-block length
    }
}

void IcoFields(std::string_view b, Fields& f) {
    f.Add(4, FieldKind::Le16);
    // Directory entries are 16 bytes each from offset 6. At most 16 are visited, whatever the
    // count says.
    const uint32_t count = b.size() >= 6 ? Le16(b, 4) : 0;
    for (uint32_t i = 0; i < count && i < 16; ++i) {
        const size_t entry = 6 + 16 * size_t(i);
        f.Add(entry, FieldKind::Byte);
        f.Add(entry + 1, FieldKind::Byte);
        f.Add(entry + 6, FieldKind::Le16);
        f.Add(entry + 8, FieldKind::Le32);
        f.Add(entry + 12, FieldKind::Le32);
        if (entry + 16 <= b.size()) {
            // The entry's image offset is followed, and fields are added at fixed distances inside
            // that image. Add drops them when the offset points outside the input.
            const uint32_t at = Le32(b, entry + 12);
            for (size_t k : {0, 4, 8, 14, 20}) f.Add(at + k, k == 14 ? FieldKind::Le16 : FieldKind::Le32);
        }
    }
}

void TiffFields(std::string_view b, Fields& f) {
    f.Add(4, FieldKind::Le32);
    if (b.size() < 8) return;
    const uint32_t directory = Le32(b, 4);
    // Keeps the 2-byte entry count inside the input; the size is at least 8 here, so the
    // subtraction cannot wrap.
    if (directory > b.size() - 2) return;
    f.Add(directory, FieldKind::Le16);
    const uint32_t count = Le16(b, directory);
    // Entries are 12 bytes each, after the count, with at most 64 visited; the tag at +0 is left
    // out.
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        const size_t entry = directory + 2 + 12 * size_t(i);
        f.Add(entry + 2, FieldKind::Le16);  // type
        f.Add(entry + 4, FieldKind::Le32);  // count
        f.Add(entry + 8, FieldKind::Le32);  // value or offset
    }
}

}  // namespace

std::vector<Field> ZipFields(std::string_view b) {
    Fields f(b);
    // Signatures are looked for at every byte offset rather than by following records, so headers
    // are found even when their sizes and offsets are damaged. The condition at + 4 <= size keeps
    // both signature bytes inside.
    for (size_t at = 0; at + 4 <= b.size(); ++at) {
        if (b[at] != 'P' || b[at + 1] != 'K') continue;
        const std::string_view signature = b.substr(at + 2, 2);
        if (signature == "\x03\x04") {  // local header
            for (size_t k : {6, 8}) f.Add(at + k, FieldKind::Le16);  // flags, method
            for (size_t k : {18, 22}) f.Add(at + k, FieldKind::Le32);  // sizes
            for (size_t k : {26, 28}) f.Add(at + k, FieldKind::Le16);  // name and extra lengths
        } else if (signature == "\x01\x02") {  // central directory entry
            for (size_t k : {8, 10}) f.Add(at + k, FieldKind::Le16);
            for (size_t k : {20, 24, 42}) f.Add(at + k, FieldKind::Le32);  // sizes, local offset
            for (size_t k : {28, 30, 32, 34}) f.Add(at + k, FieldKind::Le16);  // lengths, disk
        } else if (signature == "\x05\x06") {  // end record
            for (size_t k : {4, 6, 8, 10, 20}) f.Add(at + k, FieldKind::Le16);
            for (size_t k : {12, 16}) f.Add(at + k, FieldKind::Le32);  // directory size, offset
        }
    }
    return f.Take();
}

std::vector<Field> PictureFields(std::string_view b) {
    Fields f(b);
    // The format is chosen by its leading magic bytes; an input matching none yields no fields.
    if (b.starts_with("\x89PNG")) PngFields(b, f);
    else if (b.starts_with("BM")) BmpFields(f);
    else if (b.starts_with("\xFF\xD8")) JpegFields(b, f);
    else if (b.starts_with("GIF8")) GifFields(b, f);
    else if (b.starts_with(std::string_view("\0\0\1\0", 4))) IcoFields(b, f);
    else if (b.starts_with("II*")) TiffFields(b, f);
    return f.Take();
}

std::vector<Field> CompoundFileFields(std::string_view b) {
    Fields f(b);
    // An input shorter than the 512-byte header yields no fields.
    if (b.size() < 512) return f.Take();
    for (size_t at : {0x1A, 0x1C, 0x1E, 0x20}) f.Add(at, FieldKind::Le16);  // versions, byte order, shifts
    for (size_t at = 0x28; at < 0x4C; at += 4) f.Add(at, FieldKind::Le32);  // counts and chain starts
    for (size_t at = 0x4C; at < 0x4C + 8 * 4; at += 4) f.Add(at, FieldKind::Le32);  // first DIFAT entries
    const uint32_t shift = Le16(b, 0x1E);
    // The sector shift at 0x1E must give sectors of 128 to 4096 bytes.
    if (shift < 7 || shift > 12) return f.Take();
    const size_t sector = size_t(1) << shift;
    const uint32_t firstDirectory = Le32(b, 0x30);
    // Sector n starts at (n + 1) * sector, because the header fills the first sector's slot. The
    // 64-bit product keeps a huge sector number from wrapping. A shift of 9 and a first directory
    // sector of 1 give 1024.
    const uint64_t start = (uint64_t(firstDirectory) + 1) * sector;
    if (start >= b.size()) return f.Take();
    const size_t directory = static_cast<size_t>(start);
    // Only the first directory sector is walked, in 128-byte entries: four of them for 512-byte
    // sectors.
    for (size_t entry = directory; entry + 128 <= b.size() && entry < directory + sector; entry += 128) {
        f.Add(entry + 0x40, FieldKind::Le16);  // name length
        f.Add(entry + 0x42, FieldKind::Byte);  // object type
        for (size_t k : {0x44, 0x48, 0x4C, 0x74, 0x78}) f.Add(entry + k, FieldKind::Le32);
    }
    return f.Take();
}

std::vector<Field> TextNumberFields(std::string_view b) {
    Fields f(b);
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    auto alnum = [&](char c) { return hex(c) || (c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z'); };
    for (size_t at = 0; at < b.size();) {
        // A run starts only at a hex digit that no letter or digit precedes. Inside a word each
        // character is skipped in turn, so the word's tail never starts a run.
        if (!hex(b[at]) || (at > 0 && alnum(b[at - 1]))) {
            ++at;
            continue;
        }
        size_t end = at;
        bool decimal = false;
        for (; end < b.size() && hex(b[end]); ++end) decimal = decimal || (b[end] >= '0' && b[end] <= '9');
        // A whole word with a decimal digit: "1f", "8080", "2.5"; not "face" or "a1b2c" inside "xa1b2c".
        if (decimal && (end == b.size() || !alnum(b[end]))) f.Add(at, FieldKind::TextNumber, end - at);
        at = end;
    }
    std::vector<Field> all = f.Take();
    // Long texts (base64 images) hold thousands of runs: keep an even sample.
    if (all.size() > 256) {
        std::vector<Field> sample;
        // The index i * size / 256 spreads the picks evenly: 1024 runs keep every fourth one,
        // starting with the first.
        for (size_t i = 0; i < 256; ++i) sample.push_back(all[i * all.size() / 256]);
        all = std::move(sample);
    }
    return all;
}

}  // namespace fuzz
