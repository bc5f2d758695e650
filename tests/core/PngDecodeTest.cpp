/*
 * Tests DecodePlainPng, which decodes plain 8-bit RGB and RGBA pictures into ARGB and returns
 * Other or Damaged for the rest. WritePng builds pictures from Pattern's samples with chosen row
 * filters, extra chunks and split data, and ExpectPixelsOf compares the decoded result with those
 * samples. DecodeWithGdiplus reads the same bytes through GDI+, so pixels decoded here, and the
 * pictures left alone, can be checked against GDI+'s reading. Other cases cut, damage, oversize or
 * overfill the image data, and the skin folders' PNGs serve as real pictures.
 */
#include "core/picture/PngDecode.h"

#include "core/base/GdiplusHandles.h"
#include "core/base/Handles.h"
#include "core/base/MemoryStream.h"

#include "PngFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- A small PNG writer: each row filtered as the test asks ------------------------

void PutBigEndian(std::string& out, uint32_t value) {
    // Most significant byte first, as PNG stores numbers: 13 becomes 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    // The length counts only the data. The CRC is zlib's crc32 over type and data together,
    // starting from 0.
    PutBigEndian(out, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutBigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Picks whichever of left a, up b and up-left c lies nearest to p = a + b − c, with ties going to
// a and then b. For example, a 10, b 20, c 15 gives p 15 and distances 5, 5, 0, so c wins.
uint8_t PaethOf(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// A test picture's samples, unfiltered and without a filter byte per row.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 4;          // 3: RGB, 4: RGBA
    std::vector<uint8_t> samples;  // rows of width x channels bytes, R G B (A)
};

// Fills width × height × channels bytes from xor-shift steps on a fixed seed, so each run sees the
// same samples for the same size.
Picture Pattern(int width, int height, int channels) {
    Picture p{width, height, channels, {}};
    uint32_t noise = 2463534242u;
    for (int i = 0; i < width * height * channels; ++i) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        p.samples.push_back(uint8_t(noise));
    }
    return p;
}

struct PngOptions {
    // These values go into IHDR as given. Depth does not change the rows written, which always
    // take the samples as bytes.
    int depth = 8;
    int colourType = -1;  // -1: from the channels
    int interlace = 0;
    std::vector<std::pair<std::string, std::string>> chunksBeforeData;  // type, data
    std::string afterStream;  // bytes put after the zlib stream in IDAT
    size_t splitData = 0;     // >0: IDAT chunks of this many bytes
};

// `filters` gives each row's filter (cycled).
std::string WritePng(const Picture& p, const std::vector<uint8_t>& filters, const PngOptions& options = {}) {
    // Bytes per row without the filter byte; a byte's left neighbour lies `channels` bytes back.
    const size_t stride = size_t(p.width) * p.channels;
    std::string raw;
    for (int y = 0; y < p.height; ++y) {
        // Filters cycle over the rows, so {4, 1} gives Paeth, Sub, Paeth, and so on.
        const uint8_t filter = filters[size_t(y) % filters.size()];
        raw.push_back(char(filter));
        const uint8_t* row = p.samples.data() + y * stride;
        const uint8_t* above = y > 0 ? row - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            // Neighbours outside the picture count as 0: the first pixel has no left neighbour,
            // and the first row has no up neighbour.
            const int left = i >= size_t(p.channels) ? row[i - p.channels] : 0;
            const int up = above ? above[i] : 0;
            const int upLeft = above && i >= size_t(p.channels) ? above[i - p.channels] : 0;
            int predicted = 0;
            switch (filter) {
            case 1: predicted = left; break;
            case 2: predicted = up; break;
            // Integer division floors the average of the two bytes, which is the value a decoder
            // recomputes.
            case 3: predicted = (left + up) / 2; break;
            case 4: predicted = PaethOf(left, up, upLeft); break;
            // Filter values above 4 subtract nothing; badFilter relies on this to store plain
            // bytes under filter 5.
            default: break;
            }
            // The byte difference wraps modulo 256, and undoing the filter reverses it.
            raw.push_back(char(uint8_t(row[i] - predicted)));
        }
    }
    // Compresses at zlib level 9 into a buffer of compressBound's worst-case size, trimmed to what
    // compress2 wrote. afterStream then follows the zlib stream inside the image data.
    std::string packed(compressBound(uLong(raw.size())), '\0');
    uLongf packedSize = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), 9);
    packed.resize(packedSize);
    packed += options.afterStream;

    // The signature, then IHDR's 13 bytes: width, height, depth, colour type (6 for four channels,
    // otherwise 2 unless set), zero compression and filter methods, and the interlace method.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian(header, uint32_t(p.width));
    PutBigEndian(header, uint32_t(p.height));
    header.push_back(char(options.depth));
    header.push_back(char(options.colourType >= 0 ? options.colourType : (p.channels == 4 ? 6 : 2)));
    header += std::string(2, '\0');
    header.push_back(char(options.interlace));
    PutChunk(png, "IHDR", header);
    for (const auto& [type, data] : options.chunksBeforeData) PutChunk(png, type.c_str(), data);
    // A splitData of 5 cuts the stream into IDATs of 5 bytes each, with the last holding whatever
    // remains.
    const size_t piece = options.splitData ? options.splitData : packed.size();
    for (size_t at = 0; at < packed.size(); at += piece) PutChunk(png, "IDAT", packed.substr(at, piece));
    // IEND carries no data, so it takes 12 bytes in all.
    PutChunk(png, "IEND", "");
    return png;
}

