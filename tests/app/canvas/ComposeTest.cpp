// What the screen shows: the layers drawn by CDrawPanel::Redraw into a
// memory DC, compared with the export where both must agree.
#include "CanvasFixture.h"

using namespace canvas_test;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kBlue = 0xFF0000FF;

// A 200 x 150 photograph whose cut-out is an ellipse around (100, 75)
// reaching x 40..160 and y 30..120, shown at scale 1 in a 200 x 150 canvas.
class ComposeTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        MakeCanvas(200, 150);
        LoadPair(Photo(200, 150), Cutout(Photo(200, 150)));
    }
};

TEST_F(ComposeTest, ColourBackgroundIsOpaqueAndTheCheckerShowsOnlyOnScreen) {
    canvas_->SelectPage(canvas::kPageShadowBorder);
    const imaging::PixelBuffer checker = Screen();
    EXPECT_EQ(checker.at(2, 2), 0xFFDCDCDCu);  // the tile's dark square
    EXPECT_EQ(checker.at(10, 2), kWhite);
    EXPECT_EQ(checker.at(18, 2), 0xFFDCDCDCu);  // and again 16 pixels on
    EXPECT_EQ(Export().at(2, 2), 0u);           // transparent in the file

    canvas_->SetBackgroundColor(RGB(255, 0, 0), false);  // its alpha byte is 0; drawn opaque
    EXPECT_EQ(Screen().at(2, 2), 0xFFFF0000u);
    const imaging::PixelBuffer file = Export();
    EXPECT_EQ(file.at(2, 2), 0xFFFF0000u);
    EXPECT_EQ(file.at(100, 75), Photo(200, 150).at(100, 75));
}

