// The pictures the canvas is handed from files: the user's photo and a
// background picture, decoded before anything on show changes.
#include "CanvasFixture.h"

#include "GdiplusDecodeCounter.h"
#include "core/picture/PictureHeaderCheck.h"
#include "fuzz/JpegWriter.h"

using namespace canvas_test;

namespace {

// A JPEG of more scans than any encoder writes (each a pass of the decoder
// over the whole picture: 1,000 scans of 4096 x 4096 pixels kept the
// canvas's thread busy for 5.9 s) is refused before GDI+ sees it, as a photo
// and as a background; the photo on show, its cut-out and the background
// stay. One of the most scans a picture may have is shown.
TEST_F(CanvasTest, AJpegOfMoreScansThanEncodersWriteIsRefusedBeforeItIsDecoded) {
    MakeCanvas(100, 80);
    LoadPair(Photo(100, 80), Cutout(Photo(100, 80)));
    const std::wstring photo = canvas_->GetSourcePath();
    const std::wstring more = folder_.file(L"more.jpg");
    const std::wstring most = folder_.file(L"most.jpg");
    ASSERT_TRUE(testing_support::WriteFileBytes(more, fuzz::ProgressiveJpeg(64, 48, uint32_t(kMaxJpegScans) + 1)));
    ASSERT_TRUE(testing_support::WriteFileBytes(most, fuzz::ProgressiveJpeg(64, 48, uint32_t(kMaxJpegScans))));

    const testing_support::GdiplusDecodeCounter gdiplus(L"app_canvas_tests.exe");
    ASSERT_TRUE(gdiplus.Hooked());
    EXPECT_FALSE(canvas_->LoadPicture(more.c_str(), 0, true));
    EXPECT_FALSE(canvas_->SetBackgroundImage(more.c_str()));
    EXPECT_EQ(gdiplus.Count(), 0);
    EXPECT_EQ(canvas_->GetSourcePath(), photo);
    EXPECT_TRUE(canvas_->HasResult());
    EXPECT_EQ(canvas_->Settings().backgroundKind, canvas::kBackgroundChecker);

    ASSERT_TRUE(canvas_->LoadPicture(most.c_str(), 0, true));
    EXPECT_EQ(canvas_->GetSourcePath(), most);
    EXPECT_EQ(gdiplus.Count(), 1);
}

}  // namespace
