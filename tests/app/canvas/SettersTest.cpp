// The setters of the tool panels: what each stores, when it does nothing,
// which effect chain it runs, and that a step keeps the screen's buffers.
#include "CanvasFixture.h"

using namespace canvas_test;

namespace {

// Reports whether anything has invalidated the window since the last ValidateRect, because a
// non-zero return from GetUpdateRect means the update region is not empty.
bool Invalidated(HWND wnd) {
    RECT update{};
    return GetUpdateRect(wnd, &update, FALSE) != 0;
}

// Each setter is called first with the value a new picture starts with, which must run nothing,
// and then twice with a new value, which must run its own chain exactly once.
TEST_F(CanvasTest, SettersRunTheirChainOnceForTheSameValueTwice) {
    MakeCanvas(200, 150);
    LoadPair(Photo(200, 150), Cutout(Photo(200, 150)));
    canvas_->SelectPage(canvas::kPageFilterToning);
    using Counter = int canvas::EffectRuns::*;
    struct Case {
        const char* name;
        // A pointer to a noexcept member taking an int, so one loop can drive every setter.
        void (CDrawPanel::*set)(int) noexcept;
        int initial;  // the value a new picture starts with
        int value;
        // A pointer to the EffectRuns counter that the setter's chain increments.
        Counter chain;
    };
    const Case cases[] = {
        {"shadow distance", &CDrawPanel::SetShadowDistance, 20, 35, &canvas::EffectRuns::shadow},
        {"shadow angle", &CDrawPanel::SetShadowAngle, 30, 90, &canvas::EffectRuns::shadow},
        {"shadow blur", &CDrawPanel::SetShadowBlur, 20, 5, &canvas::EffectRuns::shadow},
        {"shadow transparency", &CDrawPanel::SetShadowTransparency, 50, 70, &canvas::EffectRuns::shadow},
        {"border transparency", &CDrawPanel::SetBorderTransparency, 100, 40, &canvas::EffectRuns::border},
        {"brightness", &CDrawPanel::SetToningBrightness, 0, -20, &canvas::EffectRuns::toning},
        {"contrast", &CDrawPanel::SetToningContrast, 0, 15, &canvas::EffectRuns::toning},
        {"saturation", &CDrawPanel::SetToningSaturation, 0, -30, &canvas::EffectRuns::toning},
        {"toning blur", &CDrawPanel::SetToningBlurry, 0, 4, &canvas::EffectRuns::toning},
        {"sharpen", &CDrawPanel::SetToningSharpen, 0, 20, &canvas::EffectRuns::toning},
        {"toning transparency", &CDrawPanel::SetToningTransparency, 100, 60, &canvas::EffectRuns::toning},
        {"filter preset", &CDrawPanel::SetFilterPreset, 0, 3, &canvas::EffectRuns::toning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a different setting, so an earlier case does not move this one's
        // starting value.
        const canvas::EffectRuns before = canvas_->GetEffectRuns();
        (canvas_.get()->*c.set)(c.initial);
        EXPECT_EQ(canvas_->GetEffectRuns().*c.chain, before.*c.chain);
        (canvas_.get()->*c.set)(c.value);
        (canvas_.get()->*c.set)(c.value);
        const canvas::EffectRuns after = canvas_->GetEffectRuns();
        EXPECT_EQ(after.*c.chain, before.*c.chain + 1);
        // The sum across all three counters must rise by exactly one, so a setter never runs
        // another chain as well.
        EXPECT_EQ(after.shadow + after.border + after.toning, before.shadow + before.border + before.toning + 1);
    }

    // A colour runs its chain when it changes; clearing runs nothing.
    const canvas::EffectRuns before = canvas_->GetEffectRuns();
    // Each colour is set twice; only the first call may run the chain.
    canvas_->SetShadowColor(RGB(10, 20, 30), false);
    canvas_->SetShadowColor(RGB(10, 20, 30), false);
    canvas_->SetBorderColor(RGB(200, 0, 0), false);
    canvas_->SetBorderColor(RGB(200, 0, 0), false);
    // The stored colour is opaque ARGB, so RGB(10, 20, 30) becomes alpha FF, then 0A, 14, 1E,
    // rather than the COLORREF byte order.
    EXPECT_EQ(canvas_->Settings().shadow.colour, 0xFF0A141Eu);
    EXPECT_EQ(canvas_->Settings().border.colour, 0xFFC80000u);
    // Clearing stores 0 and runs no chain: the counters checked below rise by one, from the first
    // set only.
    canvas_->SetShadowColor(0, true);
    canvas_->SetBorderColor(0, true);
    EXPECT_EQ(canvas_->Settings().shadow.colour, 0u);
    EXPECT_EQ(canvas_->GetEffectRuns().shadow, before.shadow + 1);
    EXPECT_EQ(canvas_->GetEffectRuns().border, before.border + 1);
    // A cleared colour leaves no shadow or border pixels at all.
    EXPECT_EQ(canvas_->ShadowPixels(), nullptr);
    EXPECT_EQ(canvas_->BorderPixels(), nullptr);
}

TEST_F(CanvasTest, PercentsBecomeOpacities) {
    struct Case {
        int percent;
        float opacity;
    };
    // 150 is kept as the percent, while the opacity stops at 1.
    for (const Case& c : {Case{0, 0.0f}, Case{37, 0.37f}, Case{100, 1.0f}, Case{150, 1.0f}}) {
        SCOPED_TRACE(c.percent);
        canvas_->SetShadowTransparency(c.percent);
        canvas_->SetBorderTransparency(c.percent);
        canvas_->SetToningTransparency(c.percent);
        const canvas::CanvasSettings& s = canvas_->Settings();
        EXPECT_EQ(s.shadow.opacityPercent, c.percent);
        EXPECT_FLOAT_EQ(s.shadow.opacity, c.opacity);
        EXPECT_EQ(s.border.opacityPercent, c.percent);
        EXPECT_FLOAT_EQ(s.border.opacity, c.opacity);
        EXPECT_EQ(s.toning.opacityPercent, c.percent);
        EXPECT_FLOAT_EQ(s.toning.opacity, c.opacity);
    }
}

// The angle starts at 30, and both ResetCanvas and a new picture bring it back to 30.
TEST_F(CanvasTest, ShadowAngleStartsAtThirtyAsItsControlDoes) {
    EXPECT_EQ(canvas_->Settings().shadow.angle, 30);
    canvas_->SetShadowAngle(120);
    canvas_->ResetCanvas();
    EXPECT_EQ(canvas_->Settings().shadow.angle, 30);
    MakeCanvas(100, 80);
    canvas_->SetShadowAngle(200);
    // Loading a picture undoes the angle that was set just before.
    ASSERT_TRUE(canvas_->LoadPicture(Save(L"photo.png", Photo(50, 40)).c_str(), 0, true));
    EXPECT_EQ(canvas_->Settings().shadow.angle, 30);
    // The other defaults come back with it.
    const canvas::CanvasSettings defaults;
    EXPECT_EQ(canvas_->Settings().shadow.distance, defaults.shadow.distance);
    EXPECT_EQ(canvas_->Settings().border.thickness, 2);
    EXPECT_EQ(canvas_->Settings().cutoutColour, 0x00FF0000u);
}

TEST_F(CanvasTest, ThicknessAndSharpenStayWithinZeroToFifty) {
    MakeCanvas(100, 80);
    struct Case {
        int value, stored;
    };
    // Values below 0 are stored as 0 and values above 50 as 50; in-range values are kept as given.
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{8, 8}, Case{50, 50}, Case{80, 50}}) {
        canvas_->SetBorderThickness(c.value);
        EXPECT_EQ(canvas_->Settings().border.thickness, c.stored) << c.value;
        canvas_->SetToningSharpen(c.value);
        EXPECT_EQ(canvas_->Settings().toning.sharpen, c.stored) << c.value;
    }
    // The thickness only redraws, and not when it stays.
    ValidateRect(wnd_, nullptr);
    const int toning = canvas_->GetEffectRuns().toning;
    // 60 clamps to 50, which the last case already stored, so nothing is redrawn.
    canvas_->SetBorderThickness(60);
    EXPECT_FALSE(Invalidated(wnd_));
    canvas_->SetBorderThickness(12);
    EXPECT_TRUE(Invalidated(wnd_));
    // 70 also clamps to the stored 50, so the toning chain does not run.
    canvas_->SetToningSharpen(70);  // still 50
    EXPECT_EQ(canvas_->GetEffectRuns().toning, toning);
}

