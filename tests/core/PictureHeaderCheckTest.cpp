/*
 * Tests IsSoundPictureHeader and DeclaredPixels, the two checks run on a picture's bytes before
 * any decoder sees them. Small builders write headers byte by byte through Put: BitmapInfo feeds
 * both Bmp and Ico, PngHeader stands alone or inside an icon, and Tiff chains copies of the
 * directory that TiffEntries gives. Each table row pairs built or fixture bytes with an expected
 * verdict or pixel count, and its label goes into the failure message. GIF and JPEG cases come
 * from the fuzz writers and edited copies of their output, and they probe how frames and scans are
 * counted against kMaxGifFrames, kMaxJpegScans and kMaxPicturePixels.
 */
#include "core/picture/PictureHeaderCheck.h"

#include "TestSupport.h"
#include "fuzz/GifWriter.h"
#include "fuzz/JpegWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Writes the low `width` bytes of `value` at `at`, growing the string with zeros first when it is
// too short. Order is little-endian unless asked, so Put(s, 0, 0x0102, 2) gives 02 01 and the
// big-endian form gives 01 02.
void Put(std::string& bytes, size_t at, uint64_t value, int width, bool bigEndian = false) {
    if (bytes.size() < at + width) bytes.resize(at + width, '\0');
    // Byte i takes the value shifted right by 8 × i bits, or by 8 × (width − 1 − i) in big-endian
    // order; the char cast keeps only those 8 bits.
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (bigEndian ? width - 1 - i : i)));
}

// A 4 x 4, 24-bit BITMAPINFOHEADER and its pixels, as a BMP file holds them
// after its 14-byte file header and an icon after its directory.
std::string BitmapInfo(int32_t width = 4, int32_t height = 4) {
    std::string info;
    // The header's size field (40), then width and height as signed values in 32 bits, so a height
    // of -4 is written as FC FF FF FF.
    Put(info, 0, 40, 4);
    Put(info, 4, uint32_t(width), 4);
    Put(info, 8, uint32_t(height), 4);
    // One plane and 24 bits per pixel.
    Put(info, 12, 1, 2);
    Put(info, 14, 24, 2);
    // Room for 4 rows of 4 × 3 = 12 bytes after the 40-byte header; 12 is already a multiple of 4,
    // so the rows need no padding.
    info.resize(40 + 4 * 12, '\x55');
    return info;
}

std::string Bmp(const std::string& info = BitmapInfo()) {
    std::string bytes = "BM";
    // The file size at offset 2 counts the 14-byte file header plus everything in `info`; for the
    // default 88-byte info that is 102.
    Put(bytes, 2, 14 + info.size(), 4);
    // The pixel data offset: the file header plus a 40-byte info header.
    Put(bytes, 10, 14 + 40, 4);
    return bytes + info;
}

// An icon of one image.
std::string Ico(const std::string& image = BitmapInfo(4, 8)) {
    // Directory: a 6-byte header (reserved, type, count) and one 16-byte entry, so the image
    // starts at offset 22.
    std::string bytes;
    Put(bytes, 2, 1, 2);  // type: icon
    Put(bytes, 4, 1, 2);  // one image
    // The entry says 4 × 4 pixels; the default image declares 8 rows, twice that, because its
    // height covers the mask rows as well.
    Put(bytes, 6, 4, 1);
    Put(bytes, 7, 4, 1);
    Put(bytes, 10, 1, 2);
    Put(bytes, 12, 24, 2);
    // The image's byte count and its offset of 22; the case 'icon image past the end' overwrites
    // this offset.
    Put(bytes, 14, image.size(), 4);
    Put(bytes, 18, 22, 4);
    return bytes + image;
}

std::string PngHeader(uint32_t width, uint32_t height) {
    // The signature, then an IHDR chunk: its data length of 13 in big-endian order, its type, and
    // then width and height.
    std::string bytes = "\x89PNG\r\n\x1A\n";
    Put(bytes, 8, 13, 4, true);
    bytes += "IHDR";
    Put(bytes, 16, width, 4, true);
    Put(bytes, 20, height, 4, true);
    // Bytes 08 06 00 00: depth 8, colour type 6, then compression and filter method 0.
    Put(bytes, 24, 0x08060000, 4, true);
    // Five zero bytes: the interlace method, plus the four bytes where IHDR's CRC goes.
    Put(bytes, 28, 0, 5);
    return bytes;
}

