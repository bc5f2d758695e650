/*
 * Checks the colour effects pixel by pixel. Neutral parameters must leave a noise image
 * bit-identical. ApplyColorMatrix must match a double-precision computation of the same matrix,
 * and presets 0 and 8 and an unknown 42 may only scale opacity. Brightness/contrast and
 * hue/saturation/lightness are pinned on single known pixels packed 0xAARRGGBB.
 */
#include "app/imaging/Blur.h"
#include "app/imaging/ColorAdjust.h"
#include "app/imaging/ColorMatrixEffect.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace imaging;
using imaging_test::NoiseImage;

// Each case is an effect at its neutral setting: blur radius 0 either way, zero adjustments, the
// identity matrix, presets 0 and 8 at full strength and opacity 1.
TEST(ColorEffects, NeutralParametersLeaveEveryPixelUnchanged) {
    const struct {
        const char* name;
        std::function<void(const PixelView&)> apply;
    } cases[] = {
        {"blur 0", [](const PixelView& v) { ASSERT_TRUE(ApplyBlur(v, {0.0f, FALSE})); }},
        {"blur 0 expanding", [](const PixelView& v) { ASSERT_TRUE(ApplyBlur(v, {0.0f, TRUE})); }},
        {"brightness/contrast 0", [](const PixelView& v) { ApplyBrightnessContrast(v, {0, 0}); }},
        {"hue/saturation/lightness 0", [](const PixelView& v) { ApplyHueSaturationLightness(v, {0, 0, 0}); }},
        {"identity matrix", [](const PixelView& v) { ApplyColorMatrix(v, IdentityMatrix()); }},
        {"preset 0", [](const PixelView& v) { ApplyColorMatrix(v, FilterPresetMatrix(0, 1.0f)); }},
        {"preset 8", [](const PixelView& v) { ApplyColorMatrix(v, FilterPresetMatrix(8, 1.0f)); }},
        {"opacity 1", [](const PixelView& v) { ApplyColorMatrix(v, OpacityMatrix(1.0f)); }},
    };
    for (const auto& c : cases) {
        PixelBuffer image = NoiseImage(33, 17, 3, false);
        const PixelBuffer before = image;
        c.apply(image.view());
        EXPECT_EQ(image.pixels(), before.pixels()) << c.name;
    }
}

// out_j = sum_i c_i m[i][j] + 255 m[4][j] over R, G, B, A, in double.
double Reference(const ColorMatrix& m, uint32_t p, int j) {
    const double c[4] = {double(Red(p)), double(Green(p)), double(Blue(p)), double(Alpha(p))};
    // Row 4 is the offset row, scaled by 255 so its entries are fractions of full range: m[4][j] =
    // 0.1 adds 25.5 to channel j.
    double v = 255.0 * m.m[4][j];
    for (int i = 0; i < 4; ++i) v += c[i] * m.m[i][j];
    // Clamped as a stored 8-bit channel saturates, so sums beyond the range still compare.
    return std::clamp(v, 0.0, 255.0);
}

TEST(ColorEffects, ColorMatrixMatchesAReferenceComputation) {
    ColorMatrix mixed = IdentityMatrix();
    // Negative, fractional and cross-channel entries, with alpha feeding red and blue (row 3) and
    // green and the offset feeding alpha (column 3). Column 4 is never read by Reference.
    const float values[5][5] = {{0.5f, -0.25f, 0.125f, 0.0f, 0},
                                {0.3f, 1.2f, -0.6f, 0.25f, 0},
                                {-0.1f, 0.4f, 0.9f, 0.0f, 0},
                                {0.2f, 0.0f, 0.1f, 0.7f, 0},
                                {0.05f, -0.1f, 0.2f, 0.1f, 1}};
    // Overwrites all 25 entries; the identity only gives a valid starting ColorMatrix.
    std::memcpy(mixed.m, values, sizeof values);
    const struct {
        std::string name;
        ColorMatrix matrix;
    } cases[] = {
        {"mixed", mixed},         {"preset 1", FilterPresetMatrix(1, 0.6f)}, {"preset 2", FilterPresetMatrix(2, 1.0f)},
        {"preset 3", FilterPresetMatrix(3, 0.8f)}, {"preset 4", FilterPresetMatrix(4, 1.0f)},
        {"preset 5", FilterPresetMatrix(5, 0.3f)}, {"preset 6", FilterPresetMatrix(6, 1.0f)},
        {"preset 7", FilterPresetMatrix(7, 0.5f)}, {"opacity 0", OpacityMatrix(0.0f)},
    };
    for (const auto& c : cases) {
        PixelBuffer image = NoiseImage(67, 32, 11, false);  // rows not a multiple of 4 pixels
        const PixelBuffer before = image;
        ApplyColorMatrix(image.view(), c.matrix);
        for (size_t i = 0; i < before.pixels().size(); ++i) {
            const uint32_t in = before.pixels()[i];
            const uint32_t out = image.pixels()[i];
            const uint32_t got[4] = {Red(out), Green(out), Blue(out), Alpha(out)};
            for (int j = 0; j < 4; ++j) {
                const double want = Reference(c.matrix, in, j);
                // Single against double precision may only differ at a tie of the rounding.
                const double tolerance = std::fabs(want - std::floor(want) - 0.5) < 1e-3 ? 0.51 : 0.5;
                ASSERT_NEAR(double(got[j]), want, tolerance) << c.name << " pixel " << i << " channel " << j;
            }
        }
    }
}

