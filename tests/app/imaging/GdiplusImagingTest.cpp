/*
 * Checks the GDI+ bitmap wrappers by running them on a bitmap and comparing the pixels they leave
 * with those from the plain PixelBuffer kernels run on the same input. SetUp starts GDI+ and
 * TearDown shuts it down, so each test has a live GDI+ session. MakeBitmap and Read carry pixels
 * into and out of a bitmap through LockedBitmap and CopyPixels.
 */
#include "app/imaging/GdiplusImaging.h"

#include "app/imaging/Blur.h"
#include "app/imaging/Resample.h"
#include "app/imaging/Sharpen.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace imaging;
using imaging_test::NoiseImage;

namespace {

class GdiplusImaging : public testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        // A failed startup stops the test here. TearDown shuts GDI+ down only when token_ is
        // nonzero.
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override {
        if (token_) Gdiplus::GdiplusShutdown(token_);
    }

    // A bitmap of `format` holding the pixels (converted by GDI+).
    static std::unique_ptr<Gdiplus::Bitmap> MakeBitmap(const PixelBuffer& pixels, Gdiplus::PixelFormat format) {
        // A Bitmap constructor cannot return an error, so the status is read straight afterwards
        // and a failure gives null.
        std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(pixels.width(), pixels.height(), format));
        if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
        LockedBitmap locked(bitmap.get(), Gdiplus::ImageLockModeWrite);
        if (!locked.ok()) return nullptr;
        // The source view is taken on a copy, as the tests below do with PixelBuffer(pixels)
        // wherever a const buffer is the source.
        PixelBuffer copy = pixels;
        CopyPixels(copy.view(), locked.view());
        // locked is a local, so it is destroyed when the function exits, before the caller uses
        // the bitmap.
        return bitmap;
    }

    static PixelBuffer Read(Gdiplus::Bitmap* bitmap) {
        LockedBitmap locked(bitmap, Gdiplus::ImageLockModeRead);
        // A failed lock gives an empty buffer, so a comparison against the expected pixels fails
        // instead of reading a bitmap that was never locked.
        if (!locked.ok()) return {};
        PixelBuffer copy(locked.view().width, locked.view().height);
        CopyPixels(locked.view(), copy.view());
        return copy;
    }

private:
    // Written by GdiplusStartup; 0 until then.
    ULONG_PTR token_ = 0;
};

}  // namespace

TEST_F(GdiplusImaging, ResizeKeepsTheFormatAndGivesTheAskedSize) {
    // The noise is opaque, so the 24-bit bitmap loses no alpha and both formats can be held to the
    // same expected pixels.
    const PixelBuffer pixels = NoiseImage(40, 30, 2, true);
    for (Gdiplus::PixelFormat format : {PixelFormat32bppARGB, PixelFormat24bppRGB}) {
        auto source = MakeBitmap(pixels, format);
        ASSERT_TRUE(source);
        std::unique_ptr<Gdiplus::Bitmap> resized(ResizeBitmap(source.get(), 20, 15));
        ASSERT_TRUE(resized);
        EXPECT_EQ(resized->GetWidth(), 20u);
        EXPECT_EQ(resized->GetHeight(), 15u);
        EXPECT_EQ(resized->GetPixelFormat(), format);
        PixelBuffer expected(20, 15);
        // The expected picture is what Resample makes of the same pixels; the bitmap result must
        // match it exactly, not merely come close.
        ASSERT_TRUE(Resample(PixelBuffer(pixels).view(), expected.view()));
        EXPECT_EQ(Read(resized.get()).pixels(), expected.pixels());
    }
}

// An 8-bit indexed source is resized into 32-bit ARGB. A zero width or a null source gives null.
TEST_F(GdiplusImaging, ResizeOfAnIndexedPictureGivesArgbAndEmptySizesFail) {
    std::unique_ptr<Gdiplus::Bitmap> indexed(new Gdiplus::Bitmap(8, 8, PixelFormat8bppIndexed));
    ASSERT_EQ(indexed->GetLastStatus(), Gdiplus::Ok);
    std::unique_ptr<Gdiplus::Bitmap> resized(ResizeBitmap(indexed.get(), 4, 4));
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(ResizeBitmap(indexed.get(), 0, 4), nullptr);
    EXPECT_EQ(ResizeBitmap(nullptr, 4, 4), nullptr);
}