TEST_F(ComposeTest, ShadowFallsAtItsAngle) {
    canvas_->SelectPage(canvas::kPageShadowBorder);
    canvas_->SetBackgroundColor(RGB(255, 255, 255), false);
    canvas_->SetShadowBlur(0);
    canvas_->SetShadowTransparency(100);
    canvas_->SetShadowColor(RGB(0, 0, 0), false);
    struct Case {
        int angle;
        bool right, below;
    };
    const Case cases[] = {{0, true, false}, {90, false, true}, {180, false, false}, {400, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        canvas_->SetShadowAngle(c.angle);
        const imaging::PixelBuffer screen = Screen();
        EXPECT_EQ(screen.at(170, 75), c.right ? kBlack : kWhite);  // right of the subject's edge at 160
        EXPECT_EQ(screen.at(178, 75), c.right ? kBlack : kWhite);
        EXPECT_EQ(screen.at(182, 75), kWhite);                      // the shadow ends 20 pixels out
        EXPECT_EQ(screen.at(100, 130), c.below ? kBlack : kWhite);  // below its edge at 120
        EXPECT_EQ(screen.at(30, 75), c.angle == 180 ? kBlack : kWhite);
        EXPECT_EQ(Export().at(170, 75), screen.at(170, 75));
    }
}

TEST_F(CanvasTest, TheFramesToThePixel) {
    MakeCanvas(300, 200);
    LoadPair(Photo(300, 200), Cutout(Photo(300, 200)));
    canvas_->SelectPage(canvas::kPageSize);
    canvas_->SetSizePreset(2);  // 200 x 200 at (50, 0)
    const imaging::PixelBuffer s = Screen();
    // The outline one pixel inside: columns 51 and 249, rows 1 and 199.
    for (int y : {1, 40, 199}) {
        EXPECT_EQ(s.at(51, y), kBlue) << y;
        EXPECT_EQ(s.at(249, y), kBlue) << y;
    }
    EXPECT_NE(s.at(50, 40), kBlue);
    EXPECT_NE(s.at(250, 40), kBlue);
    EXPECT_EQ(s.at(120, 1), kBlue);
    EXPECT_EQ(s.at(120, 199), kBlue);
    // Dotted guides at the thirds: row 1 + 198 / 3 = 67, column 51 + 66 = 117.
    EXPECT_EQ(s.at(51 + 40, 67), kBlue);
    EXPECT_NE(s.at(51 + 41, 67), kBlue);
    EXPECT_EQ(s.at(117, 101), kBlue);
    EXPECT_EQ(s.at(183, 101), kBlue);
    // The corner marks: 18-pixel lines from (53, 3).
    EXPECT_EQ(s.at(53, 3), kBlue);
    EXPECT_EQ(s.at(71, 3), kBlue);
    EXPECT_NE(s.at(72, 3), kBlue);
    EXPECT_EQ(s.at(53, 21), kBlue);
    EXPECT_EQ(s.at(247, 197), kBlue);

    // The subject frame of page 3 with its four squares.
    canvas_->SelectPage(canvas::kPageBackground);
    const imaging::PixelBuffer b = Screen();
    EXPECT_EQ(b.at(1, 100), kBlue);
    EXPECT_EQ(b.at(299, 100), kBlue);
    EXPECT_EQ(b.at(11, 5), kBlue);    // the top-left square's right side, x - 9 + 20
    EXPECT_EQ(b.at(289, 5), kBlue);   // the top-right one's left side, x + w - 11
    EXPECT_EQ(b.at(5, 189), kBlue);   // the bottom-left one's top side, y + h - 11
    EXPECT_NE(b.at(12, 5), kBlue);
}

TEST_F(CanvasTest, AnAppliedSizeShowsOnlyTheFrame) {
    MakeCanvas(300, 200);
    LoadPair(Photo(300, 200), Cutout(Photo(300, 200), 1.2));
    canvas_->SelectPage(canvas::kPageSize);
    canvas_->SetSizePreset(2);
    canvas_->ApplySizeChange();
    // Every page of the finished picture shows what will be saved.
    for (int page : {canvas::kPageSize, canvas::kPageShadowBorder, canvas::kPageFilterToning,
                     canvas::kPageBackground}) {
        SCOPED_TRACE(page);
        canvas_->SelectPage(page);
        const imaging::PixelBuffer s = Screen();
        EXPECT_EQ(s.at(20, 100), kWhite);
        EXPECT_EQ(s.at(280, 100), kWhite);
        EXPECT_EQ(s.at(150, 100), Photo(300, 200).at(150, 100));
    }
    // A new preset un-applies it.
    canvas_->SelectPage(canvas::kPageSize);
    canvas_->SetSizePreset(3);
    EXPECT_EQ(Screen().at(20, 100), Photo(300, 200).at(20, 100));
}

// Each layer as the screen draws it at scale 0.25 against the export shrunk
// by 4: blurs and the border are in picture pixels, so both agree to under
// two levels on average (the edges of the subject, resampled in another
// order, differ most). Blurs of screen pixels, or a border of screen pixels,
// would be 4 times softer or thicker: 2.7 to 13 levels on average.
TEST_F(CanvasTest, ThePreviewIsTheExportAtTheScreensScale) {
    MakeCanvas(100, 75);
    LoadPair(Photo(400, 300), Cutout(Photo(400, 300)));
    ASSERT_FLOAT_EQ(canvas_->GetPageScale(0), 0.25f);
    canvas_->SelectPage(canvas::kPageFilterToning);
    canvas_->SetBackgroundColor(RGB(255, 255, 255), false);
    struct Case {
        const char* layer;
        std::function<void()> set;
        std::function<void()> unset;
    };
    const Case cases[] = {
        {"shadow blur 20",
         [&] {
             canvas_->SetShadowTransparency(100);
             canvas_->SetShadowColor(RGB(0, 0, 160), false);
         },
         [&] { canvas_->SetShadowColor(0, true); }},
        {"toning blur 10", [&] { canvas_->SetToningBlurry(10); }, [&] { canvas_->SetToningBlurry(0); }},
        {"border 8",
         [&] {
             canvas_->SetBorderThickness(8);
             canvas_->SetBorderColor(RGB(0, 160, 0), false);
         },
         [&] { canvas_->SetBorderColor(0, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        c.set();
        const imaging::PixelBuffer screen = ScreenPicture();
        const imaging::PixelBuffer file = Shrink(Export(), 4);
        EXPECT_LE(MeanDifference(screen, file), 1.5);
        EXPECT_LE(MaxDifference(screen, file), 48);
        c.unset();
    }
}

TEST_F(ComposeTest, SourceViewShowsTheCutoutAtHalfStrength) {
    canvas_->SetEditMode(false);
    canvas_->SetCutoutColor(RGB(0, 0, 255));
    const imaging::PixelBuffer s = Screen();
    const uint32_t photo = Photo(200, 150).at(100, 75);
    const uint32_t half = s.at(100, 75);
    // Half of blue over the photograph inside the cut-out, the photograph outside.
    EXPECT_NEAR(int(imaging::Blue(half)), (int(imaging::Blue(photo)) + 255) / 2, 2);
    EXPECT_NEAR(int(imaging::Red(half)), int(imaging::Red(photo)) / 2, 2);
    EXPECT_EQ(s.at(10, 10), Photo(200, 150).at(10, 10));
}

}  // namespace
