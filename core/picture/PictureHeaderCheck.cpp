#include "core/picture/PictureHeaderCheck.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Bounds-checked reads of little- or big-endian numbers.
class Bytes {
public:
    Bytes(const void* data, size_t size) : data_(static_cast<const unsigned char*>(data)), size_(size) {}

    [[nodiscard]] bool Has(uint64_t at, uint64_t count) const { return at <= size_ && count <= size_ - at; }
    [[nodiscard]] bool StartsWith(const char* prefix, size_t length) const {
        return Has(0, length) && std::memcmp(data_, prefix, length) == 0;
    }
    // The caller checked Has(at, 1), Has(at, 2) or Has(at, 4).
    [[nodiscard]] uint8_t At(size_t at) const { return data_[at]; }
    // Where the next byte of `value` at or after `from` lies; size() when none does.
    [[nodiscard]] size_t Find(uint8_t value, size_t from) const {
        if (from >= size_) return size_;
        const void* found = std::memchr(data_ + from, value, size_ - from);
        return found ? size_t(static_cast<const unsigned char*>(found) - data_) : size_;
    }
    [[nodiscard]] uint32_t U16(size_t at) const {
        return bigEndian_ ? (uint32_t(data_[at]) << 8) | data_[at + 1] : data_[at] | (uint32_t(data_[at + 1]) << 8);
    }
    [[nodiscard]] uint32_t U32(size_t at) const {
        return bigEndian_ ? (U16(at) << 16) | U16(at + 2) : U16(at) | (U16(at + 2) << 16);
    }
    void SetBigEndian(bool big) { bigEndian_ = big; }
    [[nodiscard]] size_t size() const { return size_; }

private:
    const unsigned char* data_;
    size_t size_;
    bool bigEndian_ = false;
};

// A size a decoder could hold; `largest` keeps the most pixels seen.
bool PlausibleSize(uint64_t width, uint64_t height, uint64_t& largest) {
    if (width == 0 || height == 0 || width > kMaxPicturePixels || height > kMaxPicturePixels / width) return false;
    largest = std::max(largest, width * height);
    return true;
}

// A BITMAPCOREHEADER (12 bytes, 16-bit sizes) or a larger header with
// 32-bit signed sizes (a negative height means rows from the top).
bool SoundBitmapHeader(const Bytes& b, uint64_t at, uint64_t& largest) {
    if (!b.Has(at, 4)) return false;
    const uint32_t headerSize = b.U32(size_t(at));
    if (headerSize == 12) return b.Has(at, 12) && PlausibleSize(b.U16(size_t(at) + 4), b.U16(size_t(at) + 6), largest);
    if (headerSize < 16 || !b.Has(at, 16)) return false;
    const auto width = static_cast<int32_t>(b.U32(size_t(at) + 4));
    const auto height = static_cast<int32_t>(b.U32(size_t(at) + 8));
    if (width <= 0 || height == INT32_MIN) return false;
    return PlausibleSize(uint64_t(width), height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height), largest);
}

// The width and height of a PNG's header chunk (big-endian).
bool SoundPngHeader(const Bytes& b, uint64_t at, uint64_t& largest) {
    Bytes big = b;
    big.SetBigEndian(true);
    return big.Has(at, 24) && PlausibleSize(big.U32(size_t(at) + 16), big.U32(size_t(at) + 20), largest);
}

// Every image of the directory lies in the bytes and declares a sound size.
bool SoundIcon(const Bytes& b, uint64_t& largest) {
    const uint32_t count = b.U16(4);
    if (count == 0 || !b.Has(6, uint64_t(count) * 16)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 6 + size_t(i) * 16;
        const uint32_t length = b.U32(entry + 8);
        const uint32_t offset = b.U32(entry + 12);
        if (!b.Has(offset, length)) return false;
        const bool png = b.Has(offset, 8) && b.U32(offset) == 0x474E5089;  // "\x89PNG" read little-endian
        if (png ? !SoundPngHeader(b, offset, largest) : !SoundBitmapHeader(b, offset, largest)) return false;
    }
    return true;
}

