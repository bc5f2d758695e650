#include "core/picture/PngDecode.h"

#include "core/base/Log.h"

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
    int width = 0;
    int height = 0;
    size_t channels = 0;
};

bool ReadHeader(const uint8_t* data, uint32_t length, Header& header) noexcept {
    if (length != 13) return false;
    const uint32_t width = BigEndian(data), height = BigEndian(data + 4);
    const uint8_t depth = data[8], colour = data[9], compression = data[10], filter = data[11], interlace = data[12];
    if (width == 0 || height == 0 || width > uint32_t(kMaxPlainPngSide) || height > uint32_t(kMaxPlainPngSide)) {
        return false;
    }
    if (depth != 8 || (colour != kColourRgb && colour != kColourRgba) || compression != 0 || filter != 0 ||
        interlace != 0) {
        return false;
    }
    header = {int(width), int(height), colour == kColourRgba ? size_t(4) : size_t(3)};
    return true;
}

// Inflates one IDAT chunk's bytes into the raw rows; `done` once the
// stream has ended.
bool Inflate(z_stream& stream, const uint8_t* data, uint32_t length, bool& done) noexcept {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = length;
    while (stream.avail_in > 0) {
        if (done) return false;  // bytes after the stream's end
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            done = true;
        } else if (status != Z_OK) {
            return false;  // damaged, or more rows than the header declares
        }
    }
    return true;
}

class Inflater {
public:
    Inflater() noexcept { ok_ = inflateInit(&stream) == Z_OK; }
    ~Inflater() {
        if (ok_) inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    [[nodiscard]] bool ok() const noexcept { return ok_; }

    z_stream stream{};

private:
    bool ok_ = false;
};

bool Decode(const uint8_t* bytes, size_t count, PngPixels& out) {
    if (count < sizeof(kSignature) || std::memcmp(bytes, kSignature, sizeof(kSignature)) != 0) return false;
    size_t at = sizeof(kSignature);
    Header header;
    std::vector<uint8_t> raw;
    Inflater inflater;
    if (!inflater.ok()) return false;
    bool sawHeader = false, inData = false, dataEnded = false, streamDone = false;
    for (;;) {
        if (count - at < 12) return false;  // cut before IEND
        const uint32_t length = BigEndian(bytes + at);
        if (length > kMaxChunkLength || length > count - at - 12) return false;
        const std::string_view type(reinterpret_cast<const char*>(bytes + at + 4), 4);
        const uint8_t* data = bytes + at + 8;
        const uLong crc = crc32(0, bytes + at + 4, uInt(length) + 4);
        if (crc != BigEndian(data + length)) return false;
        at += size_t(length) + 12;

        if (!sawHeader) {
            if (type != "IHDR" || !ReadHeader(data, length, header)) return false;
            sawHeader = true;
            raw.resize(size_t(header.height) * (size_t(header.width) * header.channels + 1));
            inflater.stream.next_out = raw.data();
            inflater.stream.avail_out = uInt(raw.size());
            continue;
        }
        if (type == "IDAT") {
            if (dataEnded || !Inflate(inflater.stream, data, length, streamDone)) return false;
            inData = true;
            continue;
        }
        if (inData) dataEnded = true;
        if (type == "IEND") break;
        if (!IsHarmless(type)) return false;
    }
    if (!streamDone || inflater.stream.avail_out != 0) return false;

    const size_t stride = size_t(header.width) * header.channels;
    if (!Unfilter(raw.data(), header.height, stride, header.channels)) return false;
    out.pixels.resize(size_t(header.width) * size_t(header.height));
    uint32_t* pixel = out.pixels.data();
    for (int y = 0; y < header.height; ++y) {
        const uint8_t* s = raw.data() + size_t(y) * (stride + 1) + 1;
        for (int x = 0; x < header.width; ++x, s += header.channels) {
            const uint32_t alpha = header.channels == 4 ? s[3] : 0xFF;
            *pixel++ = (alpha << 24) | (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | uint32_t(s[2]);
        }
    }
    out.width = header.width;
    out.height = header.height;
    return true;
}

}  // namespace

bool DecodePlainPng(const void* bytes, size_t count, PngPixels& out) noexcept {
    out = {};
    try {
        if (bytes && Decode(static_cast<const uint8_t*>(bytes), count, out)) return true;
    } catch (...) {
        // Out of memory: refused like any other picture it cannot take.
        LogCurrentException(L"DecodePlainPng");
    }
    out = {};
    return false;
}