TEST_F(GdiplusImaging, CropToSizeScalesTheFrameToThePresetSize) {
    const PixelBuffer pixels = NoiseImage(80, 60, 6, true);
    auto source = MakeBitmap(pixels, PixelFormat24bppRGB);
    ASSERT_TRUE(source);
    // The fields are x, y, width and height, so the frame spans x 10.5 to 51.8 and y 4 to 54
    // inside the 80x60 picture. Its fractional edges go through the same Resample overload as the
    // expected picture.
    const SourceRect frame{10.5, 4.0, 41.3, 50.0};
    std::unique_ptr<Gdiplus::Bitmap> cropped(CropToSize(source.get(), frame, 26, 38));
    ASSERT_TRUE(cropped);
    // The result is ARGB even though the source is 24-bit.
    EXPECT_EQ(cropped->GetPixelFormat(), PixelFormat32bppARGB);
    PixelBuffer expected(26, 38);
    ASSERT_TRUE(Resample(PixelBuffer(pixels).view(), frame, expected.view()));
    EXPECT_EQ(Read(cropped.get()).pixels(), expected.pixels());
    // A frame of zero width gives null.
    EXPECT_EQ(CropToSize(source.get(), SourceRect{0, 0, 0, 10}, 26, 38), nullptr);
}

// The pixel 0x40102030 keeps its alpha 0x40 and takes the colour's RGB, giving 0x4000FF00. The
// zero pixel stays 0, and the source bitmap keeps its own pixels.
TEST_F(GdiplusImaging, SilhouetteIsANewArgbBitmap) {
    PixelBuffer pixels(2, 1);
    pixels.at(0, 0) = 0x40102030;
    auto source = MakeBitmap(pixels, PixelFormat32bppARGB);
    ASSERT_TRUE(source);
    std::unique_ptr<Gdiplus::Bitmap> silhouette(ColorizeSilhouette(0xFF00FF00, source.get()));
    ASSERT_TRUE(silhouette);
    const PixelBuffer out = Read(silhouette.get());
    EXPECT_EQ(out.at(0, 0), 0x4000FF00u);
    EXPECT_EQ(out.at(1, 0), 0u);
    EXPECT_EQ(Read(source.get()).at(0, 0), 0x40102030u);
}

// Each effect works in place. The expected buffer goes through the same blur and then sharpen, so
// the second comparison also covers the state the first step left.
TEST_F(GdiplusImaging, EffectsRunOnTheBitmapsPixels) {
    const PixelBuffer pixels = NoiseImage(50, 20, 8, false);
    auto bitmap = MakeBitmap(pixels, PixelFormat32bppARGB);
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(ApplyEffect(bitmap.get(), BlurParams{4.0f, TRUE}));
    PixelBuffer expected = pixels;
    ASSERT_TRUE(ApplyBlur(expected.view(), BlurParams{4.0f, TRUE}));
    EXPECT_EQ(Read(bitmap.get()).pixels(), expected.pixels());
    ASSERT_TRUE(ApplyEffect(bitmap.get(), SharpenParams{2.0f, 70.0f}));
    ASSERT_TRUE(ApplySharpen(expected.view(), SharpenParams{2.0f, 70.0f}));
    EXPECT_EQ(Read(bitmap.get()).pixels(), expected.pixels());
    // A null bitmap returns false whatever the parameters.
    EXPECT_FALSE(ApplyEffect(nullptr, ColorMatrix{}));
}

// A source one column narrower than the result makes the call fail and leaves the result as it
// was. With a 6x4 source, the all-black mask copies the source into every pixel.
TEST_F(GdiplusImaging, BrushMaskWithATooSmallSourceLeavesTheResult) {
    auto result = MakeBitmap(PixelBuffer(6, 4, 0x80112233), PixelFormat32bppARGB);
    auto source = MakeBitmap(PixelBuffer(5, 4, 0xFF445566), PixelFormat32bppARGB);
    auto mask = MakeBitmap(PixelBuffer(6, 4, 0xFF000000), PixelFormat32bppARGB);
    ASSERT_TRUE(result && source && mask);
    EXPECT_FALSE(ApplyBrushMask(result.get(), source.get(), mask.get()));
    EXPECT_EQ(Read(result.get()).pixels(), PixelBuffer(6, 4, 0x80112233).pixels());
    auto wide = MakeBitmap(PixelBuffer(6, 4, 0xFF445566), PixelFormat32bppARGB);
    EXPECT_TRUE(ApplyBrushMask(result.get(), wide.get(), mask.get()));
    EXPECT_EQ(Read(result.get()).pixels(), PixelBuffer(6, 4, 0xFF445566).pixels());
}
