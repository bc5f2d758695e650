/*
 * Tests LoadHBitmapFit and LoadHBitmapFileFit, which turn picture bytes or a file into a GDI
 * bitmap fitted inside a box and never enlarged. Pictures are built in memory through GDI+
 * encoders (EncodePicture, which finds its encoder with EncoderFor). FitIntoBox fits them and
 * hands the returned bitmap to a Fitted that owns it, and ReadPixels reads the result back as
 * top-down rows masked to 0xRRGGBB. Each test holds a GdiplusSession, and SetUp requires it to be
 * live before the encoders are used. The cases cover fitted sizes, averaging, transparency,
 * refusals of damaged or oversized input, the reduced JPEG path and peak memory.
 */
#include "core/picture/ImageLoad.h"

#include "PngFile.h"
#include "TestSupport.h"
#include "core/base/DibHeader.h"
#include "core/base/GdiHandles.h"
#include "core/base/GdiplusHandles.h"
#include "core/base/Handles.h"

#include "core/picture/PictureHeaderCheck.h"
#include "fuzz/GifWriter.h"
#include "fuzz/JpegWriter.h"

#include <gtest/gtest.h>
#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::TempFolder;
using testing_support::WriteFileBytes;
namespace gp = Gdiplus::DllExports;

using PixelFn = std::function<uint32_t(int x, int y)>;  // ARGB

// Returns the CLSID of the first GDI+ encoder whose MIME type matches exactly, or a
// value-initialized CLSID when none does. GdipGetImageEncodersSize gives the byte size of one
// buffer that holds the ImageCodecInfo array and the strings it points at, so the buffer is sized
// in bytes rather than in entries.
CLSID EncoderFor(const wchar_t* mime) {
    UINT count = 0;
    UINT size = 0;
    gp::GdipGetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    gp::GdipGetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, mime) == 0) return codecs[i].Clsid;
    }
    return CLSID{};
}

