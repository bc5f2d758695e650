#include "app/imaging/Blur.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using imaging::Alpha;
using imaging::ApplyBlur;
using imaging::BlurParams;
using imaging::PixelBuffer;
using imaging_test::Disc;
using imaging_test::NoiseImage;

TEST(Blur, ConstantOpaquePictureStaysTheSame) {
    for (float radius : {1.0f, 5.0f, 20.0f, 60.0f, 255.0f}) {
        PixelBuffer image(70, 45, 0xFF3A7FC4);
        ASSERT_TRUE(ApplyBlur(image.view(), BlurParams{radius, FALSE}));
        for (uint32_t p : image.pixels()) ASSERT_EQ(p, 0xFF3A7FC4u) << "radius " << radius;
    }
}

TEST(Blur, WithoutExpandEdgeNothingAppearsWhereAlphaWasZeroAndAlphaNeverGrows) {
    // Noise subject in the left half, transparent (with stray colour) in the right half.
    PixelBuffer image = NoiseImage(60, 40, 7, false);
    for (int y = 0; y < 40; ++y)
        for (int x = 30; x < 60; ++x) image.at(x, y) &= 0x00FFFFFF;
    const PixelBuffer before = image;
    ASSERT_TRUE(ApplyBlur(image.view(), BlurParams{12.0f, FALSE}));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint32_t was = before.at(x, y);
            const uint32_t now = image.at(x, y);
            if (Alpha(was) == 0)
                ASSERT_EQ(now, 0u) << x << "," << y;
            else
                ASSERT_LE(Alpha(now), Alpha(was)) << x << "," << y;
        }
}

TEST(Blur, SpreadEdgeKeepsTheSubjectColour) {
    // Premultiplied work: the transparent black around a red disc must not darken its soft edge.
    PixelBuffer image = Disc(80, 80, 40, 40, 20, 0xFFFF0000);
    ASSERT_TRUE(ApplyBlur(image.view(), BlurParams{10.0f, TRUE}));
    int spread = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint32_t p = image.at(x, y);
            if (Alpha(p) == 0) continue;
            if (std::hypot(x + 0.5 - 40, y + 0.5 - 40) > 21) ++spread;
            if (Alpha(p) >= 8) {
                ASSERT_EQ(p & 0x00FFFFFF, 0x00FF0000u) << x << "," << y;
            }
        }
    EXPECT_GT(spread, 0);
}

TEST(Blur, DiscKeepsItsCentreAndTotalAlpha) {
    for (float radius : {3.0f, 9.0f, 25.0f}) {
        PixelBuffer image = Disc(160, 120, 70.5, 55.25, 24, 0xFF20A040);
        double before = 0;
        for (uint32_t p : image.pixels()) before += Alpha(p);
        ASSERT_TRUE(ApplyBlur(image.view(), BlurParams{radius, TRUE}));
        double total = 0, sx = 0, sy = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double a = Alpha(image.at(x, y));
                total += a;
                sx += a * (x + 0.5);
                sy += a * (y + 0.5);
            }
        EXPECT_NEAR(total / before, 1.0, 0.01) << "radius " << radius;
        EXPECT_NEAR(sx / total, 70.5, 0.1) << "radius " << radius;
        EXPECT_NEAR(sy / total, 55.25, 0.1) << "radius " << radius;
    }
}

TEST(Blur, SoftEdgeReachesTheRadiusAndNoFurther) {
    // An opaque block on transparency: the spread outside it is at most `radius` pixels wide,
    // and the old edge lies half way down the soft edge.
    for (int radius : {4, 15, 40}) {
        PixelBuffer image(200, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) image.at(x, y) = 0xFF808080;
        ASSERT_TRUE(ApplyBlur(image.view(), BlurParams{float(radius), TRUE}));
        auto alphaAt = [&](int x) { return int(Alpha(image.at(x, 50))); };
        EXPECT_EQ(alphaAt(100 + radius), 0) << radius;
        EXPECT_GT(alphaAt(100 + radius / 2), 0) << radius;
        EXPECT_EQ(alphaAt(99 - radius), 255) << radius;
        EXPECT_LT(alphaAt(100 - radius / 2), 255) << radius;
        EXPECT_NEAR((alphaAt(99) + alphaAt(100)) / 2.0, 127.5, 1.0) << radius;
    }
}
