/*
 * Tests the crop tool's geometry as plain functions. Covered are the fit scale of a picture in a
 * box, the aspect and pixel size of each preset and where a frame fits, and which zone of a frame
 * a point hits. Dragging a frame is tested under an aspect, the area's edges and a minimum size,
 * as is the unclamped free drag. Each case feeds numbers in and compares rectangles or values
 * directly.
 */
#include "app/imaging/CropGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace imaging;

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place, so coordinates need not be bit-exact.
void ExpectRect(const Gdiplus::RectF& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.X, x);
    EXPECT_FLOAT_EQ(r.Y, y);
    EXPECT_FLOAT_EQ(r.Width, w);
    EXPECT_FLOAT_EQ(r.Height, h);
}

// The expected values are the smaller of the width and height ratios, cut down to hundredths:
// 800/200 = 4 and 600/100 = 6 give 4, and 6789/10000 gives 0.67. The result never drops under
// 0.01, even for an empty box, and a picture with no size gives 1.
TEST(CropGeometry, FitScaleTruncatesToHundredthsAndNeverReachesZero) {
    struct Case {
        double boxW, boxH, w, h;
        float scale;
    };
    const Case cases[] = {
        {800, 600, 200, 100, 4.0f},     // small pictures are enlarged
        {6789, 10000, 10000, 10000, 0.67f},  // 0.6789: truncated, not rounded
        {290, 1000, 1000, 1000, 0.29f},  // an exact hundredth stays
        {800, 600, 160000, 120000, 0.01f},  // 200 times the box
        {0, 0, 4000, 3000, 0.01f},      // an empty box
        {800, 600, 0, 0, 1.0f},         // a picture without a size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boxW << "x" << c.boxH << " for " << c.w << "x" << c.h);
        EXPECT_FLOAT_EQ(FitScale(c.boxW, c.boxH, c.w, c.h), c.scale);
    }
}

TEST(CropGeometry, EveryPresetFitsItsAspectInsideLandscapeAndPortrait) {
    for (const auto& [W, H] : {std::pair{400.0f, 300.0f}, std::pair{300.0f, 400.0f}}) {
        for (int preset = 2; preset <= kLastPreset; ++preset) {
            SCOPED_TRACE(testing::Message() << "preset " << preset << " on " << W << "x" << H);
            const Aspect a = PresetAspect(preset, W, H);
            const Gdiplus::RectF r = FitAspect(W, H, a);
            // Preset 9 has no aspect and returns the whole area.
            if (preset == 9) {
                EXPECT_FALSE(a.Has());
                ExpectRect(r, 0, 0, W, H);
                continue;
            }
            ASSERT_TRUE(a.Has());
            EXPECT_NEAR(r.Width / r.Height, a.width / a.height, 1e-4);
            // It fills one direction and is centred in the other.
            const bool fillsWidth = std::abs(r.Width - W) < 1e-3f;
            const bool fillsHeight = std::abs(r.Height - H) < 1e-3f;
            EXPECT_TRUE(fillsWidth || fillsHeight);
            // Twice the offset plus the size equals the area only when both margins match, so the
            // frame is centred; in the filled direction the offset is 0.
            EXPECT_NEAR(r.X * 2 + r.Width, W, 1e-3);
            EXPECT_NEAR(r.Y * 2 + r.Height, H, 1e-3);
        }
    }
    // A square in 400 x 300 is 300 wide, leaving (400 - 300) / 2 = 50 on each side.
    ExpectRect(FitAspect(400, 300, PresetAspect(2, 400, 300)), 50, 0, 300, 300);
    ExpectRect(FitAspect(300, 400, PresetAspect(2, 300, 400)), 0, 50, 300, 300);
    // The fractions of 400.7 x 300.2 must not move preset 1's frame off the full 400 x 300 area.
    ExpectRect(FitAspect(400, 300, PresetAspect(1, 400.7f, 300.2f)), 0, 0, 400, 300);
    for (int none : {0, 9, 18, -1}) EXPECT_FALSE(PresetAspect(none, 400, 300).Has()) << none;
    // A picture under 1 pixel in one direction gives preset 1 no aspect.
    EXPECT_FALSE(PresetAspect(1, 0.6f, 300).Has());

    int w = 0, h = 0;
    ASSERT_TRUE(PresetPixelSize(10, w, h));
    // Width and height packed into one number, so a single check covers both: 260 x 378 for preset
    // 10.
    EXPECT_EQ(w * 1000 + h, 260 * 1000 + 378);
    ASSERT_TRUE(PresetPixelSize(17, w, h));
    EXPECT_EQ(w * 10000 + h, 1051 * 10000 + 1500);
    EXPECT_FALSE(PresetPixelSize(9, w, h));
    EXPECT_FALSE(PresetPixelSize(8, w, h));
}