// The bytes of a w x h picture in the given format, drawn pixel by pixel.
std::string EncodePicture(int w, int h, const PixelFn& pixel, const wchar_t* mime = L"image/png") {
    // Pixels are laid out row by row from the top, w to a row, which is why the stride passed to
    // GDI+ below is w * 4 bytes.
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = pixel(x, y);
    }
    Gdiplus::GpBitmap* bitmap = nullptr;
    // Any failure along the way returns an empty string, and the tests assert on that before they
    // use the bytes.
    if (gp::GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()),
                                      &bitmap) != Gdiplus::Ok)
        return {};
    // Taking ownership here disposes of the GDI+ bitmap on every return below.
    core::UniqueGdiplusImage image(bitmap);
    core::ComPtr<IStream> stream;
    // TRUE makes the stream free its HGLOBAL when the last reference goes, so the bytes must be
    // copied out before stream leaves scope.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) return {};
    const CLSID encoder = EncoderFor(mime);
    if (gp::GdipSaveImageToStream(bitmap, stream.get(), &encoder, nullptr) != Gdiplus::Ok) return {};
    STATSTG stat{};
    HGLOBAL memory = nullptr;
    // The length comes from the stream's cbSize, not from the memory block, because the HGLOBAL
    // can be larger than what was written.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.get(), &memory))) return {};
    const char* data = static_cast<const char*>(GlobalLock(memory));
    std::string bytes(data, size_t(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
    return bytes;
}

// Every pixel is the same opaque colour, encoded as PNG, so any pixel of the fitted result should
// read back as 0x3366CC.
std::string UniformPicture(int w, int h) {
    return EncodePicture(w, h, [](int, int) { return 0xFF3366CCu; });
}

// The bitmap's pixels as 0xRRGGBB, rows from the top.
std::vector<uint32_t> ReadPixels(HBITMAP bitmap, int w, int h) {
    // GetDIBits converts into the layout of the header from TopDownDib32. A copied row count other
    // than h returns an empty vector, and the callers' size assertions catch that.
    BITMAPINFO info = core::TopDownDib32(w, h);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    core::WindowDc screen(nullptr);
    if (GetDIBits(screen.get(), bitmap, 0, UINT(h), pixels.data(), &info, DIB_RGB_COLORS) != h) return {};
    // The top byte is cleared so results compare as 0xRRGGBB whatever GDI leaves in it.
    for (auto& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// LoadHBitmapFit's answer for the picture in `bytes` fitted into the box,
// with the bitmap it made owned.
struct Fitted {
    bool ok = false;
    core::UniqueBitmap bitmap;
    int width = 0;
    int height = 0;
};

// The bitmap is handed to the Fitted whether or not the load succeeded, so anything returned is
// released when the Fitted goes. Width and height are whatever LoadHBitmapFit wrote.
Fitted FitIntoBox(const std::string& bytes, int boxW, int boxH) {
    Fitted fitted;
    HBITMAP bitmap = nullptr;
    fitted.ok = LoadHBitmapFit(bytes.data(), bytes.size(), boxW, boxH, &bitmap, &fitted.width, &fitted.height);
    fitted.bitmap.reset(bitmap);
    return fitted;
}

class ImageLoad : public testing::Test {
protected:
    // An ASSERT in SetUp stops the test body from running when GDI+ failed to start.
    void SetUp() override { ASSERT_TRUE(gdiplus_.ok()); }

private:
    core::GdiplusSession gdiplus_;
};

TEST_F(ImageLoad, FitsTheBoxKeepingProportionsAndNeverEnlarges) {
    struct Case {
        int w, h, boxW, boxH, fitW, fitH;
    };
    // Worked examples: 4000 x 3000 into 200 x 200 scales by 200 / 4000 and gives 200 x 150. 201 x
    // 100 into 200 x 300 is bounded by the width, and 100 * 200 / 201 = 99.5 truncates to 99, so
    // sizes round down, not to the nearest. 1000 x 1 would come to 0.2 rows and is kept at 1.
    const Case cases[] = {
        {4000, 3000, 200, 200, 200, 150},  // wide
        {3000, 4000, 200, 200, 150, 200},  // tall
        {100, 50, 200, 200, 100, 50},      // small: unchanged
        {200, 200, 200, 200, 200, 200},    // exactly the box
        {201, 100, 200, 300, 200, 99},     // 100 / 1.005 truncated
        {300, 600, 200, 200, 100, 200},
        {1000, 1, 200, 200, 200, 1},       // a sliver keeps one row
        {1, 1000, 200, 200, 1, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " into " << c.boxW << "x" << c.boxH);
        const std::string bytes = UniformPicture(c.w, c.h);
        ASSERT_FALSE(bytes.empty());
        const Fitted fit = FitIntoBox(bytes, c.boxW, c.boxH);
        ASSERT_TRUE(fit.ok);
        EXPECT_EQ(fit.width, c.fitW);
        EXPECT_EQ(fit.height, c.fitH);
        BITMAP info{};
        // The GDI object must agree with the width and height the call reported, not just with the
        // expected numbers.
        ASSERT_TRUE(GetObjectW(fit.bitmap.get(), sizeof info, &info));
        EXPECT_EQ(info.bmWidth, c.fitW);
        EXPECT_EQ(info.bmHeight, c.fitH);
        const auto pixels = ReadPixels(fit.bitmap.get(), fit.width, fit.height);
        ASSERT_FALSE(pixels.empty());
        // The middle pixel exists even for the 1 x 200 and 200 x 1 slivers, and a uniform picture
        // should keep its colour wherever it is sampled.
        EXPECT_EQ(pixels[pixels.size() / 2], 0x3366CCu);  // the colour survives
    }
}

TEST_F(ImageLoad, ShrinkingAveragesNeighbouringPixels) {
    // One-pixel black and white columns halved: halftone gives grey where a
    // plain stretch would keep one of the two.
    const std::string bytes =
        EncodePicture(64, 64, [](int x, int) { return (x & 1) ? 0xFFFFFFFFu : 0xFF000000u; }, L"image/bmp");
    const Fitted fit = FitIntoBox(bytes, 32, 32);
    ASSERT_TRUE(fit.ok);
    const auto pixels = ReadPixels(fit.bitmap.get(), fit.width, fit.height);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    // Columns 4 to 27 of the middle row stay clear of the edges. Black and white are equal in
    // every channel, so green alone shows the mix: a value between 64 and 192 means neighbouring
    // columns were averaged, while 0 or 255 means one column was picked.
    for (int x = 4; x < 28; ++x) {
        const uint32_t green = (pixels[16 * 32 + x] >> 8) & 0xFF;
        EXPECT_GT(green, 64u) << x;
        EXPECT_LT(green, 192u) << x;
    }
}

TEST_F(ImageLoad, TransparentPixelsComeOutWhite) {
    // The left four columns are fully transparent and the right four opaque. PNG keeps the alpha,
    // so the loader has to put the result onto white for pixel 0 to read 0xFFFFFF.
    const std::string bytes = EncodePicture(8, 8, [](int x, int) { return x < 4 ? 0x00000000u : 0xFF102030u; });
    HBITMAP bitmap = nullptr;
    // Null width and height pointers are accepted. 8 x 8 fits into 100 x 100 unchanged, so pixel 0
    // comes from the transparent half and pixel 7 from the opaque half.
    ASSERT_TRUE(LoadHBitmapFit(bytes.data(), bytes.size(), 100, 100, &bitmap, nullptr, nullptr));
    core::UniqueGdiObject owned(bitmap);
    const auto pixels = ReadPixels(bitmap, 8, 8);
    ASSERT_EQ(pixels.size(), 64u);
    EXPECT_EQ(pixels[0], 0xFFFFFFu);
    EXPECT_EQ(pixels[7], 0x102030u);
}

TEST_F(ImageLoad, Refusals) {
    const std::string picture = UniformPicture(10, 10);
    const std::string garbage = "this is not a picture at all, just some text bytes";
    // Sentinel values: bitmap starts non-null to show that a failed call clears it, and width
    // starts at -1 to show that a failed call leaves it untouched.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    int width = -1;
    EXPECT_FALSE(LoadHBitmapFit(garbage.data(), garbage.size(), 100, 100, &bitmap, &width, nullptr));
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(width, -1);
    // Twenty bytes keep the PNG signature but cut its header chunk short.
    const std::string truncated = picture.substr(0, 20);
    EXPECT_FALSE(LoadHBitmapFit(truncated.data(), truncated.size(), 100, 100, &bitmap, nullptr, nullptr));
    // Zero length, a null bitmap pointer and a zero box width are each refused, and bitmap is
    // still null after them.
    EXPECT_FALSE(LoadHBitmapFit(picture.data(), 0, 100, 100, &bitmap, nullptr, nullptr));
    EXPECT_FALSE(LoadHBitmapFit(picture.data(), picture.size(), 100, 100, nullptr, &width, nullptr));
    EXPECT_FALSE(LoadHBitmapFit(picture.data(), picture.size(), 0, 100, &bitmap, nullptr, nullptr));
    EXPECT_EQ(bitmap, nullptr);
}

// 54 bytes: file and info headers of a 4 x 4, 24-bit picture whose pixel
// data is said to start at 0x0008003E, far past the end.
std::string BmpWithDataPastTheEnd() {
    // Only the fields written below are set; compression, image size and palette counts stay zero.
    std::string bytes(54, '\0');
    // Writes value little-endian in width bytes, the byte order BMP headers use.
    auto put = [&bytes](size_t at, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 54, 4);          // file size
    put(10, 0x0008003E, 4);  // pixel data offset
    put(14, 40, 4);         // info header size
    put(18, 4, 4);          // width
    put(22, 4, 4);          // height
    put(26, 1, 2);          // planes
    put(28, 24, 2);         // bits per pixel
    return bytes;
}

// Reads a picture kept in the fixtures folder of the source tree.
std::string Fixture(const wchar_t* name) {
    return testing_support::ReadFileBytes(testing_support::SourcePath(std::wstring(L"tests\\core\\fixtures\\") + name));
}

TEST_F(ImageLoad, DamagedPicturesFailToLoad) {
    // Hash-like noise gives every codec a large file, so each cut point below lands inside real
    // data. The size assertions that follow check this.
    const PixelFn noise = [](int x, int y) { return 0xFF000000u | uint32_t(x * 2654435761u ^ y * 40503u); };
    const std::string png = EncodePicture(64, 64, noise);
    const std::string jpeg = EncodePicture(64, 64, noise, L"image/jpeg");
    const std::string bmp = EncodePicture(16, 16, noise, L"image/bmp");
    ASSERT_GT(png.size(), 100u);
    ASSERT_GT(jpeg.size(), 1000u);
    ASSERT_GT(bmp.size(), 100u);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A BMP's two headers take 54 bytes, so bmp.substr(0, 54) keeps only headers. A PNG's
    // signature and header chunk take 33 bytes, so the PNG case ends right after them.
    const Case cases[] = {
        {"BMP with its pixel data past the end", BmpWithDataPastTheEnd()},
        {"BMP without its pixels", bmp.substr(0, 54)},
        {"BMP cut in its pixels", bmp.substr(0, bmp.size() / 2)},
        {"PNG cut after its header chunk", png.substr(0, 33)},
        {"PNG cut in its data", png.substr(0, png.size() / 2)},
        {"JPEG cut after its tables", jpeg.substr(0, 300)},
        {"JPEG cut in its scan", jpeg.substr(0, jpeg.size() / 2)},
        // Found by the fuzz run: Wine's decoders wrote past their buffers or
        // freed a block twice on these.
        {"icon whose image is INT_MIN rows high", Fixture(L"icon-height-intmin.ico")},
        {"BMP of 16 x 1,073,741,832 pixels", Fixture(L"bitmap-huge-height.bmp")},
        {"TIFF with a tag of 2^31 values", Fixture(L"tiff-huge-count.tif")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same non-null sentinel as in Refusals: each failure must also clear the output.
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        EXPECT_FALSE(LoadHBitmapFit(c.bytes.data(), c.bytes.size(), 100, 100, &bitmap, nullptr, nullptr));
        EXPECT_EQ(bitmap, nullptr);
    }
}

// The picture as GDI+ decodes it, stored again as a BMP: LoadHBitmapFit
// takes that one the full-size way.
std::string AsBitmapFile(const std::string& bytes) {
    // Decodes the picture through GDI+ and copies its pixels out as 32-bit ARGB rows, then
    // re-encodes them as BMP. The copy is needed because EncodePicture draws from a pixel
    // function, and the locked bits are released before that function runs.
    core::ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) return {};
    ULONG written = 0;
    if (FAILED(stream->Write(bytes.data(), ULONG(bytes.size()), &written))) return {};
    Gdiplus::GpBitmap* decoded = nullptr;
    if (gp::GdipCreateBitmapFromStream(stream.get(), &decoded) != Gdiplus::Ok) return {};
    core::UniqueGdiplusImage image(decoded);
    UINT w = 0;
    UINT h = 0;
    gp::GdipGetImageWidth(decoded, &w);
    gp::GdipGetImageHeight(decoded, &h);
    std::vector<uint32_t> pixels(size_t(w) * h);
    Gdiplus::BitmapData data{};
    const Gdiplus::GpRect all(0, 0, INT(w), INT(h));
    // Locking in PixelFormat32bppARGB has GDI+ convert whatever format it decoded. Stride can
    // differ from w * 4, so each row is copied from its own offset.
    if (gp::GdipBitmapLockBits(decoded, &all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) !=
        Gdiplus::Ok)
        return {};
    for (UINT y = 0; y < h; ++y)
        std::memcpy(&pixels[size_t(y) * w], static_cast<const char*>(data.Scan0) + ptrdiff_t(y) * data.Stride, w * 4);
    gp::GdipBitmapUnlockBits(decoded, &data);
    return EncodePicture(int(w), int(h), [&](int x, int y) { return pixels[size_t(y) * w + x]; }, L"image/bmp");
}

// A smooth picture: slow waves of colour, as in a photo's sky or skin.
uint32_t Smooth(int x, int y) {
    // Each wave stays between 27 and 227 (127.5 plus or minus 100), so no channel clips. The long
    // periods keep neighbouring pixels close, which lets different averaging borders still agree
    // within a few levels.
    const auto wave = [](double t) { return uint32_t(127.5 + 100.0 * std::sin(t)); };
    return 0xFF000000u | wave(x / 150.0) << 16 | wave(y / 120.0 + 1.0) << 8 | wave((x + y) / 200.0 + 2.0);
}

// Returns the largest absolute difference in any of the three low bytes, over the pixels both
// vectors have; the shorter vector bounds the loop.
int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        for (int c = 0; c < 3; ++c) {
            const int da = int((a[i] >> (8 * c)) & 0xFF) - int((b[i] >> (8 * c)) & 0xFF);
            largest = std::max(largest, std::abs(da));
        }
    }
    return largest;
}

TEST_F(ImageLoad, ALargeJpegReducedWhileDecodingMatchesTheFullDecodeShrunk) {
    // The same JPEG is fitted twice. Fitted directly, the loader can decode it at a reduced scale;
    // as the BMP of its full decode, it must be shrunk from full size. The two results have to
    // agree in size and nearly in colour.
    const std::string jpeg = EncodePicture(1600, 1200, &Smooth, L"image/jpeg");
    const std::string full = AsBitmapFile(jpeg);
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(full.empty());
    struct Case {
        int boxW, boxH, fitW, fitH;
    };
    // 1600 x 1200 into 200 x 200 needs 200 x 150, exactly 1/8. Into 150 x 20 the height limits it:
    // 1600 * 20 / 1200 = 26.7, truncated to 26.
    const Case cases[] = {
        {200, 200, 200, 150},  // decoded at 1/8: 200 x 150
        {300, 300, 300, 225},  // at 1/4: 400 x 300, then averaged
        {700, 700, 700, 525},  // at 1/2
        {150, 20, 26, 20},     // at 1/8, then averaged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << c.boxW << "x" << c.boxH);
        const Fitted reduced = FitIntoBox(jpeg, c.boxW, c.boxH);
        ASSERT_TRUE(reduced.ok);
        EXPECT_EQ(reduced.width, c.fitW);
        EXPECT_EQ(reduced.height, c.fitH);
        const Fitted shrunk = FitIntoBox(full, c.boxW, c.boxH);
        ASSERT_TRUE(shrunk.ok);
        ASSERT_EQ(shrunk.width, c.fitW);
        ASSERT_EQ(shrunk.height, c.fitH);
        const auto a = ReadPixels(reduced.bitmap.get(), shrunk.width, shrunk.height);
        const auto b = ReadPixels(shrunk.bitmap.get(), shrunk.width, shrunk.height);
        ASSERT_EQ(a.size(), size_t(shrunk.width) * size_t(shrunk.height));
        ASSERT_EQ(b.size(), a.size());
        // Within a few levels: the reduced picture's pixels fall on other
        // borders of the averaged spans than the full picture's.
        EXPECT_LE(LargestDifference(a, b), 4);
    }
}

TEST_F(ImageLoad, JpegsFitTheBoxLikeOtherPictures) {
    struct Case {
        int w, h, boxW, boxH, fitW, fitH;
    };
    // 1601 x 1200 into 200 x 300 is bounded by the width: 1200 * 200 / 1601 = 149.9, truncated to
    // 149. 300 x 200 into 200 x 200 gives 200 * 200 / 300 = 133.3, so 133.
    const Case cases[] = {
        {1600, 1200, 200, 200, 200, 150},
        {1200, 1600, 200, 200, 150, 200},
        {1601, 1200, 200, 300, 200, 149},  // 1200 / 8.005 truncated
        {1000, 8, 200, 200, 200, 1},       // a sliver keeps one row
        {8, 1000, 200, 200, 1, 200},
        {100, 50, 200, 200, 100, 50},      // small: unchanged
        {300, 200, 200, 200, 200, 133},    // not far larger: decoded whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " into " << c.boxW << "x" << c.boxH);
        // A flat colour survives JPEG only approximately, hence the tolerance of 3 on the middle
        // pixel.
        const std::string bytes = EncodePicture(c.w, c.h, [](int, int) { return 0xFF3366CCu; }, L"image/jpeg");
        ASSERT_FALSE(bytes.empty());
        const Fitted fit = FitIntoBox(bytes, c.boxW, c.boxH);
        ASSERT_TRUE(fit.ok);
        EXPECT_EQ(fit.width, c.fitW);
        EXPECT_EQ(fit.height, c.fitH);
        const auto pixels = ReadPixels(fit.bitmap.get(), fit.width, fit.height);
        ASSERT_EQ(pixels.size(), size_t(fit.width) * size_t(fit.height));
        EXPECT_LE(LargestDifference({pixels[pixels.size() / 2]}, {0x3366CCu}), 3);
    }
}

TEST_F(ImageLoad, ADamagedLargeJpegFailsToLoad) {
    const std::string jpeg = EncodePicture(1600, 1200, &Smooth, L"image/jpeg");
    // The first start-of-scan marker divides the file. Cutting halfway before it loses tables, and
    // cutting halfway between it and the end loses part of the scan; at 1600 x 1200 into 200 x 200
    // both cuts meet the reduced path.
    const size_t scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    const std::string cases[] = {jpeg.substr(0, scan / 2), jpeg.substr(0, (scan + jpeg.size()) / 2)};
    for (const std::string& bytes : cases) {
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        EXPECT_FALSE(LoadHBitmapFit(bytes.data(), bytes.size(), 200, 200, &bitmap, nullptr, nullptr)) << bytes.size();
        EXPECT_EQ(bitmap, nullptr);
    }
}

TEST_F(ImageLoad, JpegsOfOtherKindsStillLoad) {
    // Grey is decoded reduced; CMYK is left to GDI+.
    for (const wchar_t* name : {L"jpeg-grey.jpg", L"jpeg-cmyk.jpg", L"jpeg-progressive.jpg"}) {
        SCOPED_TRACE(testing::Message() << name);
        // Each fixture is 65 x 49, so an 8 x 8 box gives 8 x 6 (49 * 8 / 65 = 6.03), whichever
        // decoder the file goes to.
        const Fitted fit = FitIntoBox(Fixture(name), 8, 8);
        ASSERT_TRUE(fit.ok);
        EXPECT_EQ(fit.width, 8);
        EXPECT_EQ(fit.height, 6);
    }
}

TEST_F(ImageLoad, FromAFile) {
    TempFolder folder;
    const std::wstring path = folder.file(L"picture.png");
    // 400 x 100 into 200 x 200 is bounded by the width and halves both sides, to 200 x 50.
    ASSERT_TRUE(WriteFileBytes(path, UniformPicture(400, 100)));
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(LoadHBitmapFileFit(path.c_str(), 200, 200, &bitmap, &width, &height));
    core::UniqueGdiObject owned(bitmap);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 50);

    // The handle from the first call is now owned by owned. A missing file and an empty file must
    // both fail, and the first failure clears bitmap again.
    EXPECT_FALSE(LoadHBitmapFileFit(folder.file(L"missing.png").c_str(), 200, 200, &bitmap, &width, &height));
    EXPECT_EQ(bitmap, nullptr);
    const std::wstring empty = folder.file(L"empty.png");
    ASSERT_TRUE(WriteFileBytes(empty, ""));
    EXPECT_FALSE(LoadHBitmapFileFit(empty.c_str(), 200, 200, &bitmap, &width, &height));
}