// The sample at (x, y) as 0xAARRGGBB, opaque when the picture has no alpha: R 1, G 2, B 3 gives
// 0xFF010203.
uint32_t ArgbAt(const Picture& p, int x, int y) {
    const uint8_t* s = p.samples.data() + (size_t(y) * p.width + x) * p.channels;
    const uint32_t alpha = p.channels == 4 ? s[3] : 0xFF;
    return (alpha << 24) | (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
}

// Each ASSERT returns from this helper at the first difference, so one broken picture reports one
// pixel rather than all of them.
void ExpectPixelsOf(const Picture& p, const PngPixels& decoded, const std::string& what) {
    ASSERT_EQ(decoded.width, p.width) << what;
    ASSERT_EQ(decoded.height, p.height) << what;
    ASSERT_EQ(decoded.pixels.size(), size_t(p.width) * p.height) << what;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            ASSERT_EQ(decoded.pixels[size_t(y) * p.width + x], ArgbAt(p, x, y)) << what << " at " << x << "," << y;
        }
    }
}

bool Decode(const std::string& png, PngPixels& out) {
    // Other and Damaged both count as false.
    return DecodePlainPng(png.data(), png.size(), out) == PngVerdict::Decoded;
}

// --- GDI+'s reading of the same file ------------------------------------------------

// The picture as GDI+ decodes it, as 32-bit ARGB; false when it cannot.
bool DecodeWithGdiplus(const std::string& bytes, PngPixels& out) {
    // Reads the bytes through a memory stream. A bitmap that fails to load, or reports a status
    // other than Ok, gives false.
    const core::ComPtr<IStream> stream = CreateMemoryStream(bytes.data(), bytes.size());
    if (!stream) return false;
    const std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream.get()));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return false;
    out.width = int(bitmap->GetWidth());
    out.height = int(bitmap->GetHeight());
    // The buffer is sized first because ImageLockModeUserInputBuf makes LockBits write the
    // converted pixels into Scan0, the caller's memory, at the given stride of width × 4 bytes.
    out.pixels.assign(size_t(out.width) * out.height, 0);
    Gdiplus::BitmapData data{};
    data.Width = UINT(out.width);
    data.Height = UINT(out.height);
    data.Stride = out.width * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = out.pixels.data();
    const Gdiplus::Rect all(0, 0, out.width, out.height);
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                         PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
        return false;
    }
    // LockBits has already written the pixels into out.pixels; unlocking releases the lock.
    bitmap->UnlockBits(&data);
    return true;
}

std::vector<std::wstring> SkinPictures() {
    std::vector<std::wstring> found;
    const std::wstring root = testing_support::SourcePath(L"skin");
    // PNG files from four skin folders. A folder with no match is skipped, so only the test's
    // count check notices a folder that holds none.
    for (const wchar_t* folder : {L"\\bg", L"\\button", L"\\control", L"\\icon"}) {
        WIN32_FIND_DATAW entry{};
        const core::UniqueFind find(FindFirstFileW((root + folder + L"\\*.png").c_str(), &entry));
        if (!find) continue;
        do {
            found.push_back(root + folder + L"\\" + entry.cFileName);
        } while (FindNextFileW(find.get(), &entry));
    }
    return found;
}

// --- Tests ------------------------------------------------------------------------

