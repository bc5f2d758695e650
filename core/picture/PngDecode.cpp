#include "core/picture/PngDecode.h"

#include "core/base/Log.h"
#include "core/picture/PictureHeaderCheck.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr uint8_t kColourRgb = 2;
constexpr uint8_t kColourRgba = 6;

uint32_t BigEndian(const uint8_t* p) noexcept {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Ancillary chunks that leave the pixels' colours alone; any other one
// sends the picture to GDI+.
bool IsHarmless(std::string_view type) noexcept {
    return type == "tEXt" || type == "zTXt" || type == "iTXt" || type == "tIME" || type == "pHYs" || type == "bKGD";
}

bool IsAncillary(std::string_view type) noexcept { return (type[0] & 0x20) != 0; }

uint8_t Paeth(uint8_t left, uint8_t above, uint8_t aboveLeft) noexcept {
    const int estimate = int(left) + int(above) - int(aboveLeft);
    const int toLeft = std::abs(estimate - int(left));
    const int toAbove = std::abs(estimate - int(above));
    const int toAboveLeft = std::abs(estimate - int(aboveLeft));
    if (toLeft <= toAbove && toLeft <= toAboveLeft) return left;
    return toAbove <= toAboveLeft ? above : aboveLeft;
}

// Undoes the row filters in place. `data` holds `height` rows, each a
// filter byte and `stride` bytes of samples; `bpp` is bytes per pixel.
bool Unfilter(uint8_t* data, int height, size_t stride, size_t bpp) noexcept {
    const uint8_t* previous = nullptr;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = data + size_t(y) * (stride + 1);
        const uint8_t filter = row[0];
        uint8_t* s = row + 1;
        for (size_t i = 0; i < stride; ++i) {
            const uint8_t left = i >= bpp ? s[i - bpp] : 0;
            const uint8_t above = previous ? previous[i] : 0;
            const uint8_t aboveLeft = previous && i >= bpp ? previous[i - bpp] : 0;
            switch (filter) {
            case 0: break;
            case 1: s[i] = uint8_t(s[i] + left); break;
            case 2: s[i] = uint8_t(s[i] + above); break;
            case 3: s[i] = uint8_t(s[i] + (int(left) + int(above)) / 2); break;
            case 4: s[i] = uint8_t(s[i] + Paeth(left, above, aboveLeft)); break;
            default: return false;
            }
        }
        previous = s;
    }
    return true;
}

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 0;
    uint8_t colour = 0;
    uint8_t interlace = 0;
};

// Samples per pixel of each colour type; 0 for a type PNG does not have.
size_t Channels(uint8_t colour) noexcept {
    switch (colour) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette
    case 4: return 2;  // grey and alpha
    case 6: return 4;  // RGBA
    default: return 0;
    }
}

bool DepthFits(uint8_t colour, uint8_t depth) noexcept {
    const bool small = depth == 1 || depth == 2 || depth == 4;
    if (colour == 0) return small || depth == 8 || depth == 16;
    if (colour == 3) return small || depth == 8;
    return depth == 8 || depth == 16;
}

// A header any decoder could take: a size it can hold and a combination of
// depth, colour type and methods that PNG defines.
bool ReadHeader(const uint8_t* data, uint32_t length, Header& header) noexcept {
    if (length != 13) return false;
    header = {BigEndian(data), BigEndian(data + 4), data[8], data[9], data[12]};
    const uint8_t compression = data[10], filter = data[11];
    if (header.width == 0 || header.height == 0 || header.width > kMaxChunkLength ||
        header.height > kMaxChunkLength || uint64_t(header.width) * header.height > kMaxPicturePixels) {
        return false;
    }
    return Channels(header.colour) != 0 && DepthFits(header.colour, header.depth) && compression == 0 &&
           filter == 0 && header.interlace <= 1;
}

bool IsPlain(const Header& header) noexcept {
    return header.depth == 8 && (header.colour == kColourRgb || header.colour == kColourRgba) &&
           header.interlace == 0 && header.width <= uint32_t(kMaxPlainPngSide) &&
           header.height <= uint32_t(kMaxPlainPngSide);
}

// The bytes of the filtered rows the header declares, a filter byte before
// each row, over all seven passes of an interlaced picture.
uint64_t RawBytes(const Header& header) noexcept {
    const uint64_t bits = Channels(header.colour) * header.depth;
    const auto rows = [bits](uint64_t width, uint64_t height) {
        return width == 0 || height == 0 ? 0 : height * ((width * bits + 7) / 8 + 1);
    };
    if (header.interlace == 0) return rows(header.width, header.height);
    // Each pass: first column, first row, column step, row step.
    constexpr uint32_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& pass : kPasses) {
        const uint64_t width = header.width > pass[0] ? (header.width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const uint64_t height = header.height > pass[1] ? (header.height - pass[1] + pass[3] - 1) / pass[3] : 0;
        total += rows(width, height);
    }
    return total;
}

