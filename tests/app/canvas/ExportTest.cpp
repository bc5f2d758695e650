// CDrawPanel::ExportPng: the file's size, its layers, and failures that
// must not be reported as success.
#include "CanvasFixture.h"

#include "app/imaging/ColorAdjust.h"
#include "app/imaging/ColorMatrixEffect.h"
#include "app/imaging/CropGeometry.h"
#include "app/imaging/Resample.h"
#include "app/imaging/Sharpen.h"

#include <shlwapi.h>

using namespace canvas_test;

namespace {

TEST_F(CanvasTest, PageZeroExportKeepsTheShadowOfPageOneOverTransparency) {
    MakeCanvas(200, 150);
    LoadPair(Photo(200, 150), Cutout(Photo(200, 150)));
    canvas_->SelectPage(canvas::kPageShadowBorder);
    canvas_->SetBackgroundColor(RGB(0, 255, 0), false);
    canvas_->SetShadowBlur(0);
    canvas_->SetShadowTransparency(100);
    canvas_->SetShadowColor(RGB(0, 0, 0), false);
    canvas_->SelectPage(canvas::kPageCutout);
    const imaging::PixelBuffer file = Export();
    ASSERT_EQ(file.width(), 200);
    EXPECT_EQ(file.at(170, 75), 0xFF000000u);  // the shadow, 20 pixels right
    EXPECT_EQ(file.at(5, 5), 0u);              // no background on page 0
    EXPECT_EQ(file.at(100, 75), Photo(200, 150).at(100, 75));
}

TEST_F(CanvasTest, AnAppliedSizeSavesThePresetsPixelSize) {
    MakeCanvas(400, 300);
    const imaging::PixelBuffer photo = Photo(400, 300);
    LoadPair(photo, Cutout(photo, 1.3), 0.5f);
    canvas_->SelectPage(canvas::kPageSize);
    struct Case {
        int preset, width, height;
    };
    // Preset 2 has no pixel size: the frame's part at full resolution,
    // 150 x 150 on screen at scale 0.5.
    for (const Case& c : {Case{10, 260, 378}, Case{13, 413, 579}, Case{2, 300, 300}}) {
        SCOPED_TRACE(c.preset);
        canvas_->SetSizePreset(c.preset);
        canvas_->ApplySizeChange();
        const imaging::PixelBuffer file = Export();
        EXPECT_EQ(file.width(), c.width);
        EXPECT_EQ(file.height(), c.height);
    }
    // Not applied: the whole picture.
    canvas_->SetSizePreset(10);
    EXPECT_EQ(Export().width(), 400);
    // The frame's part is what the screen shows in it: preset 2 over the
    // middle of the picture, the middle pixel of the file is the middle one.
    canvas_->SetSizePreset(2);
    canvas_->ApplySizeChange();
    EXPECT_EQ(Export().at(150, 150), photo.at(200, 150));
    // The size holds on every page, the frame at the size page's scale
    // whatever the zoom of page 0.
    for (int page : {canvas::kPageCutout, canvas::kPageShadowBorder, canvas::kPageFilterToning,
                     canvas::kPageBackground}) {
        SCOPED_TRACE(page);
        canvas_->SelectPage(page);
        if (page == canvas::kPageCutout) {
            ASSERT_TRUE(canvas_->ZoomIn());
        }
        const imaging::PixelBuffer file = Export();
        EXPECT_EQ(file.width(), 300);
        EXPECT_EQ(file.height(), 300);
    }
}

TEST_F(CanvasTest, FilterPresetEightChangesNoColour) {
    MakeCanvas(200, 150);
    LoadPair(Photo(200, 150), Cutout(Photo(200, 150)));
    canvas_->SelectPage(canvas::kPageFilterToning);
    const imaging::PixelBuffer plain = Export();
    canvas_->SetFilterPreset(8);
    EXPECT_EQ(MaxDifference(Export(), plain), 0);
    const imaging::PixelBuffer screen = Screen();
    canvas_->SetFilterPreset(0);
    EXPECT_EQ(MaxDifference(Screen(), screen), 0);
    // A preset that does change them, for contrast.
    canvas_->SetFilterPreset(1);
    EXPECT_GT(MaxDifference(Export(), plain), 20);
}

TEST_F(CanvasTest, SharpenComesAfterSaturationAndBeforeTheFilterAtTwiceTheControl) {
    MakeCanvas(200, 150);
    const imaging::PixelBuffer photo = Photo(200, 150);
    const imaging::PixelBuffer cutout = Cutout(photo, 1.6);  // opaque all over
    LoadPair(photo, cutout);
    canvas_->SetToningSaturation(-40);
    canvas_->SetToningSharpen(25);
    canvas_->SetFilterPreset(1);
    // The file: radius 2 picture pixels, amount 50.
    imaging::PixelBuffer expected = cutout;
    imaging::ApplyHueSaturationLightness(expected.view(), {0, -40, 0});
    ASSERT_TRUE(imaging::ApplySharpen(expected.view(), {2.0f, 50.0f}));
    imaging::ApplyColorMatrix(expected.view(), imaging::FilterPresetMatrix(1, 1.0f));
    const imaging::PixelBuffer file = Export();
    EXPECT_EQ(MaxDifference(file, expected), 0);
    imaging::PixelBuffer blunt = cutout;
    imaging::ApplyHueSaturationLightness(blunt.view(), {0, -40, 0});
    imaging::ApplyColorMatrix(blunt.view(), imaging::FilterPresetMatrix(1, 1.0f));
    EXPECT_GT(MaxDifference(file, blunt), 0);  // sharpened at all
}

TEST_F(CanvasTest, OnScreenSharpenIsNeverFinerThanAPixel) {
    // Scale 0.1: radius 2 picture pixels would be 0.2 screen pixels, which
    // sharpens nothing; the screen sharpens over one pixel.
    MakeCanvas(40, 30);
    const imaging::PixelBuffer photo = Photo(400, 300);
    imaging::PixelBuffer cutout = Cutout(photo, 1.6);
    LoadPair(photo, cutout);
    ASSERT_FLOAT_EQ(canvas_->GetPageScale(0), 0.1f);
    canvas_->SelectPage(canvas::kPageFilterToning);
    canvas_->SetToningSharpen(25);
    imaging::PixelBuffer expected(40, 30);
    ASSERT_TRUE(imaging::Resample(cutout.view(), expected.view()));
    ASSERT_TRUE(imaging::ApplySharpen(expected.view(), {1.0f, 50.0f}));
    EXPECT_EQ(MaxDifference(ScreenPicture(), expected), 0);
}

TEST_F(CanvasTest, TheSubjectIsSavedWhereTheScreenShowsIt) {
    MakeCanvas(200, 150);
    const imaging::PixelBuffer photo = Photo(400, 300);
    LoadPair(photo, Cutout(photo));
    canvas_->SelectPage(canvas::kPageBackground);
    canvas_->SetBackgroundColor(RGB(255, 255, 255), false);
    Drag(100, 75, 120, 85);  // 20, 10 screen pixels: 40, 20 picture pixels
    const imaging::PixelBuffer file = Export();
    EXPECT_EQ(file.at(240, 170), photo.at(200, 150));
    EXPECT_EQ(file.at(200, 150), photo.at(160, 130));
}

TEST_F(CanvasTest, ALayerThatCannotBeMadeFailsTheExport) {
    MakeCanvas(200, 150);
    LoadPair(Photo(200, 150), Cutout(Photo(200, 150)));
    canvas_->SelectPage(canvas::kPageFilterToning);
    canvas_->SetShadowColor(RGB(0, 0, 0), false);
    canvas_->SetBorderColor(RGB(255, 0, 0), false);
    canvas_->SetToningBrightness(10);
    canvas_->SelectPage(canvas::kPageSize);
    canvas_->SetSizePreset(10);
    canvas_->ApplySizeChange();
    // Composite, shadow, border, toned picture, the preset's crop.
    const std::wstring path = folder_.file(L"out.png");
    ASSERT_TRUE(canvas_->ExportPng(path.c_str()));
    ASSERT_EQ(canvas_->layersAsked, 5);
    for (int failing = 1; failing <= 5; ++failing) {
        SCOPED_TRACE(failing);
        DeleteFileW(path.c_str());
        canvas_->layersAsked = 0;
        canvas_->failingLayer = failing;
        EXPECT_FALSE(canvas_->ExportPng(path.c_str()));
        EXPECT_FALSE(PathFileExistsW(path.c_str()));
    }
    // The screen does without what it cannot make, and the next export works.
    canvas_->failingLayer = 0;
    canvas_->Redraw();
    EXPECT_TRUE(canvas_->ExportPng(path.c_str()));
}

TEST_F(CanvasTest, NothingToExportOrNowhereToWrite) {
    MakeCanvas(100, 75);
    EXPECT_FALSE(canvas_->ExportPng(folder_.file(L"none.png").c_str()));
    ASSERT_TRUE(canvas_->LoadPicture(Save(L"photo.png", Photo(100, 75)).c_str(), 0, true));
    EXPECT_FALSE(canvas_->ExportPng(folder_.file(L"waiting.png").c_str()));  // no cut-out yet
    ASSERT_TRUE(canvas_->LoadCutoutResult(Save(L"cut.png", Cutout(Photo(100, 75))).c_str()));
    EXPECT_FALSE(canvas_->ExportPng(folder_.file(L"no\\such\\folder\\x.png").c_str()));
    EXPECT_FALSE(canvas_->ExportPng(nullptr));
}

}  // namespace