TEST(PngDecode, EveryRowFilterIsUndone) {
    // Each case either uses one filter on every row or cycles all five in a different order, with
    // both three and four channels.
    struct Case {
        const char* name;
        int channels;
        std::vector<uint8_t> filters;
    };
    const Case cases[] = {
        {"RGBA none", 4, {0}},    {"RGBA sub", 4, {1}},  {"RGBA up", 4, {2}},      {"RGBA average", 4, {3}},
        {"RGBA Paeth", 4, {4}},   {"RGB sub", 3, {1}},   {"RGB average", 3, {3}},  {"RGB Paeth", 3, {4}},
        {"RGBA mixed", 4, {4, 0, 3, 1, 2}},              {"RGB mixed", 3, {2, 4, 1, 3, 0}},
    };
    for (const Case& c : cases) {
        // The odd sizes give rows of 52 or 39 bytes.
        const Picture picture = Pattern(13, 11, c.channels);
        PngPixels decoded;
        ASSERT_TRUE(Decode(WritePng(picture, c.filters), decoded)) << c.name;
        ExpectPixelsOf(picture, decoded, c.name);
    }
}

TEST(PngDecode, DataSpreadOverManyChunksAndHarmlessChunksAreTaken) {
    const Picture picture = Pattern(9, 7, 4);
    PngOptions options;
    // IDATs of 5 bytes make the stream cross many chunk boundaries. The tEXt and pHYs chunks come
    // before the data and must not stop decoding.
    options.splitData = 5;
    options.chunksBeforeData = {{"tEXt", std::string("Comment\0made by the test", 24)}, {"pHYs", std::string(9, '\1')}};
    PngPixels decoded;
    ASSERT_TRUE(Decode(WritePng(picture, {4, 1}, options), decoded));
    ExpectPixelsOf(picture, decoded, "split");
}

// Sound pictures of other kinds go to GDI+; damaged ones are told apart, so
// that a caller need not hand them to GDI+ at all.
TEST(PngDecode, RefusesWhatItDoesNotTakeAndLeavesNothing) {
    const Picture picture = Pattern(6, 5, 4);
    const std::string sound = WritePng(picture, {1});
    std::string badChecksum = sound;
    badChecksum[8 + 8 + 13] ^= 1;  // IHDR's CRC
    // Filter 5 does not exist; WritePng writes its rows as plain bytes.
    std::string badFilter = WritePng(picture, {5});
    struct Case {
        const char* name;
        std::string png;
        PngVerdict verdict;
    };
    // Writes a Sub-filtered picture with one option changed; the default picture is 6 × 5 RGBA.
    auto with = [&](auto change, const Picture& p = Pattern(6, 5, 4)) {
        PngOptions options;
        change(options);
        return WritePng(p, {1}, options);
    };
    // Kinds of PNG this decoder does not handle, including empty input, come out as Other. Failing
    // checksums and header values outside the format come out as Damaged.
    const Case cases[] = {
        // Samples of 16 bits: a pixel of RGBA takes 8 bytes.
        {"16-bit samples", with([](PngOptions& o) { o.depth = 16, o.colourType = 6; }, Pattern(6, 5, 8)),
         PngVerdict::Other},
        {"grey", with([](PngOptions& o) { o.colourType = 0; }, Pattern(6, 5, 1)), PngVerdict::Other},
        // One pixel: the first of the seven passes holds it, the others nothing.
        {"interlaced", with([](PngOptions& o) { o.interlace = 1; }, Pattern(1, 1, 4)), PngVerdict::Other},
        {"palette", with([](PngOptions& o) { o.colourType = 3; }, Pattern(6, 5, 1)), PngVerdict::Other},
        {"gamma", with([](PngOptions& o) { o.chunksBeforeData = {{"gAMA", std::string("\0\0\xb1\x8f", 4)}}; }),
         PngVerdict::Other},
        {"colour profile", with([](PngOptions& o) { o.chunksBeforeData = {{"iCCP", std::string("x\0\0", 3)}}; }),
         PngVerdict::Other},
        {"transparency key", with([](PngOptions& o) { o.chunksBeforeData = {{"tRNS", std::string(6, '\0')}}; }),
         PngVerdict::Other},
        {"unknown critical chunk", with([](PngOptions& o) { o.chunksBeforeData = {{"ABCD", "x"}}; }),
         PngVerdict::Other},
        {"no signature", sound.substr(8), PngVerdict::Other},
        {"nothing", std::string(), PngVerdict::Other},
        {"a checksum that does not match", badChecksum, PngVerdict::Damaged},
        {"an unknown row filter", badFilter, PngVerdict::Damaged},
        {"a depth RGB does not have", with([](PngOptions& o) { o.depth = 4; }), PngVerdict::Damaged},
        {"an unknown colour type", with([](PngOptions& o) { o.colourType = 5; }), PngVerdict::Damaged},
        {"an unknown interlace method", with([](PngOptions& o) { o.interlace = 2; }), PngVerdict::Damaged},
    };
    // A refusal, whatever its verdict, leaves the output empty and zero-sized.
    for (const Case& c : cases) {
        PngPixels decoded;
        EXPECT_EQ(DecodePlainPng(c.png.data(), c.png.size(), decoded), c.verdict) << c.name;
        EXPECT_TRUE(decoded.pixels.empty() && decoded.width == 0 && decoded.height == 0) << c.name;
    }
    // Each prefix, from the bare 8-byte signature up to one byte short of the whole file, must be
    // Damaged rather than Other.
    for (size_t length = 8; length < sound.size(); ++length) {
        PngPixels decoded;
        EXPECT_EQ(DecodePlainPng(sound.data(), length, decoded), PngVerdict::Damaged) << "cut to " << length << " bytes";
    }
}