// One 12-byte directory entry: tag, field type, value count, and the value or offset field.
struct TiffEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

// A TIFF of `directories` copies of one directory, chained at offsets 8, 8 +
// its size, ...; the last one's next offset is `lastNext` (0 ends the chain).
std::string Tiff(const std::vector<TiffEntry>& entries, bool bigEndian = false, int directories = 1,
                 uint32_t lastNext = 0) {
    // The byte-order mark, the number 42, and the first directory's offset of 8, all written in
    // the chosen order.
    std::string bytes = bigEndian ? "MM" : "II";
    Put(bytes, 2, 42, 2, bigEndian);
    Put(bytes, 4, 8, 4, bigEndian);
    // Each directory is a 2-byte entry count, 12 bytes per entry and a 4-byte next offset. For the
    // four TiffEntries that is 54 bytes, so three directories sit at 8, 62 and 116.
    const size_t size = 2 + 12 * entries.size() + 4;
    for (int d = 0; d < directories; ++d) {
        const size_t at = 8 + d * size;
        Put(bytes, at, entries.size(), 2, bigEndian);
        for (size_t i = 0; i < entries.size(); ++i) {
            const size_t entry = at + 2 + 12 * i;
            Put(bytes, entry, entries[i].tag, 2, bigEndian);
            Put(bytes, entry + 2, entries[i].type, 2, bigEndian);
            Put(bytes, entry + 4, entries[i].count, 4, bigEndian);
            // A single SHORT fills only the first 2 bytes of the 4-byte value field, where TIFF
            // places it in either byte order.
            Put(bytes, entry + 8, entries[i].value, entries[i].type == 3 && entries[i].count == 1 ? 2 : 4, bigEndian);
        }
        // Each directory but the last points at the one after it. The last one gets `lastNext`, so
        // a value of 8 loops back to the first directory.
        Put(bytes, at + size - 4, d + 1 < directories ? at + size : lastNext, 4, bigEndian);
    }
    bytes.resize(bytes.size() + 64, '\0');  // strips and values
    return bytes;
}

// Width and height (SHORT), strip offsets (one LONG) and bits per sample
// (three SHORTs at offset 8 + the directory).
std::vector<TiffEntry> TiffEntries(uint32_t width = 4, uint32_t height = 4) {
    // Tag 256 is width, 257 is height, and 258 is bits per sample, with three values stored at 62,
    // just past a single four-entry directory. Tag 273 is the strip offsets.
    return {{256, 3, 1, width}, {257, 3, 1, height}, {258, 3, 3, 8 + 2 + 12 * 4 + 4}, {273, 4, 1, 200}};
}

// One row of the first table: its label, the bytes, and whether IsSoundPictureHeader should accept
// them.
struct Case {
    const char* what;
    std::string bytes;
    bool sound;
};