TEST_F(CanvasTest, BackgroundColourAndPicture) {
    MakeCanvas(100, 80);
    LoadPair(Photo(100, 80), Cutout(Photo(100, 80)));
    canvas_->SelectPage(canvas::kPageBackground);
    // A 10 x 10 plain green picture; the screen's corner pixel at (2, 2) shows it.
    ASSERT_TRUE(canvas_->SetBackgroundImage(Save(L"bg.png", Plain(10, 10, 0xFF00FF00)).c_str()));
    EXPECT_EQ(canvas_->Settings().backgroundKind, canvas::kBackgroundImage);
    EXPECT_EQ(Screen().at(2, 2), 0xFF00FF00u);

    // A colour after a picture replaces it; its alpha byte stays what it was.
    canvas_->SetBackgroundColor(RGB(0, 0, 255), false);
    EXPECT_EQ(canvas_->Settings().backgroundKind, canvas::kBackgroundColour);
    // The stored value has alpha 00 with blue in the low byte, yet the screen draws it opaque, as
    // 0xFF0000FF.
    EXPECT_EQ(canvas_->Settings().backgroundColour, 0x000000FFu);
    EXPECT_EQ(Screen().at(2, 2), 0xFF0000FFu);
    ValidateRect(wnd_, nullptr);
    // The same colour again leaves the window valid; a change of one step in blue invalidates it.
    canvas_->SetBackgroundColor(RGB(0, 0, 255), false);
    EXPECT_FALSE(Invalidated(wnd_));
    canvas_->SetBackgroundColor(RGB(0, 0, 254), false);
    EXPECT_TRUE(Invalidated(wnd_));

    // The picture is really gone: clearing goes back to the checker, not to it.
    canvas_->SetBackgroundColor(0, true);
    EXPECT_EQ(canvas_->Settings().backgroundKind, canvas::kBackgroundChecker);
    const uint32_t corner = Screen().at(2, 2);
    // Either tone of the checker may fall on the corner pixel.
    EXPECT_TRUE(corner == 0xFFFFFFFFu || corner == 0xFFDCDCDCu) << std::hex << corner;
    // An empty path gives kind 2 without a picture: the checker.
    EXPECT_TRUE(canvas_->SetBackgroundImage(L""));
    EXPECT_EQ(canvas_->Settings().backgroundKind, canvas::kBackgroundImage);
    EXPECT_EQ(Screen().at(2, 2), corner);
}