// What PNG readers let pass, GDI+ under Wine among them, is taken as they
// take it: bytes after the image data's stream are no image data, and an
// ancillary chunk whose checksum fails is skipped. The pictures come out as
// GDI+ decodes them; a chunk that could change their colours still leaves
// them to GDI+. What a reader cannot take, or what would make the work
// unbounded, stays damaged.
TEST(PngDecode, WhatPngReadersLetPassIsTakenAsGdiplusTakesIt) {
    // GDI+ needs a session that lasts the whole test; a failed start ends the test.
    const core::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.ok());
    const Picture picture = Pattern(7, 5, 4);
    const std::string sound = WritePng(picture, {4, 1});
    const std::string text = testing_support::PngChunk("tEXt", std::string("Comment\0ok", 10));
    // IEND is the last 12 bytes (length, type and CRC, with no data), so `iend` is where new
    // chunks go ahead of it.
    const size_t iend = sound.size() - 12;
    struct Case {
        const char* name;
        std::string png;
        PngVerdict verdict;
    };
    const Case cases[] = {
        {"4 bytes after the stream in its IDAT", testing_support::WithBytesAfterStream(sound, "\1\2\3\4"),
         PngVerdict::Decoded},
        {"4 KB of zeros after the stream in its IDAT",
         testing_support::WithBytesAfterStream(sound, std::string(4096, '\0')), PngVerdict::Decoded},
        {"a further IDAT after the stream", testing_support::WithIdatAfterStream(sound, "more data"),
         PngVerdict::Decoded},
        {"an IDAT after a text chunk after the stream",
         sound.substr(0, iend) + text + testing_support::PngChunk("IDAT", "more data") + sound.substr(iend),
         PngVerdict::Decoded},
        {"a text chunk failing its checksum before the data",
         testing_support::WithDamagedChunk(sound, "tEXt", std::string("Comment\0x", 9), false), PngVerdict::Decoded},
        {"a text chunk failing its checksum after the data",
         testing_support::WithDamagedChunk(sound, "zTXt", std::string("Comment\0\0x", 10), true),
         PngVerdict::Decoded},
        {"a private chunk failing its checksum", testing_support::WithDamagedChunk(sound, "fuZz", "x", false),
         PngVerdict::Other},
        {"a gamma chunk failing its checksum",
         testing_support::WithDamagedChunk(sound, "gAMA", std::string("\0\0\xb1\x8f", 4), false), PngVerdict::Other},
        {"a palette picture with bytes after its stream",
         testing_support::WithBytesAfterStream(WritePng(Pattern(6, 5, 1), {0}, [] {
                                                   PngOptions o;
                                                   o.colourType = 3;
                                                   o.chunksBeforeData = {{"PLTE", std::string(3 * 256, '\x40')}};
                                                   return o;
                                               }()),
                                               std::string(64, '\0')),
         PngVerdict::Other},
    };
    // GDI+ must read every case. Only cases decoded here are compared, both against the source
    // samples and against GDI+'s pixels.
    for (const Case& c : cases) {
        PngPixels ours, theirs;
        EXPECT_EQ(DecodePlainPng(c.png.data(), c.png.size(), ours), c.verdict) << c.name;
        ASSERT_TRUE(DecodeWithGdiplus(c.png, theirs)) << c.name;
        if (c.verdict == PngVerdict::Decoded) {
            ExpectPixelsOf(picture, ours, c.name);
            EXPECT_TRUE(ours.pixels == theirs.pixels) << c.name;
        }
    }

    // The stream's end decides: chunks of it on both sides of another chunk,
    // a stream that stops early, and a critical chunk failing its checksum.
    const std::string split = WritePng(picture, {1}, [] {
        PngOptions o;
        o.splitData = 40;
        return o;
    }());
    // Finds the second IDAT's type, then steps back over its 4-byte length to where that chunk
    // starts.
    const size_t secondData = split.find("IDAT", split.find("IDAT") + 4) - 4;
    std::string badData = sound;
    badData[sound.find("IDAT") + 10] ^= 1;  // a byte of the data: its checksum no longer holds
    std::string badEnd = sound;
    // Flips a bit in the file's last byte, which belongs to IEND's CRC.
    badEnd.back() ^= 1;
    // Each of these must be Damaged. 'A stream cut short' keeps only the first 40-byte IDAT before
    // IEND.
    const std::pair<const char*, std::string> damaged[] = {
        {"a text chunk inside the image data", split.substr(0, secondData) + text + split.substr(secondData)},
        {"a stream cut short", split.substr(0, secondData) + testing_support::PngChunk("IEND", "")},
        {"image data failing its checksum", badData},
        {"IEND failing its checksum", badEnd},
        {"an unknown critical chunk failing its checksum", testing_support::WithDamagedChunk(sound, "ABCD", "x", false)},
    };
    for (const auto& [name, png] : damaged) {
        PngPixels decoded;
        EXPECT_EQ(DecodePlainPng(png.data(), png.size(), decoded), PngVerdict::Damaged) << name;
    }
}

