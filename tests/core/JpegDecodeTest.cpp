/*
 * Tests the reduced JPEG decoder. JpegReductionFor picks a scale, ReadJpegSize reads the declared
 * size, and DecodeJpegReduced decodes at 1/1, 1/2, 1/4 or 1/8 into a JpegPixels with a width, a
 * height and row-major pixels. Reduced output is checked against block means of the full decode.
 * Grey output must have equal channels, and baseline and progressive storage of the same picture
 * must decode the same. Failures must leave the output empty.
 */
#include "core/picture/JpegDecode.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// 65 x 49 pictures made by ImageMagick: a colour gradient stored baseline
// and progressive (the same coefficients), its grey form, and a plain
// colour stored as CMYK.
std::string Fixture(const wchar_t* name) {
    return testing_support::ReadFileBytes(testing_support::SourcePath(std::wstring(L"tests\\core\\fixtures\\") + name));
}

// Channel 0 is the lowest byte of the pixel, channel 2 the third.
int Channel(uint32_t pixel, int c) { return int((pixel >> (8 * c)) & 0xFF); }

// The largest channel difference between `reduced` and the means of the
// blocks of `full` that its pixels stand for.
int LargestDifferenceFromBlockMeans(const JpegPixels& full, const JpegPixels& reduced, int reduction) {
    int largest = 0;
    for (int y = 0; y < reduced.height; ++y) {
        for (int x = 0; x < reduced.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                int count = 0;
                // Blocks at the right and bottom edges are clipped to the picture, so count can be
                // less than reduction squared: 65 = 8 * 8 + 1, so at 1/8 the last column of blocks
                // is one pixel wide.
                for (int sy = y * reduction; sy < std::min(full.height, (y + 1) * reduction); ++sy) {
                    for (int sx = x * reduction; sx < std::min(full.width, (x + 1) * reduction); ++sx) {
                        sum += Channel(full.pixels[size_t(sy) * full.width + sx], c);
                        ++count;
                    }
                }
                // Adding half the count before dividing rounds to the nearest level.
                const int mean = (sum + count / 2) / count;
                const int got = Channel(reduced.pixels[size_t(y) * reduced.width + x], c);
                largest = std::max(largest, std::abs(got - mean));
            }
        }
    }
    return largest;
}

TEST(JpegDecode, ReductionIsTheLargestThatStillCoversTheSize) {
    struct Case {
        int w, h, minW, minH, reduction;
    };
    // 1600 x 1200 with a minimum of 400 x 300 is met exactly at 1/4, while 1/8 gives 200 x 150,
    // too small. 1001 at 1/8 rounds up to 126 and still covers 126. 1000 at 1/8 gives only 125, so
    // that case falls back to 1/4.
    const Case cases[] = {
        {4000, 3000, 200, 150, 8},  // 500 x 375
        {3000, 4000, 150, 200, 8},
        {1600, 1200, 400, 300, 4},  // 1/8 would give 200 x 150
        {1000, 1000, 500, 500, 2},
        {1000, 1000, 501, 500, 1},
        {1001, 1001, 126, 126, 8},  // 1001 / 8 rounds up to 126
        {1000, 1000, 126, 126, 4},
        {1000, 8, 200, 1, 4},       // a sliver: 250 x 2
        {65, 49, 65, 49, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JpegReductionFor(c.w, c.h, c.minW, c.minH), c.reduction)
            << c.w << "x" << c.h << " to " << c.minW << "x" << c.minH;
    }
}

TEST(JpegDecode, ReadsTheDeclaredSize) {
    for (const wchar_t* name : {L"jpeg-baseline.jpg", L"jpeg-progressive.jpg", L"jpeg-grey.jpg"}) {
        const std::string bytes = Fixture(name);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(ReadJpegSize(bytes.data(), bytes.size(), &width, &height)) << name;
        EXPECT_EQ(width, 65) << name;
        EXPECT_EQ(height, 49) << name;
    }
}

TEST(JpegDecode, ReducedSizesRoundUp) {
    const std::string bytes = Fixture(L"jpeg-baseline.jpg");
    const struct {
        int reduction, width, height;
    } cases[] = {{1, 65, 49}, {2, 33, 25}, {4, 17, 13}, {8, 9, 7}};
    for (const auto& c : cases) {
        JpegPixels decoded;
        ASSERT_TRUE(DecodeJpegReduced(bytes.data(), bytes.size(), c.reduction, decoded)) << c.reduction;
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.pixels.size(), size_t(c.width) * size_t(c.height));
    }
}