// Bytes per value of each TIFF field type (1 to 13); 0 for types that
// decoders skip.
constexpr std::array<uint32_t, 14> kTiffTypeBytes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

// The offset of the directory after the one at `directory`; false when the
// directory does not lie in the bytes.
bool NextDirectory(const Bytes& b, uint64_t directory, uint64_t& next) {
    if (!b.Has(directory, 2)) return false;
    const uint32_t entries = b.U16(size_t(directory));
    if (!b.Has(directory + 2, uint64_t(entries) * 12 + 4)) return false;
    next = b.U32(size_t(directory) + 2 + size_t(entries) * 12);
    return true;
}

// The directory's values lie in the bytes and its image size is sound.
bool SoundDirectory(const Bytes& b, uint64_t directory, uint64_t& largest) {
    const uint32_t entries = b.U16(size_t(directory));
    uint64_t width = 1;
    uint64_t height = 1;
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t entry = size_t(directory) + 2 + size_t(i) * 12;
        const uint32_t tag = b.U16(entry);
        const uint32_t type = b.U16(entry + 2);
        const uint32_t count = b.U32(entry + 4);
        const uint64_t bytes = type < kTiffTypeBytes.size() ? uint64_t(kTiffTypeBytes[type]) * count : 0;
        if (bytes > 4 && !b.Has(b.U32(entry + 8), bytes)) return false;
        if ((tag == 256 || tag == 257) && count == 1 && (type == 3 || type == 4)) {
            (tag == 256 ? width : height) = type == 3 ? b.U16(entry + 8) : b.U32(entry + 8);
        }
    }
    return PlausibleSize(width, height, largest);
}

// Every directory of the chain is sound and the chain ends: a second walker
// at twice the pace meets the first only inside a loop.
bool SoundTiff(Bytes& b, uint64_t& largest) {
    b.SetBigEndian(b.StartsWith("MM", 2));
    if (b.U16(2) != 42) return false;
    uint64_t slow = b.U32(4);
    uint64_t fast = slow;
    while (slow != 0) {
        uint64_t next = 0;
        if (!NextDirectory(b, slow, next) || !SoundDirectory(b, slow, largest)) return false;
        slow = next;
        for (int step = 0; step < 2 && fast != 0; ++step) {
            if (!NextDirectory(b, fast, fast)) return false;
        }
        if (slow != 0 && slow == fast) return false;
    }
    return true;
}

// The size in the first frame header (SOF0 to SOF15, not DHT, JPG or DAC)
// before the first scan: segments are walked by their lengths.
bool JpegFrame(Bytes& b, uint64_t& largest) {
    b.SetBigEndian(true);
    uint64_t at = 2;
    while (b.Has(at, 2)) {
        if (b.At(size_t(at)) != 0xFF) return false;
        const uint32_t marker = b.At(size_t(at) + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9 || !b.Has(at + 2, 2)) return false;
        const uint32_t length = b.U16(size_t(at) + 2);
        if (length < 2) return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return length >= 8 && b.Has(at + 2, 7) &&
                   PlausibleSize(b.U16(size_t(at) + 7), b.U16(size_t(at) + 5), largest);
        }
        at += 2 + uint64_t(length);
    }
    return false;
}

// The scans of a JPEG, found as a decoder finds them: segments are skipped
// by their lengths, and after a scan's header (and any bytes between
// segments) the next marker is the next 0xFF that is neither a stuffed
// zero, a restart marker nor a fill byte. Stops at the end of the picture,
// where the bytes end, or once the count passes kMaxJpegScans.
uint64_t JpegScans(Bytes& b) {
    b.SetBigEndian(true);
    uint64_t scans = 0;
    size_t at = 2;
    while (scans <= kMaxJpegScans) {
        const size_t marker = b.Find(0xFF, at);
        if (!b.Has(marker, 2)) break;
        const uint32_t code = b.At(marker + 1);
        if (code == 0xFF) {  // fill byte: the marker starts at the next one
            at = marker + 1;
            continue;
        }
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {  // no segment
            at = marker + 2;
            continue;
        }
        if (code == 0xD8 || code == 0xD9 || !b.Has(marker + 2, 2)) break;
        if (code == 0xDA) ++scans;
        at = marker + 2 + b.U16(marker + 2);
    }
    return scans;
}