TEST(PngDecode, SizesBeyondTheLimitAreLeftToGdiplus) {
    // One pixel wider than this decoder's limit, and exactly at the limit, each one row of RGB.
    const Picture wide = Pattern(kMaxPlainPngSide + 1, 1, 3);
    const Picture edge = Pattern(kMaxPlainPngSide, 1, 3);
    PngPixels decoded;
    // Past the limit Decode gives false, whichever verdict lies behind it.
    EXPECT_FALSE(Decode(WritePng(wide, {0}), decoded));
    ASSERT_TRUE(Decode(WritePng(edge, {0}), decoded));
    ExpectPixelsOf(edge, decoded, "edge");
}

// The filtered rows a header declares, counted pixel by pixel: each pass of
// an interlaced picture holds the pixels its number marks on the grid
// below, and each row of a pass starts with a filter byte.
uint64_t DeclaredRowBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool interlaced) {
    // Without interlace, each row is its bits rounded up to bytes plus one filter byte. For 9 × 7
    // RGBA at 32 bits, that is (288 + 7) / 8 = 36, plus 1, times 7 = 259.
    if (!interlaced) return uint64_t(height) * ((uint64_t(width) * bitsPerPixel + 7) / 8 + 1);
    // The pass number of each pixel, indexed by y % 8 and then x % 8.
    constexpr int kPassOf[8][8] = {
        {1, 6, 4, 6, 2, 6, 4, 6}, {7, 7, 7, 7, 7, 7, 7, 7}, {5, 6, 5, 6, 5, 6, 5, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
        {3, 6, 4, 6, 3, 6, 4, 6}, {7, 7, 7, 7, 7, 7, 7, 7}, {5, 6, 5, 6, 5, 6, 5, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
    };
    uint64_t total = 0;
    // Every image row is tried in every pass, and a row adds its filter byte only when the pass
    // has pixels in it. A 1 × 1 picture therefore has one row, in pass 1.
    for (int pass = 1; pass <= 7; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            uint64_t pixels = 0;
            for (uint32_t x = 0; x < width; ++x) pixels += kPassOf[y % 8][x % 8] == pass ? 1 : 0;
            if (pixels > 0) total += (pixels * bitsPerPixel + 7) / 8 + 1;
        }
    }
    return total;
}

// Every kind of PNG is read to its end: image data must inflate to exactly
// the rows the header declares, or the picture is damaged, whether it is
// decoded here or left to GDI+ (which decodes the exact ones).
TEST(PngDecode, ImageDataMustInflateToExactlyTheDeclaredRows) {
    const core::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.ok());
    struct Case {
        const char* name;
        uint32_t width, height;
        uint8_t depth, colourType, interlace;
        uint32_t samples;  // per pixel
        PngVerdict exact;
    };
    const Case cases[] = {
        {"grey, 1 bit, interlaced", 13, 7, 1, 0, 1, 1, PngVerdict::Other},
        {"grey, 16 bits, interlaced", 12, 12, 16, 0, 1, 1, PngVerdict::Other},
        {"palette, 4 bits", 20, 10, 4, 3, 0, 1, PngVerdict::Other},
        {"grey and alpha, interlaced", 5, 3, 8, 4, 1, 2, PngVerdict::Other},
        {"RGB, 16 bits", 3, 2, 16, 2, 0, 3, PngVerdict::Other},
        {"RGB, interlaced", 9, 9, 8, 2, 1, 3, PngVerdict::Other},
        {"RGB, wider than the plain limit", uint32_t(kMaxPlainPngSide) + 1, 1, 8, 2, 0, 3, PngVerdict::Other},
        {"RGBA", 9, 7, 8, 6, 0, 4, PngVerdict::Decoded},
    };
    for (const Case& c : cases) {
        const uint64_t exact = DeclaredRowBytes(c.width, c.height, c.depth * c.samples, c.interlace != 0);
        // Tries the exact byte count, one byte more and one byte less; only the exact count keeps
        // the case's verdict.
        for (const int64_t change : {0, 1, -1}) {
            // The rows are zero bytes throughout: filter 0 and zero samples on every row.
            const std::string rows(size_t(int64_t(exact) + change), '\0');
            std::string png = testing_support::PngStart(c.width, c.height, c.depth, c.colourType, c.interlace);
            // The 4-bit palette picture gets a 16-entry palette, one colour per index.
            if (c.colourType == 3) png += testing_support::PngChunk("PLTE", std::string(16 * 3, '\x40'));
            std::string packed(compressBound(uLong(rows.size())), '\0');
            uLongf packedSize = uLongf(packed.size());
            compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                      uLong(rows.size()), 9);
            packed.resize(packedSize);
            png += testing_support::PngChunk("IDAT", packed) + testing_support::PngChunk("IEND", "");
            PngPixels decoded;
            EXPECT_EQ(DecodePlainPng(png.data(), png.size(), decoded), change == 0 ? c.exact : PngVerdict::Damaged)
                << c.name << ", rows " << change << " bytes off";
            // GDI+ must decode the exact form, which shows the case is a picture a reader takes.
            if (change == 0) {
                PngPixels theirs;
                EXPECT_TRUE(DecodeWithGdiplus(png, theirs)) << c.name;
            }
        }
    }
}

