// The canvas's geometry: fit and zoom, frames and their zones, drags by
// mouse messages. The arithmetic itself is tested in CropGeometryTest; these
// cases go through the canvas's pages and placements.
#include "CanvasFixture.h"

#include "app/imaging/CropGeometry.h"

#include <cmath>

using namespace canvas_test;

namespace {

void ExpectRect(const Gdiplus::RectF& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.X, x, 1e-3);
    EXPECT_NEAR(r.Y, y, 1e-3);
    EXPECT_NEAR(r.Width, w, 1e-3);
    EXPECT_NEAR(r.Height, h, 1e-3);
}

void Resize(HWND wnd, int width, int height) {
    SetWindowPos(wnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST_F(CanvasTest, FitScaleEnlargesTruncatesAndNeverReachesZero) {
    MakeCanvas(800, 600);
    struct Case {
        int clientW, clientH, pictureW, pictureH;
        float scale;
    };
    const Case cases[] = {
        {800, 600, 200, 100, 4.0f},  // small pictures are enlarged
        {800, 600, 100, 884, 0.67f},  // 600 / 884 = 0.6787: truncated, not rounded
        {290, 290, 1000, 1000, 0.29f},  // an exact hundredth stays
        {2, 1, 400, 200, 0.01f},      // 200 times the client
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictureW << "x" << c.pictureH << " in " << c.clientW << "x" << c.clientH);
        Resize(wnd_, c.clientW, c.clientH);
        ASSERT_TRUE(canvas_->LoadPicture(Save(L"fit.png", Photo(c.pictureW, c.pictureH)).c_str(), 0, true));
        for (int page = 0; page < canvas::kPageCount; ++page) EXPECT_FLOAT_EQ(canvas_->GetPageScale(page), c.scale);
        const Gdiplus::RectF at = canvas_->GetPagePlacement(0);
        EXPECT_NEAR(at.Width, c.pictureW * c.scale, 1e-3);
        if (at.Width <= c.clientW && at.Height <= c.clientH) {
            EXPECT_NEAR(at.X * 2 + at.Width, c.clientW, 1e-3);  // centred
            EXPECT_NEAR(at.Y * 2 + at.Height, c.clientH, 1e-3);
        }
        // The way back from the client divides by the scale.
        Gdiplus::PointF image;
        ASSERT_TRUE(canvas_->ClientToImage({int(at.X) + 1, int(at.Y) + 1}, image));
        EXPECT_TRUE(std::isfinite(image.X) && std::isfinite(image.Y));
    }
}

TEST_F(CanvasTest, AnEmptyClientNeitherFitsNorDividesByZero) {
    MakeCanvas(0, 0);
    const std::wstring photo = Save(L"photo.png", Photo(400, 300));
    ASSERT_TRUE(canvas_->LoadPicture(photo.c_str(), 0, true));
    EXPECT_FLOAT_EQ(canvas_->GetPageScale(0), imaging::kMinFitScale);
    ASSERT_TRUE(canvas_->LoadCutoutResult(Save(L"cut.png", Cutout(Photo(400, 300))).c_str()));
    Gdiplus::PointF image;
    ASSERT_TRUE(canvas_->ClientToImage({3, 3}, image));
    EXPECT_TRUE(std::isfinite(image.X));
    EXPECT_EQ(Export().width(), 400);

    // A window that gets a size fits; one that loses it keeps its fit.
    Resize(wnd_, 200, 150);
    EXPECT_FLOAT_EQ(canvas_->GetPageScale(0), 0.5f);
    Resize(wnd_, 0, 0);
    EXPECT_FLOAT_EQ(canvas_->GetPageScale(0), 0.5f);
    ExpectRect(canvas_->GetPagePlacement(2), 0, 0, 200, 150);
    canvas_->Redraw();
}

TEST_F(CanvasTest, ZoomStepsAndRefusals) {
    MakeCanvas(400, 300);
    const std::wstring photo = Save(L"photo.png", Photo(40, 30));
    struct Case {
        float start;
        bool in;
        bool accepted;
        float after;
    };
    const Case cases[] = {
        {1.95f, true, true, 2.05f}, {2.0f, true, false, 2.0f}, {2.05f, true, false, 2.05f},
        {0.1f, false, false, 0.1f}, {0.15f, false, true, 0.05f}, {0.05f, false, false, 0.05f},
        {1.0f, false, true, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << (c.in ? " in" : " out"));
        ASSERT_TRUE(canvas_->LoadPicture(photo.c_str(), c.start, true));
        const Gdiplus::RectF before = canvas_->GetPagePlacement(0);
        EXPECT_EQ(c.in ? canvas_->ZoomIn() : canvas_->ZoomOut(), c.accepted);
        EXPECT_NEAR(canvas_->GetPageScale(0), c.after, 1e-5);
        // The picture keeps its centre.
        const Gdiplus::RectF after = canvas_->GetPagePlacement(0);
        EXPECT_NEAR(after.X + after.Width / 2, before.X + before.Width / 2, 1e-3);
        EXPECT_NEAR(after.Y + after.Height / 2, before.Y + before.Height / 2, 1e-3);
        EXPECT_NEAR(after.Width, 40 * c.after, 1e-3);
        // Only page 0 zooms.
        EXPECT_FLOAT_EQ(canvas_->GetPageScale(1), c.start);
    }

    // The wheel zooms page 0 only: a negative delta out, else in.
    ASSERT_TRUE(canvas_->LoadPicture(photo.c_str(), 1.0f, true));
    SendMessageW(wnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(10, 10));
    EXPECT_NEAR(canvas_->GetPageScale(0), 1.1f, 1e-5);
    SendMessageW(wnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(10, 10));
    SendMessageW(wnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(10, 10));
    EXPECT_NEAR(canvas_->GetPageScale(0), 0.9f, 1e-5);
    canvas_->SelectPage(2);
    SendMessageW(wnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(10, 10));
    EXPECT_FALSE(canvas_->ZoomIn());
    EXPECT_FLOAT_EQ(canvas_->GetPageScale(2), 1.0f);
    EXPECT_NEAR(canvas_->GetPageScale(0), 0.9f, 1e-5);
}

TEST_F(CanvasTest, SizePresetsFrameTheWholePictureAndUnapply) {
    MakeCanvas(600, 500);
    for (const auto& [w, h] : {std::pair{300, 200}, std::pair{200, 300}}) {
        ASSERT_TRUE(canvas_->LoadPicture(Save(L"photo.png", Photo(w, h)).c_str(), 1.0f, true));
        canvas_->SelectPage(canvas::kPageSize);
        for (int preset = 0; preset <= 18; ++preset) {
            SCOPED_TRACE(testing::Message() << "preset " << preset << " on " << w << "x" << h);
            canvas_->ApplySizeChange();
            canvas_->SetSizePreset(preset);
            EXPECT_TRUE(canvas_->IsSizeFrameShown());
            EXPECT_FALSE(canvas_->IsSizeApplied());
            const Gdiplus::RectF f = canvas_->GetSizeFrame();
            const imaging::Aspect aspect = imaging::PresetAspect(preset, float(w), float(h));
            if (!aspect.Has()) {
                ExpectRect(f, 0, 0, float(w), float(h));
                continue;
            }
            EXPECT_NEAR(f.Width / f.Height, aspect.width / aspect.height, 1e-3);
            EXPECT_TRUE(std::abs(f.Width - w) < 1e-3 || std::abs(f.Height - h) < 1e-3);
            EXPECT_NEAR(f.X * 2 + f.Width, w, 1e-3);
            EXPECT_NEAR(f.Y * 2 + f.Height, h, 1e-3);
        }
    }
}

TEST_F(CanvasTest, FrameZonesAtTheirEdges) {
    MakeCanvas(600, 500);
    // A 300 x 200 picture at (150, 150): its frame runs from (150, 150) to (450, 350).
    ASSERT_TRUE(canvas_->LoadPicture(Save(L"photo.png", Photo(300, 200)).c_str(), 1.0f, true));
    canvas_->SelectPage(canvas::kPageBackground);
    struct Case {
        int x, y, zone;
    };
    const Case cases[] = {
        {180, 180, imaging::kZoneMove},  {181, 181, imaging::kZoneMove},     {179, 180, imaging::kZoneNone},
        {179, 179, imaging::kZoneTopLeft}, {121, 121, imaging::kZoneTopLeft}, {120, 121, imaging::kZoneNone},
        {179, 321, imaging::kZoneBottomLeft}, {421, 321, imaging::kZoneBottomRight},
        {391, 91, imaging::kZoneTopRight}, {390, 150, imaging::kZoneNone}, {400, 90, imaging::kZoneNone},
        {479, 179, imaging::kZoneTopRight}, {480, 150, imaging::kZoneNone}, {479, 180, imaging::kZoneNone},
        {420, 320, imaging::kZoneMove},  {419, 319, imaging::kZoneMove},
    };
    for (const Case& c : cases) EXPECT_EQ(canvas_->HitTestFrame(c.x, c.y), c.zone) << c.x << "," << c.y;

    // Page 4: a frame as large as the picture has no inside to move; a
    // smaller one has. Other pages have no zones.
    canvas_->SelectPage(canvas::kPageSize);
    EXPECT_EQ(canvas_->HitTestFrame(300, 250), imaging::kZoneNone);
    EXPECT_EQ(canvas_->HitTestFrame(449, 349), imaging::kZoneBottomRight);
    canvas_->SetSizePreset(2);  // 200 x 200 at (50, 0)
    EXPECT_EQ(canvas_->HitTestFrame(300, 250), imaging::kZoneMove);
    EXPECT_EQ(canvas_->HitTestFrame(399, 349), imaging::kZoneBottomRight);
    canvas_->SelectPage(canvas::kPageFilterToning);
    EXPECT_EQ(canvas_->HitTestFrame(300, 250), imaging::kZoneNone);
}

TEST_F(CanvasTest, SizeFrameDragsKeepTheAspectTheMinimumAndThePicture) {
    MakeCanvas(600, 500);
    ASSERT_TRUE(canvas_->LoadPicture(Save(L"photo.png", Photo(300, 200)).c_str(), 1.0f, true));
    ASSERT_TRUE(canvas_->LoadCutoutResult(Save(L"cut.png", Cutout(Photo(300, 200))).c_str()));
    canvas_->SelectPage(canvas::kPageSize);
    canvas_->SetSizePreset(2);  // 1:1, 200 x 200 at (50, 0) of the placement at (150, 150)
    ExpectRect(canvas_->GetSizeFrame(), 50, 0, 200, 200);

    // Bottom-right corner at (400, 350): outwards it cannot grow (the
    // picture's bottom); inwards it stays square.
    Drag(399, 349, 439, 409);
    ExpectRect(canvas_->GetSizeFrame(), 50, 0, 200, 200);
    Drag(399, 349, 359, 309);
    ExpectRect(canvas_->GetSizeFrame(), 50, 0, 160, 160);
    // Down to 50 pixels or less is refused.
    Drag(359, 309, 249, 199);
    ExpectRect(canvas_->GetSizeFrame(), 50, 0, 160, 160);
    // Moved, it stays inside the picture.
    Drag(280, 230, 480, 330);
    ExpectRect(canvas_->GetSizeFrame(), 140, 40, 160, 160);
    // Top-left corner towards the top-left: cut at the picture's edge.
    Drag(291, 191, 151, 51);
    const Gdiplus::RectF f = canvas_->GetSizeFrame();
    EXPECT_NEAR(f.Width, f.Height, 1e-3);
    EXPECT_GE(f.X, -1e-3);
    EXPECT_GE(f.Y, -1e-3);
    EXPECT_LE(f.X + f.Width, 300 + 1e-3);

    // A drag of 5 pixels moves nothing; the sixth moves by the whole way.
    canvas_->SetSizePreset(2);
    Press(399, 349);
    Move(396, 345);
    ExpectRect(canvas_->GetSizeFrame(), 50, 0, 200, 200);
    Move(399, 343);
    Release(399, 343);
    ExpectRect(canvas_->GetSizeFrame(), 50, 0, 194, 194);

    // Without an aspect the corner follows the cursor and the frame is
    // pulled back inside the picture.
    canvas_->SetSizePreset(9);
    Drag(449, 349, 409, 389);
    ExpectRect(canvas_->GetSizeFrame(), 0, 0, 260, 200);
}

TEST_F(CanvasTest, PictureSlidesUnderASmallerFrame) {
    MakeCanvas(600, 500);
    LoadPair(Photo(300, 200), Cutout(Photo(300, 200)), 1.0f);
    canvas_->SelectPage(canvas::kPageSize);
    // Outside every zone of a frame as large as the picture: nothing moves.
    Drag(300, 250, 320, 260);
    ExpectRect(canvas_->GetSubjectRect(), 0, 0, 300, 200);
    canvas_->SetSizePreset(2);
    Drag(170, 250, 190, 260);  // left of the square frame, inside the picture
    ExpectRect(canvas_->GetSubjectRect(), 20, 10, 300, 200);
}

TEST_F(CanvasTest, SubjectDragsHaveNoLimits) {
    MakeCanvas(600, 500);
    LoadPair(Photo(300, 200), Cutout(Photo(300, 200)), 1.0f);
    canvas_->SelectPage(canvas::kPageBackground);
    Drag(300, 250, 330, 270);  // move
    ExpectRect(canvas_->GetSubjectRect(), 30, 20, 300, 200);
    Drag(479, 369, 519, 379);  // bottom-right corner, now at (480, 370)
    ExpectRect(canvas_->GetSubjectRect(), 30, 20, 340, 210);
    Drag(181, 171, 101, 71);  // top-left corner past the picture's edge
    ExpectRect(canvas_->GetSubjectRect(), -50, -80, 420, 310);
    // Pages 1 and 2 take no drags.
    canvas_->SelectPage(canvas::kPageShadowBorder);
    Drag(300, 250, 330, 270);
    ExpectRect(canvas_->GetSubjectRect(), -50, -80, 420, 310);
}

TEST_F(CanvasTest, APlacementUnderOnePixelHasNoAspectToDivideBy) {
    MakeCanvas(400, 300);
    // 400 x 2 at scale 0.25: the placement is 100 x 0.5.
    LoadPair(Photo(400, 2), Plain(400, 2, 0xFF808080), 0.25f);
    canvas_->SelectPage(canvas::kPageSize);
    canvas_->SetSizePreset(1);
    const Gdiplus::RectF at = canvas_->GetPagePlacement(canvas::kPageSize);
    ExpectRect(canvas_->GetSizeFrame(), 0, 0, 100, 0.5f);
    Drag(int(at.X) + 99, int(at.Y), int(at.X) + 60, int(at.Y) + 20);
    const Gdiplus::RectF f = canvas_->GetSizeFrame();
    EXPECT_TRUE(std::isfinite(f.X) && std::isfinite(f.Y) && std::isfinite(f.Width) && std::isfinite(f.Height));
    ExpectRect(f, 0, 0, 100, 0.5f);
}

}  // namespace