TEST(PictureHeaderCheck, SizesThatDecodersCannotHoldAreRefused) {
    // A 12-byte core header: its size, then width, height, planes and bit count, each in 16 bits.
    std::string coreHeader(12, '\0');
    Put(coreHeader, 0, 12, 4);
    Put(coreHeader, 4, 4, 2);
    Put(coreHeader, 6, 4, 2);
    Put(coreHeader, 8, 1, 2);
    Put(coreHeader, 10, 24, 2);
    std::string iconPastTheEnd = Ico();
    // Moves the image's offset to 0x7FFFFFF0, far past the end of the bytes.
    Put(iconPastTheEnd, 18, 0x7FFFFFF0, 4);
    std::string tiffCountingPastTheEnd = Tiff(TiffEntries());
    // Entries start at 10, so entry 2 (bits per sample) is at 34 and its count is at 38.
    Put(tiffCountingPastTheEnd, 8 + 2 + 12 * 2 + 4, 0x80000000, 4);  // bits per sample: 2^31 values
    // The refused sizes all break fixed-width arithmetic. 16 × 0x40000008 wraps to 128 in 32 bits,
    // INT32_MIN has no positive int32 counterpart, and 65536 × 65536 is 2^32. Rows labelled 'no
    // opinion' are formats this check does not judge, so even an oversized PNG passes.
    const Case cases[] = {
        {"bitmap", Bmp(), true},
        {"bitmap of rows from the top", Bmp(BitmapInfo(4, -4)), true},
        {"bitmap with a core header", Bmp(coreHeader), true},
        {"bitmap 16 x 1,073,741,832", Bmp(BitmapInfo(16, 0x40000008)), false},
        {"bitmap INT_MIN rows high", Bmp(BitmapInfo(4, INT32_MIN)), false},
        {"bitmap without rows", Bmp(BitmapInfo(4, 0)), false},
        {"bitmap -4 wide", Bmp(BitmapInfo(-4, 4)), false},
        {"bitmap cut in its header", Bmp().substr(0, 20), false},
        {"icon", Ico(), true},
        {"icon of a PNG", Ico(PngHeader(16, 16)), true},
        {"icon of a PNG 65536 x 65536", Ico(PngHeader(65536, 65536)), false},
        {"icon image INT_MIN rows high", Ico(BitmapInfo(4, INT32_MIN)), false},
        {"icon image past the end", iconPastTheEnd, false},
        {"icon cut after its header", Ico().substr(0, 6), false},
        {"TIFF", Tiff(TiffEntries()), true},
        {"TIFF, big-endian", Tiff(TiffEntries(), true), true},
        {"TIFF of three pages", Tiff(TiffEntries(), false, 3), true},
        {"TIFF 65536 x 65536", Tiff(TiffEntries(65536, 65536)), false},
        {"TIFF counting 2^31 values", tiffCountingPastTheEnd, false},
        {"TIFF whose last page leads back to the first", Tiff(TiffEntries(), false, 3, 8), false},
        {"TIFF whose page leads to itself", Tiff(TiffEntries(), false, 1, 8), false},
        {"TIFF whose directory lies past the end", Tiff(TiffEntries()).substr(0, 20), false},
        {"PNG (no opinion)", PngHeader(65536, 65536), true},
        {"text (no opinion)", "not a picture at all", true},
    };
    // The label goes into the failure message, so a failing row shows by name.
    for (const Case& c : cases) {
        EXPECT_EQ(IsSoundPictureHeader(c.bytes.data(), c.bytes.size()), c.sound) << c.what;
    }
}

// The inputs of the fuzz run that made Wine's decoders write past their
// buffers or free a block twice, and sound pictures of another encoder.
TEST(PictureHeaderCheck, FuzzFindingsAreRefusedAndImageMagickPicturesPass) {
    // Files found by fuzzing; each must be refused.
    for (const wchar_t* name : {L"icon-height-intmin.ico", L"bitmap-huge-height.bmp", L"tiff-huge-count.tif"}) {
        const std::string bytes =
            testing_support::ReadFileBytes(testing_support::SourcePath(std::wstring(L"tests\\core\\fixtures\\") + name));
        // An empty read stops the test, so a fixture that cannot be read fails instead of being
        // judged as zero bytes.
        ASSERT_FALSE(bytes.empty());
        EXPECT_FALSE(IsSoundPictureHeader(bytes.data(), bytes.size())) << testing::PrintToString(std::wstring(name));
    }
    // Pictures from another encoder, one per format and variant; each must pass.
    for (const wchar_t* name : {L"rgb24.bmp", L"bgra32.bmp", L"palette8.bmp", L"rle8.bmp", L"icon.ico",
                                L"picture.tif", L"rgba.png", L"baseline.jpg", L"anim.gif"}) {
        const std::string bytes =
            testing_support::ReadFileBytes(testing_support::SourcePath(std::wstring(L"fuzz\\seeds\\pictures\\") + name));
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(IsSoundPictureHeader(bytes.data(), bytes.size())) << testing::PrintToString(std::wstring(name));
    }
}

