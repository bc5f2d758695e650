// The canvas as a window: its message map, the loading animation, resizing,
// and the floating tool window.
#include "CanvasFixture.h"
#include "WindowDriver.h"

#include "core/base/GdiHandles.h"

using namespace canvas_test;

namespace {

TEST_F(CanvasTest, TheMessageMap) {
    MakeCanvas(100, 80);
    struct Case {
        UINT msg;
        BOOL handled;
    };
    const Case cases[] = {
        {WM_SETCURSOR, TRUE}, {WM_RBUTTONDOWN, TRUE}, {WM_TIMER, TRUE},   {WM_MOUSEMOVE, TRUE},
        {WM_KEYDOWN, FALSE},  {WM_ERASEBKGND, FALSE}, {WM_COMMAND, FALSE},
        {WM_DESTROY, FALSE},  // last: it lets go of the pictures
    };
    for (const Case& c : cases) {
        LRESULT result = 12345;
        EXPECT_EQ(canvas_->ProcessWindowMessage(wnd_, c.msg, 0, 0, result), c.handled) << c.msg;
        if (c.handled) {
            EXPECT_EQ(result, 0) << c.msg;
        }
    }
    LRESULT result = 0;
    EXPECT_FALSE(canvas_->ProcessWindowMessage(wnd_, WM_SETCURSOR, 0, 0, result, 1));  // other maps: nothing
    // The class and its procedure.
    wchar_t name[32] = {};
    GetClassNameW(wnd_, name, 32);
    EXPECT_STREQ(name, L"SnipveraCanvas");
    EXPECT_EQ(SendMessageW(wnd_, WM_SETCURSOR, 0, 0), 0);
}

TEST_F(CanvasTest, WhileLoadingClicksAreIgnoredAndFramesTurn) {
    MakeCanvas(200, 150);
    const imaging::PixelBuffer photo = Photo(200, 150);
    ASSERT_TRUE(canvas_->LoadPicture(Save(L"photo.png", photo).c_str(), 0, true));
    EXPECT_EQ(canvas_->GetLoadingState(), canvas::kLoadingWaiting);
    canvas_->SetBrushActive(true);
    Drag(10, 10, 60, 60);
    EXPECT_EQ(canvas_->GetStrokes()->size(), 0u);
    EXPECT_EQ(canvas_->GetStepCount(), 0);

    // The animation sits in the middle of the picture.
    const imaging::PixelBuffer s = Screen();
    EXPECT_EQ(s.at(5, 5), photo.at(5, 5));
    EXPECT_GT(MaxDifference(Crop(s, 36, 11, 128, 128), Crop(photo, 36, 11, 128, 128)), 100);

    // Timer 100 turns it, frame after frame, round to the first.
    for (UINT i = 1; i <= 13; ++i) {
        SendMessageW(wnd_, WM_TIMER, canvas::kAnimationTimer, 0);
        EXPECT_EQ(canvas_->GetCurrentFrame(), i % 12) << i;
    }
    SendMessageW(wnd_, WM_TIMER, 7, 0);  // another timer
    EXPECT_EQ(canvas_->GetCurrentFrame(), 1u);

    // Once the result is shown, the frames stop and clicks count.
    ASSERT_TRUE(canvas_->LoadCutoutResult(Save(L"cut.png", Cutout(photo)).c_str()));
    EXPECT_EQ(canvas_->GetLoadingState(), canvas::kLoadingResult);
    SendMessageW(wnd_, WM_TIMER, canvas::kAnimationTimer, 0);
    EXPECT_EQ(canvas_->GetCurrentFrame(), 1u);
    canvas_->SetEditMode(false);
    canvas_->SetBrushActive(true);
    Drag(10, 10, 60, 60);
    EXPECT_EQ(canvas_->GetStepCount(), 1);
}

// A new window size fits the picture again, forgetting the zoom and pan of
// page 0, but not the user's choices about the picture: the subject moved
// on page 3, the size frame and the size applied on page 4 are laid out
// again at the new scale, and the export stays the same.
TEST_F(CanvasTest, AResizeForgetsZoomAndPanButKeepsTheSubjectAndTheAppliedSize) {
    MakeCanvas(400, 300);
    LoadPair(Photo(400, 300), Cutout(Photo(400, 300)));
    // Zoom and pan page 0 (brush off: a drag pans).
    ASSERT_TRUE(canvas_->ZoomOut());
    Drag(200, 150, 250, 170);
    const Gdiplus::RectF panned = canvas_->GetPagePlacement(0);
    EXPECT_NEAR(panned.X, 20 + 50, 1e-3);
    // Move the subject on page 3, apply a size on page 4 and move its frame.
    canvas_->SelectPage(canvas::kPageBackground);
    Drag(200, 150, 220, 150);
    canvas_->SelectPage(canvas::kPageSize);
    canvas_->SetSizePreset(2);
    Drag(200, 150, 180, 150);  // the frame, 300 wide, slides left by 20 onto 30
    canvas_->ApplySizeChange();
    ASSERT_NEAR(canvas_->GetSizeFrame().X, 30, 1e-3);
    const imaging::PixelBuffer saved = Export();
    ASSERT_EQ(saved.width(), 300);

    for (const SIZE client : {SIZE{200, 200}, SIZE{800, 600}}) {
        SCOPED_TRACE(testing::Message() << client.cx << "x" << client.cy);
        SetWindowPos(wnd_, nullptr, 0, 0, client.cx, client.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const float scale = client.cx == 200 ? 0.5f : 2.0f;
        for (int page = 0; page < canvas::kPageCount; ++page) {
            EXPECT_FLOAT_EQ(canvas_->GetPageScale(page), scale);
            const Gdiplus::RectF at = canvas_->GetPagePlacement(page);
            EXPECT_NEAR(at.X * 2 + at.Width, float(client.cx), 1e-3);  // centred again
            EXPECT_NEAR(at.Y * 2 + at.Height, float(client.cy), 1e-3);
        }
        const Gdiplus::RectF subject = canvas_->GetSubjectRect();
        EXPECT_NEAR(subject.X, 20 * scale, 1e-3);
        EXPECT_NEAR(subject.Width, 400 * scale, 1e-3);
        EXPECT_TRUE(canvas_->IsSizeApplied());
        EXPECT_EQ(canvas_->GetSizePreset(), 2);
        EXPECT_NEAR(canvas_->GetSizeFrame().X, 30 * scale, 1e-3);
        EXPECT_NEAR(canvas_->GetSizeFrame().Width, 300 * scale, 1e-3);
        const imaging::PixelBuffer again = Export();
        EXPECT_EQ(again.width(), saved.width());
        EXPECT_EQ(again.height(), saved.height());
        EXPECT_EQ(MaxDifference(again, saved), 0);
    }
}

TEST_F(CanvasTest, PanModeFromTheKeyboardChecksTheMoverWithoutAClick) {
    MakeCanvas(300, 200);
    LoadPair(Photo(300, 200), Cutout(Photo(300, 200)));
    CDrawPanelTool* tool = canvas_->GetToolWindow();
    ASSERT_NE(tool, nullptr);
    canvas_->SetBrushActive(true);
    canvas_->SetPanMode(true);
    Pump();
    EXPECT_TRUE(tool->IsDlgButtonChecked(L"optMover"));
    EXPECT_TRUE(canvas_->IsPanMode());
    EXPECT_FALSE(canvas_->IsBrushActive());
    canvas_->SetPanMode(false);
    Pump();
    EXPECT_FALSE(tool->IsDlgButtonChecked(L"optMover"));
    EXPECT_FALSE(canvas_->IsPanMode());
    EXPECT_TRUE(canvas_->IsBrushActive());
}

TEST_F(CanvasTest, TheToolWindowComesWithAPictureOnShow) {
    MakeCanvas(400, 300);
    EXPECT_EQ(canvas_->GetToolWindow(), nullptr);  // an empty canvas
    ShowWindow(wnd_, SW_HIDE);
    SetWindowPos(wnd_, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(canvas_->GetToolWindow(), nullptr);
    // A picture shows the canvas, and the bar with it.
    LoadPair(Photo(200, 100), Cutout(Photo(200, 100)));
    EXPECT_TRUE(IsWindowVisible(wnd_));
    ASSERT_NE(canvas_->GetToolWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(canvas_->GetToolWindow()->GetHWND()));
}

TEST_F(CanvasTest, TheToolWindow) {
    MakeCanvas(400, 300);
    LoadPair(Photo(200, 100), Cutout(Photo(200, 100)));  // fit scale 2.0
    CDrawPanelTool* tool = canvas_->GetToolWindow();
    ASSERT_NE(tool, nullptr);
    const HWND bar = tool->GetHWND();
    ASSERT_TRUE(IsWindowVisible(bar));
    wchar_t name[32] = {};
    GetClassNameW(bar, name, 32);
    EXPECT_STREQ(name, L"SnipveraDlg");
    EXPECT_EQ(GetClassLongW(bar, GCL_STYLE), 0x80Bu);

    // At the canvas's bottom right, 200 and 60 pixels in.
    RECT canvasRect{};
    RECT barRect{};
    GetWindowRect(wnd_, &canvasRect);
    GetWindowRect(bar, &barRect);
    EXPECT_EQ(barRect.left, canvasRect.right - 200);
    EXPECT_EQ(barRect.top, canvasRect.bottom - 60);
    EXPECT_LE(barRect.right, canvasRect.right);
    EXPECT_LE(barRect.bottom, canvasRect.bottom);

    // Escape does not close it.
    PostMessageW(bar, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_TRUE(IsWindow(bar));

    // The buttons.
    window_driver::ClickIn(*tool, L"btnZoomOut");
    window_driver::ClickIn(*tool, L"btnZoomOut");
    Pump();
    EXPECT_NEAR(canvas_->GetPageScale(0), 1.8f, 1e-5);
    window_driver::ClickIn(*tool, L"btnZoomIn");
    Pump();
    EXPECT_NEAR(canvas_->GetPageScale(0), 1.9f, 1e-5);
    window_driver::ClickIn(*tool, L"btnRatioOne");
    Pump();
    EXPECT_FLOAT_EQ(canvas_->GetPageScale(0), 2.0f);
    window_driver::ClickIn(*tool, L"btnZoomIn");  // refused from 2.0
    Pump();
    EXPECT_FLOAT_EQ(canvas_->GetPageScale(0), 2.0f);

    // The mover: its click comes before it toggles.
    canvas_->SetBrushActive(true);
    window_driver::ClickIn(*tool, L"optMover");
    Pump();
    EXPECT_TRUE(canvas_->IsPanMode());
    EXPECT_FALSE(canvas_->IsBrushActive());
    EXPECT_TRUE(tool->IsDlgButtonChecked(L"optMover"));
    window_driver::ClickIn(*tool, L"optMover");
    Pump();
    EXPECT_FALSE(canvas_->IsPanMode());
    EXPECT_TRUE(canvas_->IsBrushActive());
    EXPECT_FALSE(tool->IsDlgButtonChecked(L"optMover"));

    // Other pages hide it, and its buttons act on page 0 only.
    canvas_->SelectPage(canvas::kPageShadowBorder);
    EXPECT_FALSE(IsWindowVisible(bar));
    DuiLib::TNotifyUI click{};
    click.sType = DuiLib::DUI_MSGTYPE_CLICK;
    click.pSender = tool->GetPaintManager().FindControl(L"btnZoomOut");
    tool->OnClick(click);
    EXPECT_FLOAT_EQ(canvas_->GetPageScale(0), 2.0f);
    canvas_->SelectPage(canvas::kPageCutout);
    EXPECT_TRUE(IsWindowVisible(bar));

    // It goes with the canvas window.
    DestroyWindow(wnd_);
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_FALSE(canvas_->HasSource());
}

TEST_F(CanvasTest, EveryGdiObjectGoesBack) {
    const long start = core::LiveGdiObjects();
    MakeCanvas(200, 150);
    LoadPair(Photo(200, 150), Cutout(Photo(200, 150)));
    UpdateWindow(wnd_);
    canvas_->Redraw();
    SetWindowPos(wnd_, nullptr, 0, 0, 180, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow(wnd_);
    EXPECT_EQ(core::LiveGdiObjects() - start, 2);  // the back buffer's DC and bitmap
    canvas_.reset();
    EXPECT_EQ(core::LiveGdiObjects(), start);
}

}  // namespace