struct GifFrames {
    uint64_t count = 0;
    uint64_t pixels = 0;  // the frames' declared areas together
};

// The bytes of a colour table its flags announce.
uint64_t GifTableBytes(uint32_t flags) { return (flags & 0x80) != 0 ? 3 * (uint64_t(2) << (flags & 7)) : 0; }

// Skips sub-blocks (a length byte and that many bytes) up to the empty one
// that ends them; false when the bytes end first.
bool SkipGifSubBlocks(const Bytes& b, uint64_t& at) {
    while (b.Has(at, 1)) {
        const uint32_t length = b.At(size_t(at));
        at += 1 + uint64_t(length);
        if (length == 0) return true;
    }
    return false;
}

// The frames of a GIF (screen descriptor and colour table read), counted
// over its blocks without decoding: image descriptors with their colour
// tables and image data, and extensions. Stops at the trailer, at a block a
// decoder does not know, where the bytes end, or once the count passes
// kMaxGifFrames.
GifFrames CountGifFrames(const Bytes& b) {
    GifFrames frames;
    if (!b.Has(0, 13)) return frames;
    uint64_t at = 13 + GifTableBytes(b.At(10));
    while (b.Has(at, 1) && frames.count <= kMaxGifFrames) {
        const uint32_t block = b.At(size_t(at));
        if (block == 0x2C) {  // image descriptor
            if (!b.Has(at, 10)) break;
            ++frames.count;
            frames.pixels += uint64_t(b.U16(size_t(at) + 5)) * b.U16(size_t(at) + 7);
            at += 10 + GifTableBytes(b.At(size_t(at) + 9)) + 1;  // and the least code size
        } else if (block == 0x21) {  // extension: its label, then sub-blocks
            at += 2;
        } else {
            break;
        }
        if (!SkipGifSubBlocks(b, at)) break;
    }
    return frames;
}

// The formats IsSoundPictureHeader judges; true for any other. `largest`
// keeps a GIF's frames' pixels too.
bool SoundSizes(Bytes& b, uint64_t& largest) {
    if (b.StartsWith("BM", 2)) return SoundBitmapHeader(b, 14, largest);
    if (b.StartsWith("\0\0\1\0", 4)) return b.Has(0, 6) && SoundIcon(b, largest);
    if (b.StartsWith("II*\0", 4) || b.StartsWith("MM\0*", 4)) return b.Has(0, 8) && SoundTiff(b, largest);
    if (b.StartsWith("GIF87a", 6) || b.StartsWith("GIF89a", 6)) {
        const GifFrames frames = CountGifFrames(b);
        largest = std::max(largest, frames.pixels);
        return frames.count <= kMaxGifFrames && frames.pixels <= kMaxPicturePixels;
    }
    if (b.StartsWith("\xFF\xD8", 2)) return JpegScans(b) <= kMaxJpegScans;
    return true;
}

}  // namespace

bool IsSoundPictureHeader(const void* bytes, size_t size) noexcept {
    if (!bytes) return size == 0;
    Bytes b(bytes, size);
    uint64_t largest = 0;
    return SoundSizes(b, largest);
}

uint64_t DeclaredPixels(const void* bytes, size_t size) noexcept {
    if (!bytes) return 0;
    Bytes b(bytes, size);
    uint64_t largest = 0;
    if (!SoundSizes(b, largest)) return 0;
    bool sound = true;
    if (b.StartsWith("\x89PNG\r\n\x1A\n", 8)) {
        sound = SoundPngHeader(b, 0, largest);
    } else if (b.StartsWith("\xFF\xD8", 2)) {
        sound = JpegFrame(b, largest);
    } else if (b.StartsWith("GIF87a", 6) || b.StartsWith("GIF89a", 6)) {
        sound = b.Has(0, 10) && PlausibleSize(b.U16(6), b.U16(8), largest);
    }
    return sound ? largest : 0;
}