TEST_F(CanvasTest, ASliderStepKeepsTheScreenImages) {
    MakeCanvas(200, 150);
    LoadPair(Photo(200, 150), Cutout(Photo(200, 150)));
    canvas_->SelectPage(canvas::kPageFilterToning);
    canvas_->SetShadowColor(RGB(0, 0, 0), false);
    canvas_->SetBorderColor(RGB(255, 255, 255), false);
    canvas_->SetToningBrightness(10);
    // The buffer addresses are recorded, so later steps can be checked for reusing the same memory
    // rather than replacing it.
    const uint32_t* toned = canvas_->TonedPixels();
    const uint32_t* shadow = canvas_->ShadowPixels();
    const uint32_t* border = canvas_->BorderPixels();
    ASSERT_NE(toned, nullptr);
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(border, nullptr);
    (void)Screen();
    canvas_->SetToningBrightness(20);
    canvas_->SetShadowBlur(8);
    canvas_->SetBorderTransparency(60);
    (void)Screen();
    // One step of each slider must leave every buffer at the same address.
    EXPECT_EQ(canvas_->TonedPixels(), toned);
    EXPECT_EQ(canvas_->ShadowPixels(), shadow);
    EXPECT_EQ(canvas_->BorderPixels(), border);
}

TEST_F(CanvasTest, ABlurStepBlursTheSameToning) {
    MakeCanvas(200, 150);
    LoadPair(Photo(200, 150), Cutout(Photo(200, 150)));
    canvas_->SelectPage(canvas::kPageFilterToning);
    canvas_->SetToningSaturation(-40);
    canvas_->SetToningBlurry(4);
    // Saturation -40 with blur 4 is the reference image.
    const imaging::PixelBuffer fresh = Screen();
    // Blur steps start from the kept toning; another toning step makes it again.
    canvas_->SetToningBlurry(9);
    EXPECT_GT(MaxDifference(Screen(), fresh), 0);
    // Going back to 4 gives the same pixels, so each blur step starts from the kept toning, not
    // from the last blurred result.
    canvas_->SetToningBlurry(4);
    EXPECT_EQ(MaxDifference(Screen(), fresh), 0);
    // A saturation step remakes the toning; going back to -40 and blur 4 must rebuild exactly the
    // reference image.
    canvas_->SetToningSaturation(30);
    canvas_->SetToningBlurry(9);
    canvas_->SetToningSaturation(-40);
    canvas_->SetToningBlurry(4);
    EXPECT_EQ(MaxDifference(Screen(), fresh), 0);
}

}  // namespace