// Inflates the image data, never past the rows the header declares: into
// the decoder's row buffer for a plain picture, else into a small window
// that is only counted.
class Inflater {
public:
    Inflater() noexcept { ok_ = inflateInit(&stream_) == Z_OK; }
    ~Inflater() {
        if (ok_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    [[nodiscard]] bool ok() const noexcept { return ok_; }

    // `rows` holds `size` bytes, or is null to count them.
    void Start(uint8_t* rows, uint64_t size) {
        if (rows) {
            stream_.next_out = rows;
            stream_.avail_out = uInt(size);
            left_ = 0;
        } else {
            window_.resize(kWindowBytes);
            stream_.next_out = window_.data();
            stream_.avail_out = 0;
            left_ = size;
        }
    }

    // One IDAT chunk's bytes; false when the stream is damaged or holds
    // more than the declared rows. Bytes after the stream's end are not
    // image data, as PNG readers take it: they are left alone.
    bool Feed(const uint8_t* data, uint32_t length) noexcept {
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = length;
        while (stream_.avail_in > 0 && !done_) {
            if (stream_.avail_out == 0 && left_ > 0) {
                const uint64_t piece = left_ < window_.size() ? left_ : window_.size();
                stream_.next_out = window_.data();
                stream_.avail_out = uInt(piece);
                left_ -= piece;
            }
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                done_ = true;
            } else if (status != Z_OK) {
                return false;
            }
        }
        return true;
    }

    [[nodiscard]] bool Ended() const noexcept { return done_; }
    // The stream ended with exactly the declared rows.
    [[nodiscard]] bool Complete() const noexcept { return done_ && stream_.avail_out == 0 && left_ == 0; }

private:
    static constexpr size_t kWindowBytes = 64 * 1024;
    z_stream stream_{};
    bool ok_ = false;
    bool done_ = false;
    uint64_t left_ = 0;  // counted bytes not yet given to the window
    std::vector<uint8_t> window_;
};

PngVerdict Decode(const uint8_t* bytes, size_t count, PngPixels& out) {
    if (count < sizeof(kSignature) || std::memcmp(bytes, kSignature, sizeof(kSignature)) != 0) {
        return PngVerdict::Other;
    }
    size_t at = sizeof(kSignature);
    Header header;
    std::vector<uint8_t> raw;
    Inflater inflater;
    if (!inflater.ok()) return PngVerdict::Other;
    bool sawHeader = false, plain = false, inData = false, dataEnded = false;
    for (;;) {
        if (count - at < 12) return PngVerdict::Damaged;  // cut before IEND
        const uint32_t length = BigEndian(bytes + at);
        if (length > kMaxChunkLength || length > count - at - 12) return PngVerdict::Damaged;
        const std::string_view type(reinterpret_cast<const char*>(bytes + at + 4), 4);
        const uint8_t* data = bytes + at + 8;
        const bool checked = crc32(0, bytes + at + 4, uInt(length) + 4) == BigEndian(data + length);
        at += size_t(length) + 12;
        // PNG readers skip an ancillary chunk (first letter lower case) that
        // fails its checksum; one that would change the colours still sends
        // the picture to GDI+ below, which decides what to make of it.
        if (!checked && !IsAncillary(type)) return PngVerdict::Damaged;

        if (!sawHeader) {
            if (type != "IHDR" || !ReadHeader(data, length, header)) return PngVerdict::Damaged;
            sawHeader = true;
            plain = IsPlain(header);
            if (plain) raw.resize(size_t(RawBytes(header)));
            inflater.Start(plain ? raw.data() : nullptr, RawBytes(header));
            continue;
        }
        if (type == "IDAT") {
            if (inflater.Ended()) continue;  // after the stream's end: not image data
            if (dataEnded || !inflater.Feed(data, length)) return PngVerdict::Damaged;
            inData = true;
            continue;
        }
        if (inData) dataEnded = true;
        if (type == "IEND") break;
        if (!IsHarmless(type)) plain = false;
    }
    if (!inflater.Complete()) return PngVerdict::Damaged;
    if (!plain) return PngVerdict::Other;

    const int width = int(header.width), height = int(header.height);
    const size_t channels = Channels(header.colour);
    const size_t stride = size_t(width) * channels;
    if (!Unfilter(raw.data(), height, stride, channels)) return PngVerdict::Damaged;
    out.pixels.resize(size_t(width) * size_t(height));
    uint32_t* pixel = out.pixels.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = raw.data() + size_t(y) * (stride + 1) + 1;
        for (int x = 0; x < width; ++x, s += channels) {
            const uint32_t alpha = channels == 4 ? s[3] : 0xFF;
            *pixel++ = (alpha << 24) | (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | uint32_t(s[2]);
        }
    }
    out.width = width;
    out.height = height;
    return PngVerdict::Decoded;
}

}  // namespace

PngVerdict DecodePlainPng(const void* bytes, size_t count, PngPixels& out) noexcept {
    out = {};
    PngVerdict verdict = PngVerdict::Other;
    try {
        if (bytes) verdict = Decode(static_cast<const uint8_t*>(bytes), count, out);
    } catch (...) {
        // Out of memory: left to GDI+, as any picture it cannot take.
        LogCurrentException(L"DecodePlainPng");
        verdict = PngVerdict::Other;
    }
    if (verdict != PngVerdict::Decoded) out = {};
    return verdict;
}