// At tolerance 30 the move zone is the frame shrunk by the tolerance (130 and 270 count, 129 and
// 271 do not). Top-left and both bottom corners reach under one tolerance (29 counts, 30 not).
// Top-right reaches under twice it along both edges: 241 and 41 count, 240 and 40 do not.
TEST(CropGeometry, ZoneEdges) {
    // A frame from (100, 100) to (300, 300).
    struct Case {
        float tolerance, x, y;
        int zone;
    };
    const Case cases[] = {
        {30, 129, 200, kZoneNone},  {30, 130, 200, kZoneMove},     {30, 131, 200, kZoneMove},
        {30, 270, 270, kZoneMove},  {30, 271, 200, kZoneNone},     {30, 71, 71, kZoneTopLeft},
        {30, 70, 100, kZoneNone},   {30, 129, 129, kZoneTopLeft},  {30, 100, 329, kZoneBottomLeft},
        {30, 241, 100, kZoneTopRight}, {30, 240, 100, kZoneNone},  {30, 300, 41, kZoneTopRight},
        {30, 300, 40, kZoneNone},   {30, 329, 129, kZoneTopRight}, {30, 329, 329, kZoneBottomRight},
        {30, 330, 300, kZoneNone},
        {5, 105, 105, kZoneMove},   {5, 104, 104, kZoneTopLeft},   {5, 95, 100, kZoneNone},
        {5, 291, 100, kZoneTopRight}, {5, 290, 100, kZoneNone},    {5, 300, 91, kZoneTopRight},
        {5, 296, 296, kZoneBottomRight}, {5, 104, 296, kZoneBottomLeft},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitTestZone(100, 100, 300, 300, c.x, c.y, c.tolerance), c.zone)
            << "tolerance " << c.tolerance << " at " << c.x << "," << c.y;
    }
}