// A GIF's frames and a JPEG's scans are counted before any decoder walks
// them (GDI+, or libjpeg-turbo for a JPEG far larger than its box): one
// more than a picture may have, and nothing loads.
TEST_F(ImageLoad, PicturesOfMoreFramesOrScansThanAPictureMayHaveAreRefused) {
    // Each case pairs a picture exactly at its limit with one that has a single extra frame or
    // scan.
    const struct {
        const char* what;
        std::string most;  // loads
        std::string more;  // does not
    } cases[] = {
        {"GIF", fuzz::GifOfFrames(64, 48, uint32_t(kMaxGifFrames)), fuzz::GifOfFrames(64, 48, uint32_t(kMaxGifFrames) + 1)},
        {"JPEG", fuzz::ProgressiveJpeg(640, 480, uint32_t(kMaxJpegScans)),
         fuzz::ProgressiveJpeg(640, 480, uint32_t(kMaxJpegScans) + 1)},
    };
    for (const auto& c : cases) {
        // The 8 box makes the 640 x 480 JPEG far larger than its box, and the 1000 box leaves it
        // whole, so the limit is met on both decoding paths.
        for (const int box : {8, 1000}) {
            SCOPED_TRACE(testing::Message() << c.what << " into " << box);
            EXPECT_TRUE(FitIntoBox(c.most, box, box).ok);
            HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
            EXPECT_FALSE(LoadHBitmapFit(c.more.data(), c.more.size(), box, box, &bitmap, nullptr, nullptr));
            EXPECT_EQ(bitmap, nullptr);
        }
    }
}

