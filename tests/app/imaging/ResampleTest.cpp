/*
 * Tests Resample against values worked out by hand. Whole-factor shrinks must give alpha-weighted
 * area averages, and a same-size resample must copy. Transparent pixels must lend no colour, and
 * enlarging must interpolate between pixel centres and repeat the border. A SourceRect must pick
 * its area, and empty or invalid input must fail without touching the target.
 */
#include "app/imaging/Resample.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace imaging;
using imaging_test::NoiseImage;

namespace {

// Area average of a factor x factor block, colours weighted by alpha.
void ExpectAreaAverage(const PixelBuffer& src, const PixelBuffer& dst, int factor) {
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) {
            double sum[3] = {}, alpha = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    const uint32_t p = src.at(x * factor + i, y * factor + j);
                    const double a = Alpha(p);
                    alpha += a;
                    sum[0] += Red(p) * a;
                    sum[1] += Green(p) * a;
                    sum[2] += Blue(p) * a;
                }
            const uint32_t got = dst.at(x, y);
            // Half a unit covers rounding to the nearest integer; the extra 1e-3 absorbs
            // floating-point error.
            const double slack = 0.5 + 1e-3;
            // Alpha is the plain mean over the factor*factor block. Colours are divided by the
            // alpha sum, so each source pixel counts in proportion to its alpha.
            ASSERT_NEAR(double(Alpha(got)), alpha / (factor * factor), slack) << x << "," << y;
            // A fully transparent block has no defined colour, so only its alpha is checked.
            if (alpha == 0) continue;
            ASSERT_NEAR(double(Red(got)), sum[0] / alpha, slack) << x << "," << y;
            ASSERT_NEAR(double(Green(got)), sum[1] / alpha, slack) << x << "," << y;
            ASSERT_NEAR(double(Blue(got)), sum[2] / alpha, slack) << x << "," << y;
        }
}

}  // namespace

TEST(Resample, ShrinkingByWholeFactorsGivesAreaAverages) {
    for (bool opaque : {true, false})
        for (int factor : {2, 3, 5}) {
            // The source is exactly factor times the 12x7 target. The seed follows the factor, so
            // each case has different noise.
            const PixelBuffer src = NoiseImage(12 * factor, 7 * factor, factor, opaque);
            PixelBuffer dst(12, 7);
            ASSERT_TRUE(Resample(PixelBuffer(src).view(), dst.view()));
            ExpectAreaAverage(src, dst, factor);
        }
}

TEST(Resample, SameSizeCopiesExactly) {
    PixelBuffer src = NoiseImage(31, 9, 4, false);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 31; ++x)
            if (Alpha(src.at(x, y)) == 0) src.at(x, y) = 0;  // transparent pixels come out as 0
    PixelBuffer dst(31, 9);
    ASSERT_TRUE(Resample(src.view(), dst.view()));
    EXPECT_EQ(dst.pixels(), src.pixels());
}

// Alpha is (255+0)/2 = 127.5, which rounds to 0x80. The colour comes only from the opaque red
// pixel, giving 0x80FF0000 and no green.
TEST(Resample, TransparentPixelsLendNoColour) {
    PixelBuffer src(2, 1);
    src.at(0, 0) = 0xFFFF0000;
    src.at(1, 0) = 0x0000FF00;
    PixelBuffer dst(1, 1);
    ASSERT_TRUE(Resample(src.view(), dst.view()));
    EXPECT_EQ(dst.at(0, 0), 0x80FF0000u);
}

TEST(Resample, EnlargingInterpolatesBetweenPixelCentres) {
    PixelBuffer src(2, 1);
    src.at(0, 0) = 0xFF000000;
    src.at(1, 0) = 0xFF0000FF;
    PixelBuffer dst(4, 1);
    ASSERT_TRUE(Resample(src.view(), dst.view()));
    // Target centres fall at source x = -0.25, 0.25, 0.75, 1.25; the borders repeat outwards.
    EXPECT_EQ(dst.at(0, 0), 0xFF000000u);
    // At x = 0.25 blue is 0.25*255 = 63.75, which rounds to 0x40; at 0.75 it is 191.25, which
    // gives 0xBF.
    EXPECT_EQ(dst.at(1, 0), 0xFF000040u);
    EXPECT_EQ(dst.at(2, 0), 0xFF0000BFu);
    EXPECT_EQ(dst.at(3, 0), 0xFF0000FFu);
}

TEST(Resample, AreaOfTheSourceFillsTheTarget) {
    const PixelBuffer src = NoiseImage(16, 12, 9, true);
    PixelBuffer dst(4, 3);
    // A 4x3 area into a 4x3 target is a scale of 1 at whole-pixel offsets, so each target pixel
    // equals the source pixel at (6+x, 5+y).
    ASSERT_TRUE(Resample(PixelBuffer(src).view(), SourceRect{6, 5, 4, 3}, dst.view()));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), src.at(6 + x, 5 + y));
}

// Each third of the area is about 6.7e8 source pixels wide. The outer thirds lie wholly beyond the
// picture, so they take the repeated left and right border colours; the middle mixes both and is
// not checked.
TEST(Resample, AreasBeyondThePictureRepeatItsBorder) {
    PixelBuffer src(2, 1);
    src.at(0, 0) = 0xFF0000FF;
    src.at(1, 0) = 0xFFFF0000;
    PixelBuffer dst(3, 1);
    // Thirds of [-1e9, 1e9]: the left third lies left of the picture, the middle holds it, the right lies right.
    ASSERT_TRUE(Resample(src.view(), SourceRect{-1e9, 0, 2e9, 1}, dst.view()));
    EXPECT_EQ(dst.at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(dst.at(2, 0), 0xFFFF0000u);
}

// An empty source, an empty target, a zero-width area and a NaN coordinate each return false. The
// target keeps 0x12345678 in every pixel.
TEST(Resample, EmptyPicturesOrAreasFailAndLeaveTheTarget) {
    PixelBuffer src = NoiseImage(4, 4, 1, true);
    PixelBuffer dst(2, 2, 0x12345678);
    PixelBuffer empty;
    EXPECT_FALSE(Resample(empty.view(), dst.view()));
    EXPECT_FALSE(Resample(src.view(), empty.view()));
    EXPECT_FALSE(Resample(src.view(), SourceRect{1, 1, 0, 2}, dst.view()));
    EXPECT_FALSE(Resample(src.view(), SourceRect{std::nan(""), 1, 2, 2}, dst.view()));
    for (uint32_t p : dst.pixels()) EXPECT_EQ(p, 0x12345678u);
}