// A 1 x 1 picture whose stream inflates to 256 MB: damaged at the first byte
// past its one row, with or without IEND, decoded here or not.
TEST(PngDecode, DataThatInflatesFarBeyondTheRowsIsDamaged) {
    // RGB and palette pictures, each with and without IEND; all four must be Damaged.
    for (const bool palette : {false, true}) {
        for (const bool ended : {false, true}) {
            const std::string png = testing_support::InflatingPng(256, palette, ended);
            PngPixels decoded;
            EXPECT_EQ(DecodePlainPng(png.data(), png.size(), decoded), PngVerdict::Damaged)
                << (palette ? "palette" : "RGB") << (ended ? ", ended" : ", cut");
        }
    }
}

// The skins' pictures draw the same whichever decoder read them.
TEST(PngDecode, SkinPicturesItTakesMatchGdiplusPixelForPixel) {
    const core::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.ok());
    const std::vector<std::wstring> pictures = SkinPictures();
    // More than 40 pictures must be found, so a missing folder cannot pass unnoticed.
    ASSERT_GT(pictures.size(), 40u);
    int taken = 0;
    for (const std::wstring& path : pictures) {
        const std::string bytes = testing_support::ReadFileBytes(path);
        PngPixels ours, theirs;
        const PngVerdict verdict = DecodePlainPng(bytes.data(), bytes.size(), ours);
        // No skin picture may be Damaged; pictures returned as Other are not compared.
        EXPECT_NE(verdict, PngVerdict::Damaged) << std::string(path.begin(), path.end());
        if (verdict != PngVerdict::Decoded) continue;
        ++taken;
        ASSERT_TRUE(DecodeWithGdiplus(bytes, theirs)) << std::string(path.begin(), path.end());
        EXPECT_EQ(ours.width, theirs.width);
        EXPECT_EQ(ours.height, theirs.height);
        // Pixel for pixel, the ARGB values must equal GDI+'s.
        EXPECT_TRUE(ours.pixels == theirs.pixels) << std::string(path.begin(), path.end());
    }
    // The pictures of the main window's first page are all plain ones.
    EXPECT_GE(taken, 40);
}

}  // namespace