TEST(JpegDecode, AReducedPixelIsTheMeanOfItsBlock) {
    for (const wchar_t* name : {L"jpeg-baseline.jpg", L"jpeg-grey.jpg"}) {
        const std::string bytes = Fixture(name);
        JpegPixels full;
        ASSERT_TRUE(DecodeJpegReduced(bytes.data(), bytes.size(), 1, full));
        for (const int reduction : {2, 4, 8}) {
            JpegPixels reduced;
            ASSERT_TRUE(DecodeJpegReduced(bytes.data(), bytes.size(), reduction, reduced));
            // Up to 3 levels are allowed between each reduced pixel and the rounded mean of its
            // block.
            EXPECT_LE(LargestDifferenceFromBlockMeans(full, reduced, reduction), 3) << name << " 1/" << reduction;
        }
    }
}

TEST(JpegDecode, GreyComesOutGreyAndProgressiveLikeBaseline) {
    const std::string grey = Fixture(L"jpeg-grey.jpg");
    JpegPixels decoded;
    ASSERT_TRUE(DecodeJpegReduced(grey.data(), grey.size(), 4, decoded));
    for (const uint32_t p : decoded.pixels) {
        ASSERT_EQ(Channel(p, 0), Channel(p, 1));
        ASSERT_EQ(Channel(p, 1), Channel(p, 2));
    }
    const std::string baseline = Fixture(L"jpeg-baseline.jpg");
    const std::string progressive = Fixture(L"jpeg-progressive.jpg");
    // The baseline and progressive fixtures hold the same coefficients, so their decodes must
    // match pixel for pixel at full size and at 1/8.
    for (const int reduction : {1, 8}) {
        JpegPixels a;
        JpegPixels b;
        ASSERT_TRUE(DecodeJpegReduced(baseline.data(), baseline.size(), reduction, a));
        ASSERT_TRUE(DecodeJpegReduced(progressive.data(), progressive.size(), reduction, b));
        EXPECT_EQ(a.pixels, b.pixels) << reduction;
    }
}

TEST(JpegDecode, RefusesWhatItDoesNotTake) {
    const std::string baseline = Fixture(L"jpeg-baseline.jpg");
    const size_t scan = baseline.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    struct Case {
        const char* what;
        std::string bytes;
        int reduction;
    };
    // Only reductions 1, 2, 4 and 8 are taken, so 3 and 16 are refused even on a good file.
    const Case cases[] = {
        {"CMYK (left to GDI+)", Fixture(L"jpeg-cmyk.jpg"), 8},
        {"not a JPEG", "GIF89a not a jpeg at all", 8},
        {"nothing", "", 8},
        {"cut in its tables", baseline.substr(0, scan / 2), 8},
        {"cut in its scan", baseline.substr(0, (scan + baseline.size()) / 2), 8},
        {"cut in its scan, full size", baseline.substr(0, (scan + baseline.size()) / 2), 1},
        {"cut progressive", Fixture(L"jpeg-progressive.jpg").substr(0, 500), 8},
        {"reduction 3", baseline, 3},
        {"reduction 16", baseline, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JpegPixels decoded;
        // width starts at 7 to show that a failed decode resets it to 0 and leaves no pixels.
        decoded.width = 7;
        EXPECT_FALSE(DecodeJpegReduced(c.bytes.data(), c.bytes.size(), c.reduction, decoded));
        EXPECT_EQ(decoded.width, 0);
        EXPECT_TRUE(decoded.pixels.empty());
    }
    int width = -1;
    const std::string cmyk = Fixture(L"jpeg-cmyk.jpg");
    // ReadJpegSize also refuses CMYK and a 40-byte cut with a null height pointer, and leaves
    // width at -1 both times.
    EXPECT_FALSE(ReadJpegSize(cmyk.data(), cmyk.size(), &width, nullptr));
    EXPECT_FALSE(ReadJpegSize(baseline.data(), 40, &width, nullptr));
    EXPECT_EQ(width, -1);
}

}  // namespace