// The size a picture declares, read before anything decodes it: the
// pictures of another encoder, headers made here, and nothing for a header
// that declares what no decoder could hold or does not say.
TEST(PictureHeaderCheck, DeclaredPixelsAreReadFromTheHeader) {
    // Each fixture paired with the pixel count its header declares.
    const struct {
        const wchar_t* name;
        uint64_t pixels;
    } files[] = {
        {L"rgb24.bmp", 13 * 7},      {L"rle8.bmp", 16 * 8},       {L"gray-interlaced.png", 12 * 12},
        {L"palette.png", 20 * 10},   {L"baseline.jpg", 24 * 16},  {L"progressive.jpg", 24 * 16},
        {L"anim.gif", 10 * 10},      {L"picture.tif", 8 * 6},
        {L"icon.ico", 16 * 32},  // an icon's bitmap counts the rows of its mask too
    };
    for (const auto& f : files) {
        const std::string bytes =
            testing_support::ReadFileBytes(testing_support::SourcePath(std::wstring(L"fuzz\\seeds\\pictures\\") + f.name));
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(DeclaredPixels(bytes.data(), bytes.size()), f.pixels) << testing::PrintToString(std::wstring(f.name));
    }

    // A JPEG: start, fill bytes, an APP0 and a DQT segment, then the frame.
    const auto jpeg = [](uint32_t frameMarker, uint32_t frameLength, uint32_t width, uint32_t height) {
        // The start marker and two fill bytes, then an APP0 of length 16: the 2 length bytes plus
        // 14 bytes of JFIF data.
        std::string bytes = "\xFF\xD8\xFF\xFF";
        bytes += "\xFF\xE0";
        Put(bytes, bytes.size(), 16, 2, true);
        bytes += std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14);
        // A DQT of length 67: the 2 length bytes plus 65 table bytes.
        bytes += "\xFF\xDB";
        Put(bytes, bytes.size(), 67, 2, true);
        bytes += std::string(65, '\1');
        // The given frame marker, then its length. A length of 11 covers the 2 length bytes, the
        // precision byte, height, width and the 4 bytes of one component, so a length of 7 is too
        // short.
        Put(bytes, bytes.size(), 0xFF00 | frameMarker, 2, true);
        Put(bytes, bytes.size(), frameLength, 2, true);
        bytes += '\x08';
        // Height comes before width in the frame; a height of 0 leaves the height to a later DNL.
        Put(bytes, bytes.size(), height, 2, true);
        Put(bytes, bytes.size(), width, 2, true);
        bytes += std::string("\x01\x01\x11\x00", 4);
        // Ends at a scan marker with no scan data.
        return bytes + "\xFF\xDA";
    };
    std::string scanFirst = jpeg(0xC0, 11, 300, 200);
    // The same picture with a 10-byte scan segment inserted after the fill bytes, ahead of any
    // frame.
    scanFirst.insert(4, std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10));
    const auto gif = [](const char* version, uint32_t width, uint32_t height) {
        // A GIF header and 7-byte screen: width and height little-endian, three zero bytes for
        // flags, background and aspect, then the trailer.
        std::string bytes = version;
        Put(bytes, 6, width, 2);
        Put(bytes, 8, height, 2);
        return bytes + std::string("\0\0\0;", 4);
    };
    // A result of 0 stands for sizes past the limit, missing or late sizes, and cut headers. The
    // JPEG cut at 96 bytes keeps 4 + 18 + 69 bytes, the frame marker and length, and the precision
    // byte, stopping before the height. The GIF cut at 9 bytes keeps one byte of its height.
    const struct {
        const char* what;
        std::string bytes;
        uint64_t pixels;
    } cases[] = {
        {"JPEG, baseline", jpeg(0xC0, 11, 300, 200), 60000},
        {"JPEG, progressive", jpeg(0xC2, 11, 300, 200), 60000},
        {"JPEG 65535 x 65535", jpeg(0xC0, 11, 65535, 65535), 0},
        {"JPEG whose height comes later (DNL)", jpeg(0xC0, 11, 300, 0), 0},
        {"JPEG whose scan comes before its frame", scanFirst, 0},
        {"JPEG with a frame header too short", jpeg(0xC0, 7, 300, 200), 0},
        {"JPEG cut in its frame header", jpeg(0xC0, 11, 300, 200).substr(0, 96), 0},
        {"GIF", gif("GIF89a", 7, 9), 63},
        {"GIF87a", gif("GIF87a", 3, 5), 15},
        {"GIF 65535 x 65535", gif("GIF89a", 65535, 65535), 0},
        {"GIF cut in its screen", gif("GIF89a", 7, 9).substr(0, 9), 0},
        {"PNG", PngHeader(3, 5), 15},
        {"PNG 65536 x 65536", PngHeader(65536, 65536), 0},
        {"bitmap", Bmp(), 16},
        {"bitmap INT_MIN rows high", Bmp(BitmapInfo(4, INT32_MIN)), 0},
        {"icon of a PNG", Ico(PngHeader(16, 16)), 256},
        {"TIFF of three pages", Tiff(TiffEntries(), false, 3), 16},
        {"TIFF whose page leads to itself", Tiff(TiffEntries(), false, 1, 8), 0},
        {"text", "not a picture at all", 0},
        {"nothing", "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DeclaredPixels(c.bytes.data(), c.bytes.size()), c.pixels) << c.what;
}

// The parts a decoder walks whatever a picture's size, counted on the bytes
// as a decoder finds them: a GIF's frames (image descriptors among
// extensions and colour tables) and the pixels they declare together, and a
// JPEG's scans (markers among segments and entropy-coded data).
TEST(PictureHeaderCheck, GifFramesAndJpegScansAreCountedAsADecoderFindsThem) {
    // Replaces every `from`, resuming the search after the text just put in, so replaced bytes are
    // never scanned again. Applied to 256 'x' with 'xx' becoming FF DA, it yields 128 scan
    // markers.
    const auto replaceAll = [](std::string bytes, const std::string& from, const std::string& to) {
        for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
        return bytes;
    };
    // Frames of 1 x 1 at the top left declared 8192 x 8192 (their data cut).
    const std::string oneByOne("\x2C\0\0\0\0\x01\0\x01\0", 9);
    // Differs from oneByOne only in its width and height bytes.
    const std::string large("\x2C\0\0\0\0\0\x20\0\x20\0", 9);
    // How many 8192 × 8192 frames fit within kMaxPicturePixels; one frame more goes over.
    const uint32_t largeFrames = uint32_t(kMaxPicturePixels / (8192 * 8192));
    // A comment whose text holds image descriptors' introducer, after the screen.
    std::string commented = fuzz::GifOfFrames(16, 16, uint32_t(kMaxGifFrames));
    // Offset 19 is where GifOfFrames' output reaches its first frame, as cutInAFrame also counts.
    // The insert is a comment extension holding one 255-byte sub-block of 0x2C and a zero
    // terminator, so a byte-by-byte search for introducers would find 255 extra frames.
    commented.insert(19, "\x21\xFE\xFF" + std::string(255, '\x2C') + std::string(1, '\0'));
    // One frame whose local colour table of 256 colours is all introducers.
    const std::string localTable = std::string("GIF89a\x04\0\x04\0\0\0\0", 13) + oneByOne.substr(0, 9) + "\x87" +
                                   std::string(768, '\x2C') + std::string("\x02\x02\x44\x01\0;", 6);
    // Keeps the 19 bytes before the frames, two frames of 23 bytes each, and 12 bytes of the
    // third.
    const std::string cutInAFrame = fuzz::GifOfFrames(16, 16, 3).substr(0, 19 + 2 * 23 + 12);
    // Two frames without a trailer, a 0x99 byte that starts no known block, then a full run of
    // kMaxGifFrames frames. The case stays sound at 256 pixels, so frames past 0x99 are not
    // counted.
    const std::string unknownBlock =
        fuzz::GifOfFrames(16, 16, 2, 1, 1, false) + "\x99" + fuzz::GifOfFrames(16, 16, uint32_t(kMaxGifFrames)).substr(19);

    // Exactly kMaxJpegScans scans, and one more, on a small picture.
    const std::string jpegScans = fuzz::ProgressiveJpeg(64, 48, uint32_t(kMaxJpegScans));
    const std::string jpegOneMore = fuzz::ProgressiveJpeg(64, 48, uint32_t(kMaxJpegScans) + 1);
    const std::string stuffed = fuzz::ProgressiveJpeg(4096, 4096, uint32_t(kMaxJpegScans));
    // The assertion makes sure the 4096 × 4096 scan data really holds FF 00 pairs, so the case
    // tests what its label says.
    ASSERT_NE(stuffed.find(std::string("\xFF\0", 2)), std::string::npos);
    // Scans whose data hold stuffed bytes and restart markers, each after fill bytes.
    const std::string scan = std::string("\xFF\xFF\xFF\xDA\0\x08\x01\x01\0\0\x3F\0\x12\xFF\0\x34\xFF\xD0\x56", 19);
    // A start marker and kMaxJpegScans copies of that scan, but no frame, so DeclaredPixels finds
    // no size.
    std::string restarts = "\xFF\xD8";
    for (uint64_t i = 0; i < kMaxJpegScans; ++i) restarts += scan;
    // An application segment full of scan markers, after the start.
    std::string application = jpegScans;
    // After the start marker comes an APP1 of length 0x0102 = 258: its 2 length bytes plus 256
    // bytes forming 128 FF DA pairs.
    application.insert(2, std::string("\xFF\xE1\x01\x02", 4) + replaceAll(std::string(256, 'x'), "xx", "\xFF\xDA"));
    // A two-scan JPEG followed by the one-scan-too-many JPEG without its start marker. It stays
    // sound, so scans after the first picture's end are not counted.
    const std::string afterTheEnd = fuzz::ProgressiveJpeg(64, 48, 2) + jpegOneMore.substr(2);

    const struct {
        const char* what;
        std::string bytes;
        bool sound;
        uint64_t pixels;  // DeclaredPixels
    } cases[] = {
        {"GIF of the most frames a picture may have", fuzz::GifOfFrames(16, 16, uint32_t(kMaxGifFrames)), true,
         kMaxGifFrames},
        {"GIF of one frame more", fuzz::GifOfFrames(16, 16, uint32_t(kMaxGifFrames) + 1), false, 0},
        {"GIF of one frame more, without its trailer",
         fuzz::GifOfFrames(16, 16, uint32_t(kMaxGifFrames) + 1, 1, 1, false), false, 0},
        {"GIF of 100,000 frames", fuzz::GifOfFrames(16, 16, 100000), false, 0},
        {"GIF whose frames declare the most pixels together",
         replaceAll(fuzz::GifOfFrames(16, 16, largeFrames), oneByOne, large), true, kMaxPicturePixels},
        {"GIF whose frames declare more pixels together",
         replaceAll(fuzz::GifOfFrames(16, 16, largeFrames + 1), oneByOne, large), false, 0},
        {"GIF of the most frames and a comment full of introducers", commented, true, kMaxGifFrames},
        {"GIF of a local colour table full of introducers", localTable, true, 16},
        {"GIF cut in its third frame", cutInAFrame, true, 256},
        {"GIF of frames after a block no decoder reads past", unknownBlock, true, 256},
        {"JPEG of the most scans a picture may have", jpegScans, true, 64 * 48},
        {"JPEG of one scan more", jpegOneMore, false, 0},
        {"JPEG of 1,000 scans", fuzz::ProgressiveJpeg(4096, 4096, 1000), false, 0},
        {"JPEG of the most scans, their data with stuffed bytes", stuffed, true, 4096 * 4096},
        {"JPEG of the most scans holding restart markers", restarts, true, 0},
        {"JPEG of one scan more holding restart markers", restarts + scan, false, 0},
        {"JPEG of the most scans after a segment full of scan markers", application, true, 64 * 48},
        {"JPEG followed by more scans after its end", afterTheEnd, true, 64 * 48},
    };
    // Both checks run on every case; DeclaredPixels gives 0 wherever the case is refused.
    for (const auto& c : cases) {
        EXPECT_EQ(IsSoundPictureHeader(c.bytes.data(), c.bytes.size()), c.sound) << c.what;
        EXPECT_EQ(DeclaredPixels(c.bytes.data(), c.bytes.size()), c.pixels) << c.what;
    }
}

}  // namespace
