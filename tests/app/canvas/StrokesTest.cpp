// The brush of page 0 by mouse messages: what is recorded, undo and redo,
// and what the mask does to the result's pixels.
#include "CanvasFixture.h"
#include "WindowDriver.h"

using namespace canvas_test;

namespace {

// A 40 x 30 photograph and its cut-out (an ellipse around (20, 15) reaching
// x 8..32 and y 6..24) at scale 1 in a 40 x 30 canvas, the brush on.
class StrokesTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        MakeCanvas(40, 30);
        photo_ = Photo(40, 30);
        cutout_ = Cutout(photo_);
        LoadPair(photo_, cutout_);
        canvas_->SetEditMode(false);
        canvas_->SetBrushActive(true);
        canvas_->SetBrushSize(4);
    }

    const std::vector<BrushStroke>& Records() const { return canvas_->GetStrokes()->records(); }

    void Brush(int mode, int fromX, int fromY, int toX, int toY) {
        canvas_->SetBrushMode(mode);
        Drag(fromX, fromY, toX, toY);
    }

    imaging::PixelBuffer photo_;
    imaging::PixelBuffer cutout_;
};

TEST_F(StrokesTest, AClickIsOneDotAndADragRecordsSegmentsPastFivePixels) {
    Press(10, 10);
    Release(10, 10);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].kind, BrushStroke::kDot);
    EXPECT_EQ(Records()[0].step, 0);
    EXPECT_EQ(Records()[0].size, 4);
    EXPECT_FLOAT_EQ(Records()[0].x1, 10);
    EXPECT_EQ(canvas_->GetStepCount(), 1);
    EXPECT_EQ(canvas_->GetVisibleSteps(), 1);

    Press(10, 10);
    Move(13, 14);  // 5 pixels: nothing yet
    EXPECT_EQ(Records().size(), 1u);
    Move(16, 10);  // 6 pixels from the last point
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Records()[1].kind, BrushStroke::kLine);
    EXPECT_EQ(Records()[1].step, 1);
    EXPECT_FLOAT_EQ(Records()[1].x2, 16);
    Move(22, 10);
    Release(22, 10);  // far from the press: no dot
    EXPECT_EQ(Records().size(), 3u);
    EXPECT_EQ(canvas_->GetStepCount(), 2);

    // A drag that ends where it began adds a dot to its segments.
    canvas_->SetBrushMode(1);
    Press(10, 20);
    Move(20, 20);
    Move(12, 20);
    Release(12, 20);
    ASSERT_EQ(Records().size(), 6u);
    EXPECT_EQ(Records()[5].kind, BrushStroke::kDot);
    EXPECT_EQ(Records()[5].step, 2);
    EXPECT_EQ(Records()[5].add, 0);
}

TEST_F(StrokesTest, UndoRedoAndDrawingAfterUndo) {
    canvas_->StrokeUndoRedo(canvas::kUndo);  // nothing to undo
    EXPECT_EQ(canvas_->GetStepCount(), 0);
    for (int y : {5, 10, 15}) Brush(0, 5, y, 30, y);
    ASSERT_EQ(canvas_->GetStepCount(), 3);
    canvas_->StrokeUndoRedo(canvas::kUndo);
    canvas_->StrokeUndoRedo(canvas::kUndo);
    EXPECT_EQ(canvas_->GetVisibleSteps(), 1);
    EXPECT_EQ(Records().size(), 3u);
    EXPECT_EQ(Records()[1].visible, 0);
    canvas_->StrokeUndoRedo(canvas::kRedo);
    EXPECT_EQ(Records()[1].visible, 1);
    canvas_->StrokeUndoRedo(canvas::kUndo);

    // Drawing drops the undone steps; the new stroke is step 1.
    Brush(1, 5, 25, 30, 25);
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Records()[0].step, 0);
    EXPECT_EQ(Records()[1].step, 1);
    EXPECT_EQ(Records()[1].add, 0);
    EXPECT_EQ(canvas_->GetStepCount(), 2);
    canvas_->StrokeUndoRedo(canvas::kRedo);  // nothing undone to bring back
    EXPECT_EQ(canvas_->GetVisibleSteps(), 2);

    // Undo twice after one stroke goes down to 0, not below.
    canvas_->StrokeUndoRedo(canvas::kUndo);
    canvas_->StrokeUndoRedo(canvas::kUndo);
    canvas_->StrokeUndoRedo(canvas::kUndo);
    EXPECT_EQ(canvas_->GetVisibleSteps(), 0);
}

TEST_F(StrokesTest, TheKeysUndoAndRedoOnPageZeroWithCtrl) {
    for (int y : {5, 10}) Brush(0, 5, y, 30, y);
    canvas_->OnUndoRedoKey(canvas::kKeyZ);  // without Ctrl
    EXPECT_EQ(canvas_->GetVisibleSteps(), 2);
    canvas_->OnUndoRedoKey(canvas::kKeyCtrl | canvas::kKeyZ | canvas::kKeyY);  // Z wins
    EXPECT_EQ(canvas_->GetVisibleSteps(), 1);
    canvas_->OnUndoRedoKey(canvas::kKeyCtrl | canvas::kKeyY);
    EXPECT_EQ(canvas_->GetVisibleSteps(), 2);
    canvas_->SelectPage(canvas::kPageShadowBorder);
    canvas_->OnUndoRedoKey(canvas::kKeyCtrl | canvas::kKeyZ);
    EXPECT_EQ(canvas_->GetVisibleSteps(), 2);
}

