#include "app/imaging/Blur.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

using imaging::Alpha;
using imaging::ApplyBlur;
using imaging::BlurInto;
using imaging::BlurParams;
using imaging::PixelBuffer;
using imaging_test::Disc;
using imaging_test::NoiseImage;

namespace {

// The blur's documented formula written plainly, in exact integers: per
// direction three boxes whose half-widths add up to the radius, over the line
// extended by its edge pixel (or by transparency with expandEdge), on colours
// premultiplied by alpha and rounded to 8 bits between the directions.
class ReferenceBlur {
public:
    ReferenceBlur(int radius, bool expandEdge) : reach_(radius), expand_(expandEdge) {
        for (int i = 0; i < 3; ++i) {
            half_[i] = radius / 3 + (i < radius % 3 ? 1 : 0);
            weight_ *= 2 * half_[i] + 1;
        }
    }

    // Channels B, G, R, A of each pixel: straight colour and alpha in, blurred out.
    PixelBuffer Run(const PixelBuffer& in) const {
        const int w = in.width(), h = in.height();
        std::vector<long long> rows(size_t(w) * h * 4);  // premultiplied, blurred along the rows
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 4; ++c) {
                std::vector<long long> line(w);
                for (int x = 0; x < w; ++x) line[x] = Premultiplied(in.at(x, y), c);
                line = Boxes(line);
                for (int x = 0; x < w; ++x) rows[(size_t(y) * w + x) * 4 + c] = (2 * line[x] + weight_) / (2 * weight_);
            }
        PixelBuffer out(w, h);
        for (int x = 0; x < w; ++x) {
            std::vector<long long> sums[4];
            for (int c = 0; c < 4; ++c) {
                std::vector<long long> line(h);
                for (int y = 0; y < h; ++y) line[y] = rows[(size_t(y) * w + x) * 4 + c];
                sums[c] = Boxes(line);
            }
            for (int y = 0; y < h; ++y) {
                const long long a = sums[3][y];
                uint32_t alpha = uint32_t((2 * a + weight_) / (2 * weight_));
                if (!expand_) alpha = std::min(alpha, Alpha(in.at(x, y)));
                if (alpha == 0) continue;
                uint32_t px = alpha << 24;
                for (int c = 0; c < 3; ++c) px |= uint32_t(std::lround(double(sums[c][y]) * 255.0 / double(a))) << (8 * c);
                out.at(x, y) = px;
            }
        }
        return out;
    }

private:
    static long long Premultiplied(uint32_t px, int channel) {
        const long long a = Alpha(px);
        const long long v = channel == 3 ? 255 : (px >> (8 * channel)) & 0xFF;
        return (2 * v * a + 255) / 510;
    }

    std::vector<long long> Boxes(const std::vector<long long>& line) const {
        const int n = int(line.size());
        std::vector<long long> padded(size_t(n) + 2 * reach_);
        for (int i = 0; i < int(padded.size()); ++i) {
            const int at = i - reach_;
            padded[i] = at >= 0 && at < n ? line[at] : expand_ ? 0 : line[std::clamp(at, 0, n - 1)];
        }
        for (int h : half_) {
            std::vector<long long> next(padded.size() - 2 * h);
            for (size_t i = 0; i < next.size(); ++i)
                for (int d = 0; d <= 2 * h; ++d) next[i] += padded[i + d];
            padded = next;
        }
        return padded;
    }

    int reach_;
    bool expand_;
    int half_[3] = {};
    long long weight_ = 1;
};

}  // namespace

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

TEST(Blur, EveryRadiusComputesThreeRunningBoxes) {
    // Radii up to 23 sum in 16-bit lanes (the longest box in 32-bit ones from radius 9),
    // longer ones in 32-bit lanes: each must give the documented result, on both sides of
    // each switch, on odd sizes, on pictures narrower than the boxes and on pictures large
    // enough to be shared out between threads.
    const struct {
        int width, height;
        std::vector<int> radii;
    } cases[] = {
        {37, 23, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 22, 23, 24, 25}},
        {3, 5, {1, 5, 8, 9, 23, 24}},
        {1, 1, {4, 9, 24}},
        {290, 260, {5, 9, 24}},
    };
    for (const auto& c : cases)
        for (int radius : c.radii)
            for (BOOL expand : {FALSE, TRUE}) {
                const PixelBuffer in = NoiseImage(c.width, c.height, uint32_t(radius), false);
                const PixelBuffer expected = ReferenceBlur(radius, expand != FALSE).Run(in);
                PixelBuffer image = in;
                ASSERT_TRUE(ApplyBlur(image.view(), BlurParams{float(radius), expand}));
                int worst = 0;
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) {
                        const uint32_t got = image.at(x, y), want = expected.at(x, y);
                        ASSERT_EQ(Alpha(got), Alpha(want)) << c.width << "x" << c.height << " radius " << radius
                                                           << " expand " << expand << " at " << x << "," << y;
                        for (int shift : {0, 8, 16})
                            worst = std::max(worst, std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)));
                    }
                // A colour exactly half way between two levels may round either way.
                EXPECT_LE(worst, 1) << c.width << "x" << c.height << " radius " << radius << " expand " << expand;
            }
}

TEST(Blur, IntoHandsOverEveryPixelOnceAndLeavesThePicture) {
    // Radius 0 hands over the picture itself; 3 and 12 blur in 16-bit lanes, 30 blurs a copy.
    for (float radius : {0.0f, 3.0f, 12.0f, 30.0f})
        for (BOOL expand : {FALSE, TRUE}) {
            PixelBuffer image = NoiseImage(300, 230, 4, false);
            const PixelBuffer before = image;
            PixelBuffer expected = image;
            ASSERT_TRUE(ApplyBlur(expected.view(), BlurParams{radius, expand}));
            PixelBuffer handed(300, 230);
            std::vector<std::atomic<int>> times(size_t(300) * 230);
            std::atomic<int> changedWhileRunning{0};
            ASSERT_TRUE(BlurInto(image.view(), BlurParams{radius, expand},
                                 [&](int y, int x, int count, const uint32_t* blurred) {
                                     for (int i = 0; i < count; ++i) {
                                         if (image.at(x + i, y) != before.at(x + i, y)) changedWhileRunning.fetch_add(1);
                                         handed.at(x + i, y) = blurred[i];
                                         times[size_t(y) * 300 + x + i].fetch_add(1);
                                     }
                                 }));
            EXPECT_EQ(changedWhileRunning.load(), 0) << radius;
            for (const auto& t : times) ASSERT_EQ(t.load(), 1) << "radius " << radius << " expand " << expand;
            EXPECT_EQ(handed.pixels(), expected.pixels()) << "radius " << radius << " expand " << expand;
            EXPECT_EQ(image.pixels(), before.pixels()) << "radius " << radius << " expand " << expand;
        }
}