// An 8192 x 8192 picture of 1-bit grey (1 MB as a file), its top half white,
// fitted into a 4096 x 4096 box: the fit needs memory for the box, not for
// a 32-bit copy of the picture (256 MB) or sums for each of its rows
// (805 MB, which ran out), and keeps top and bottom where they were.
TEST_F(ImageLoad, ALargePictureIsShrunkInMemoryForTheBox) {
    constexpr uint32_t kSide = 8192;
    std::string rows;
    // Each PNG row is a zero filter byte followed by kSide / 8 bytes of packed 1-bit pixels, all
    // set in the top half and clear in the bottom.
    for (uint32_t y = 0; y < kSide; ++y) {
        rows += '\0';
        rows += std::string(kSide / 8, y < kSide / 2 ? '\xFF' : '\0');
    }
    // compressBound leaves room for the worst case; level 1 keeps compressing the roughly 8 MB of
    // rows quick.
    std::string packed(compressBound(uLong(rows.size())), '\0');
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                        reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()), 1),
              Z_OK);
    packed.resize(packedSize);
    const std::string png = testing_support::PngStart(kSide, kSide, 1, 0) + testing_support::PngChunk("IDAT", packed) +
                            testing_support::PngChunk("IEND", "");
    rows = std::string();

    PROCESS_MEMORY_COUNTERS before{};
    before.cb = sizeof before;
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
    Fitted fit;
    ASSERT_NO_THROW(fit = FitIntoBox(png, 4096, 4096));
    PROCESS_MEMORY_COUNTERS after{};
    after.cb = sizeof after;
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
    // The peak working set may grow across the load by less than 8192 * 8192 * 4 bytes, the size
    // of one 32-bit copy of the picture. Peak is measured because it counts memory the load freed
    // before returning.
    EXPECT_LT(after.PeakWorkingSetSize - before.PeakWorkingSetSize, SIZE_T(kSide) * kSide * 4);

    ASSERT_TRUE(fit.ok);
    EXPECT_EQ(fit.width, 4096);
    EXPECT_EQ(fit.height, 4096);
    const auto pixels = ReadPixels(fit.bitmap.get(), fit.width, fit.height);
    ASSERT_EQ(pixels.size(), size_t(4096) * 4096);
    // Rows 2047 and 2048 sit on either side of the halfway line, so a flipped or shifted result
    // fails here.
    for (const int y : {0, 1000, 2047, 2048, 3000, 4095}) {
        EXPECT_EQ(pixels[size_t(y) * 4096 + 1234], y < 2048 ? 0xFFFFFFu : 0u) << "row " << y;
    }
}

}  // namespace