TEST_F(StrokesTest, ClearAsksFirst) {
    for (int y : {5, 10}) Brush(0, 5, y, 30, y);
    {
        window_driver::BoxWatcher no([](CMessageDlg& box) { window_driver::ClickIn(box, L"btnClose"); });
        canvas_->StrokeUndoRedo(canvas::kClear);
        EXPECT_EQ(no.seen, 1);
    }
    EXPECT_EQ(canvas_->GetStepCount(), 2);
    EXPECT_EQ(Records().size(), 2u);
    {
        window_driver::BoxWatcher yes([](CMessageDlg& box) { window_driver::ClickIn(box, L"btnYes"); });
        canvas_->StrokeUndoRedo(canvas::kClear);
        EXPECT_EQ(yes.seen, 1);
    }
    EXPECT_EQ(canvas_->GetStepCount(), 0);
    EXPECT_EQ(canvas_->GetVisibleSteps(), 0);
    ASSERT_NE(canvas_->GetStrokes(), nullptr);
    EXPECT_EQ(Records().size(), 0u);
    EXPECT_EQ(MaxDifference(Export(), cutout_), 0);
}

TEST_F(StrokesTest, MaskPixels) {
    // Add outside the cut-out restores the photograph's bytes exactly.
    Brush(0, 3, 3, 12, 3);
    imaging::PixelBuffer file = Export();
    EXPECT_EQ(file.at(6, 3), photo_.at(6, 3));
    EXPECT_EQ(file.at(6, 1), photo_.at(6, 1));  // within the radius of 2
    EXPECT_EQ(file.at(6, 6), 0u);               // beyond it
    // Erase inside makes pixels transparent black.
    Brush(1, 15, 15, 25, 15);
    file = Export();
    EXPECT_EQ(file.at(20, 15), 0u);
    EXPECT_EQ(file.at(20, 19), cutout_.at(20, 19));
    // The later stroke wins where they cross.
    Brush(0, 20, 10, 20, 20);
    file = Export();
    EXPECT_EQ(file.at(20, 15), photo_.at(20, 15));
    EXPECT_EQ(file.at(24, 15), 0u);
    // Undo reads the file's result again: the erased pixels come back.
    canvas_->StrokeUndoRedo(canvas::kUndo);
    canvas_->StrokeUndoRedo(canvas::kUndo);
    file = Export();
    EXPECT_EQ(file.at(20, 15), cutout_.at(20, 15));
    EXPECT_EQ(file.at(6, 3), photo_.at(6, 3));
    canvas_->StrokeUndoRedo(canvas::kUndo);
    EXPECT_EQ(MaxDifference(Export(), cutout_), 0);
}

TEST_F(StrokesTest, AResultOfAnotherSizeOnlyErases) {
    const imaging::PixelBuffer other = Cutout(Photo(38, 30));
    ASSERT_TRUE(canvas_->LoadCutoutResult(Save(L"other.png", other).c_str()));
    canvas_->SetEditMode(false);
    Brush(0, 3, 3, 12, 3);
    Brush(1, 15, 15, 25, 15);
    const imaging::PixelBuffer file = Export();
    ASSERT_EQ(file.width(), 38);
    EXPECT_EQ(file.at(6, 3), 0u);  // add: nothing to take back
    EXPECT_EQ(file.at(20, 15), 0u);
    EXPECT_EQ(file.at(20, 20), other.at(20, 20));
}

TEST_F(StrokesTest, TheOverlayForgetsAnUndoneStroke) {
    canvas_->SetCutoutColor(RGB(0, 0, 255));
    const uint32_t before = Screen().at(20, 15);
    Brush(1, 15, 15, 25, 15);
    EXPECT_NE(Screen().at(20, 15), before);  // the erase shows
    // The result view applies it to the result; back in the source view
    // an undo must take it away again.
    canvas_->SetEditMode(true);
    (void)Screen();
    canvas_->SetEditMode(false);
    canvas_->SetBrushActive(true);
    canvas_->StrokeUndoRedo(canvas::kUndo);
    EXPECT_EQ(Screen().at(20, 15), before);
}

TEST_F(CanvasTest, WithoutAStrokeListTheBrushDoesNothing) {
    MakeCanvas(40, 30);
    const std::wstring photo = Save(L"photo.png", Photo(40, 30));
    ASSERT_TRUE(canvas_->LoadPicture(photo.c_str(), 0, false));  // after a reset, strokes not started
    ASSERT_TRUE(canvas_->LoadCutoutResult(Save(L"cut.png", Cutout(Photo(40, 30))).c_str()));
    canvas_->SetEditMode(false);
    canvas_->SetBrushActive(true);
    Drag(5, 5, 30, 5);
    EXPECT_EQ(canvas_->GetStrokes(), nullptr);
    canvas_->ResetStrokes();
    Drag(5, 5, 30, 5);
    ASSERT_NE(canvas_->GetStrokes(), nullptr);
    EXPECT_EQ(canvas_->GetStrokes()->size(), 1u);
}

}  // namespace