// Strength 0.5 must halve alpha to within rounding, so 255 may become 127 or 128, while the colour
// bytes stay exactly as they were.
TEST(ColorEffects, PresetsZeroAndEightChangeOnlyTheOpacity) {
    for (int preset : {0, 8, 42}) {
        PixelBuffer image = NoiseImage(16, 8, 5, false);
        const PixelBuffer before = image;
        ApplyColorMatrix(image.view(), FilterPresetMatrix(preset, 0.5f));
        for (size_t i = 0; i < before.pixels().size(); ++i) {
            const uint32_t in = before.pixels()[i];
            const uint32_t out = image.pixels()[i];
            ASSERT_EQ(out & 0x00FFFFFF, in & 0x00FFFFFF) << preset;
            ASSERT_NEAR(double(Alpha(out)), Alpha(in) * 0.5, 0.5) << preset;
        }
    }
}

TEST(ColorEffects, BrightnessContrastOnKnownPixels) {
    const struct {
        int brightness, contrast;
        uint32_t in, out;
    } cases[] = {
        {50, 0, 0x80641E00, 0x80965032},   // + 50 per channel
        {50, 0, 0xFFFAF0E6, 0xFFFFFFFF},   // clamped at white
        {-255, 0, 0xFFFFFFFF, 0xFF000000},  // black
        {0, -100, 0x40FF0A80, 0x40808080},  // flat grey (127.5 rounds up)
        {0, 50, 0xFF64C880, 0xFF49FF81},    // doubled around 127.5: 100 -> 72.5 -> 73, 200 -> 272.5
        {0, 100, 0xFF7F8078, 0xFF4EB200},   // steepest: 127 -> 77.5, 128 -> 177.5
        {-20, -50, 0xFFC83200, 0xFF90452C},  // halved around 127.5, then darker
    };
    for (const auto& c : cases) {
        PixelBuffer image(1, 1, c.in);
        ApplyBrightnessContrast(image.view(), {c.brightness, c.contrast});
        EXPECT_EQ(image.at(0, 0), c.out) << std::hex << c.in << " b " << std::dec << c.brightness << " c "
                                          << c.contrast;
    }
}

TEST(ColorEffects, HueSaturationLightnessOnKnownPixels) {
    const struct {
        int hue, saturation, lightness;
        uint32_t in, out;
    } cases[] = {
        {0, -100, 0, 0x4DC86432, 0x4D7D7D7D},    // grey at HSL lightness (200 + 50) / 2
        {0, -50, 0, 0xFFC86432, 0xFFA37158},     // half way to that grey
        {0, 100, 0, 0xFF966464, 0xFFAF4B4B},     // saturation doubled
        {0, 100, 0, 0xFFFA6464, 0xFFFF5F5F},     // doubling would leave the gamut: reduced, hue kept
        {0, 0, -100, 0xFFC86432, 0xFF000000},    // black
        {0, 0, 100, 0x10C86432, 0x10FFFFFF},     // white
        {0, 0, 50, 0xFF000080, 0xFF8080C0},      // half way to white
        {120, 0, 0, 0xFFFF0000, 0xFF00FF00},     // red turns green
        {-120, 0, 0, 0xFFFF0000, 0xFF0000FF},    // and blue the other way
        {180, 0, 0, 0xFFFF8000, 0xFF007FFF},     // orange to azure
        {90, 0, 0, 0xFF808080, 0xFF808080},      // grey has no hue
    };
    // Every expected pixel keeps the input alpha, including 0x4D and 0x10, so the adjustment
    // touches colour only.
    for (const auto& c : cases) {
        PixelBuffer image(1, 1, c.in);
        ApplyHueSaturationLightness(image.view(), {c.hue, c.saturation, c.lightness});
        EXPECT_EQ(image.at(0, 0), c.out) << std::hex << c.in << std::dec << " h " << c.hue << " s "
                                          << c.saturation << " l " << c.lightness;
    }
}