// The area is 200 x 150 with a minimum of 50. Moving, x 10 - 30 = -20 becomes 0 and y 10 + 200 =
// 210 becomes 150 - 100 = 50. A step leaving 50 in either direction is refused whole, while 51 is
// taken.
TEST(CropGeometry, DragsKeepTheAspectTheAreaAndTheMinimum) {
    const Aspect square = PresetAspect(2, 0, 0);
    struct Case {
        const char* what;
        Gdiplus::RectF frame;
        int zone;
        float dx, dy;
        Aspect aspect;
        Gdiplus::RectF expected;
    };
    const Case cases[] = {
        {"move, pushed back inside", {10, 10, 100, 100}, kZoneMove, -30, 200, {}, {0, 50, 100, 100}},
        {"1:1 bottom-right stops at the bottom edge, square", {0, 0, 100, 100}, kZoneBottomRight, 70, 80, square,
         {0, 0, 150, 150}},
        {"1:1 top-left stops at the left edge, square", {10, 30, 60, 60}, kZoneTopLeft, 0, -20, square,
         {0, 20, 70, 70}},
        {"1:1 top-right follows the vertical step", {20, 50, 60, 60}, kZoneTopRight, 0, -10, square,
         {20, 40, 70, 70}},
        {"1:1 bottom-left", {50, 20, 60, 60}, kZoneBottomLeft, 0, 10, square, {40, 20, 70, 70}},
        {"1:1 shrink to 50 refused", {0, 0, 60, 60}, kZoneBottomRight, 0, -10, square, {0, 0, 60, 60}},
        {"1:1 shrink to 51 taken", {0, 0, 60, 60}, kZoneBottomRight, 0, -9, square, {0, 0, 51, 51}},
        {"free shrink to 50 refused", {0, 0, 100, 100}, kZoneBottomRight, -50, -10, {}, {0, 0, 100, 100}},
        {"free, pulled inside", {20, 20, 100, 100}, kZoneTopLeft, -40, -5, {}, {0, 15, 120, 105}},
        {"free, past the right edge", {100, 20, 80, 80}, kZoneBottomRight, 40, 10, {}, {100, 20, 100, 90}},
        {"zone 0 changes nothing", {10, 10, 80, 80}, kZoneNone, 20, 20, square, {10, 10, 80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Gdiplus::RectF r = DragFrame(c.frame, c.zone, c.dx, c.dy, c.aspect, 200, 150, 50);
        ExpectRect(r, c.expected.X, c.expected.Y, c.expected.Width, c.expected.Height);
    }
}

TEST(CropGeometry, ACornerDragMeetingTheEdgeAndTheMinimumIsCutThenJudged) {
    // The batch rows' order: a step is first cut at the area's edge, then
    // refused as a whole when the frame would be 50 or less in either
    // direction. Area 400 x 300.
    const Aspect square = PresetAspect(2, 0, 0);
    struct Case {
        const char* what;
        Gdiplus::RectF frame;
        int zone;
        float dx, dy;
        Aspect aspect;
        Gdiplus::RectF expected;
    };
    // x 100 - 150 = -50 is cut to 0, widening the frame to 400. But y 260 leaves only 40 of
    // height, so the whole step is refused; with dy 100 the cut frame is taken.
    const Case cases[] = {
        {"free: past the left edge and 40 high, refused", {100, 100, 300, 200}, kZoneTopLeft, -150, 160, {},
         {100, 100, 300, 200}},
        {"free: past the left edge and 100 high, cut and taken", {100, 100, 300, 200}, kZoneTopLeft, -150, 100, {},
         {0, 200, 400, 100}},
        {"free: past the bottom edge and 50 wide, refused", {100, 100, 100, 100}, kZoneBottomRight, -50, 300, {},
         {100, 100, 100, 100}},
        {"1:1: cut at the top edge", {50, 100, 200, 200}, kZoneTopRight, 0, -160, square, {50, 0, 300, 300}},
        {"1:1: cut at the right edge first, then at the bottom", {250, 200, 60, 60}, kZoneBottomRight, 0, 200, square,
         {250, 200, 100, 100}},
        {"1:1: exactly 50 after the step, refused", {250, 200, 60, 60}, kZoneBottomRight, 0, -10, square,
         {250, 200, 60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Gdiplus::RectF r = DragFrame(c.frame, c.zone, c.dx, c.dy, c.aspect, 400, 300, 50);
        ExpectRect(r, c.expected.X, c.expected.Y, c.expected.Width, c.expected.Height);
    }
}

TEST(CropGeometry, AFrameOfAPictureUnderOnePixelResizesFreely) {
    // Preset 1 of a placement 0.6 pixels wide has no aspect: no division by 0.
    const Aspect none = PresetAspect(1, 0.6f, 300);
    // With no aspect, the drag simply adds 20 and 10.
    const Gdiplus::RectF r = DragFrame({0, 0, 100, 100}, kZoneBottomRight, 20, 10, none, 200, 150, 50);
    ExpectRect(r, 0, 0, 120, 110);
}

TEST(CropGeometry, FreeDragsHaveNoLimits) {
    // Nothing is clamped: dx 200 moves the left edge to 210 and leaves a width of -100.
    ExpectRect(DragFrameFree({10, 10, 100, 100}, kZoneTopLeft, 200, 5), 210, 15, -100, 95);
    ExpectRect(DragFrameFree({10, 10, 100, 100}, kZoneBottomLeft, -5, 7), 5, 10, 105, 107);
    ExpectRect(DragFrameFree({10, 10, 100, 100}, kZoneTopRight, 3, -4), 10, 6, 103, 104);
    EXPECT_DOUBLE_EQ(PointDistance({0, 0}, {3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(PointDistance({-2, 7}, {-2, 7}), 0.0);
}

}  // namespace
