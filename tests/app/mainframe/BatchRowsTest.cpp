// The batch rows in the main window as the user works them with the mouse:
// the crop box's handles where the rows' foot bar lies over them, and the
// size tool in force for the rows added later.
#include "FrameFixture.h"

#include "MattingService.h"

#include <vector>

namespace frame_test {
namespace {

class BatchRows : public FrameTest {
protected:
    // Where a point of the crop box (picture pixels) shows in the window.
    POINT OnScreen(CListFileElementUI* row, float x, float y) {
        const RECT& rc = row->GetPos();
        const Gdiplus::PointF origin = row->GetOrigin();
        return {rc.left + int(origin.X + x * row->GetZoom()), rc.top + int(origin.Y + y * row->GetZoom())};
    }
    // Whether a point lies in the row's foot bar: 36 high, its bottom 20
    // above the row's (96 DPI).
    static bool InFootBar(CListFileElementUI* row, POINT at) {
        const RECT& rc = row->GetPos();
        return at.y >= rc.bottom - 20 - 36 && at.y < rc.bottom - 20;
    }
    void Send(UINT msg, WPARAM keys, POINT at) { SendMessageW(frame->GetHWND(), msg, keys, MAKELPARAM(at.x, at.y)); }
    // The pointer comes to `from`, presses, moves to `to` and lets go.
    void Drag(POINT from, POINT to) {
        Send(WM_MOUSEMOVE, 0, from);
        Send(WM_LBUTTONDOWN, MK_LBUTTON, from);
        Send(WM_MOUSEMOVE, MK_LBUTTON, to);
        Send(WM_LBUTTONUP, 0, to);
    }
};

// Product batch, size tool, 1:1: the boxes' bottom corners lie in the
// strip of the rows' Delete | Save bar. A press on a corner drags it, the
// pointer over it shows so, and nothing reaches Delete or Save.
TEST_F(BatchRows, TheCropBoxBottomCornersTakeThePressWhereTheFootBarLies) {
    Open();
    Picture(L"a.png", 400, 400);
    Picture(L"b.png", 400, 400, 1);
    AddBatchPictures({L"a.png", L"b.png"});
    ASSERT_EQ(BatchList()->GetCount(), 2);
    Click(L"optBatchTool_changeSize");
    Click(L"optBatchToolChangeSize_common_r2");
    const size_t browsed = FakeSystemCalls::browses.size();
    // The whole 400 x 400 picture is the box; the row shows it at 0.35.
    ASSERT_FLOAT_EQ(Row(0)->GetZoom(), 0.35f);

    struct Case {
        const char* what;
        int row;
        POINT corner;  // the corner grabbed (picture pixels), pressed a pixel inside
        POINT step;    // the drag, in window pixels
        const wchar_t* cursor;
        Gdiplus::RectF box;  // the box after the drag (picture pixels)
    };
    const Case cases[] = {
        {"bottom-left", 0, {1, 397}, {40, -40}, IDC_SIZENESW, {114.285f, 0, 285.714f, 285.714f}},
        {"bottom-right", 1, {397, 397}, {-40, -40}, IDC_SIZENWSE, {0, 0, 285.714f, 285.714f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CListFileElementUI* row = Row(c.row);
        const POINT at = OnScreen(row, float(c.corner.x), float(c.corner.y));
        ASSERT_TRUE(InFootBar(row, at));
        SetCursor(nullptr);
        Send(WM_MOUSEMOVE, 0, at);
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor));
        Drag(at, {at.x + c.step.x, at.y + c.step.y});
        ASSERT_EQ(BatchList()->GetCount(), 2);
        const Gdiplus::RectF box = row->GetCropBox();
        EXPECT_NEAR(box.X, c.box.X, 0.01);
        EXPECT_NEAR(box.Y, c.box.Y, 0.01);
        EXPECT_NEAR(box.Width, c.box.Width, 0.01);
        EXPECT_NEAR(box.Height, c.box.Height, 0.01);
    }

    EXPECT_EQ(BatchList()->GetCount(), 2);
    EXPECT_EQ(FakeSystemCalls::browses.size(), browsed);  // no row's Save was asked for
}

// A box made small at the bottom right lies over the bar whole, its
// corners too: its top-left corner still takes it.
TEST_F(BatchRows, ASmallCropBoxOverTheFootBarIsStillGrabbed) {
    Open();
    Picture(L"a.png", 400, 400);
    AddBatchPictures({L"a.png"});
    Click(L"optBatchTool_changeSize");
    Click(L"optBatchToolChangeSize_common_r2");
    const size_t browsed = FakeSystemCalls::browses.size();
    CListFileElementUI* row = Row(0);
    ASSERT_FLOAT_EQ(row->GetZoom(), 0.35f);
    // 60 picture pixels, 21 on the row.
    const POINT topLeft = OnScreen(row, 1, 1);
    Drag(topLeft, {topLeft.x + 119, topLeft.y + 119});
    ASSERT_NEAR(row->GetCropBox().Width, 60, 0.01);
    const POINT small = OnScreen(row, row->GetCropBox().X + 1, row->GetCropBox().Y + 1);
    ASSERT_TRUE(InFootBar(row, small));
    ASSERT_TRUE(InFootBar(row, OnScreen(row, row->GetCropBox().X, row->GetCropBox().Y + 59)));
    Drag(small, {small.x - 35, small.y - 35});
    const Gdiplus::RectF box = row->GetCropBox();
    EXPECT_NEAR(box.Width, 160, 0.01);
    EXPECT_NEAR(box.X + box.Width, 400, 0.01);
    EXPECT_NEAR(box.Y + box.Height, 400, 0.01);
    EXPECT_EQ(BatchList()->GetCount(), 1);
    EXPECT_EQ(FakeSystemCalls::browses.size(), browsed);  // the row's Save was not asked for
}

// Rows added to a batch get the tool and the size the panel shows in
// force, and save as the rows before them do.
TEST_F(BatchRows, RowsAddedLaterCropByTheSizeInForce) {
    Open();
    Picture(L"a.png", 400, 300);
    AddBatchPictures({L"a.png"});
    Click(L"optBatchTool_changeSize");
    Click(L"optBatchToolChangeSize_common_r2");
    Picture(L"b.png", 400, 300, 1);
    AddBatchPictures({L"b.png"}, L"btnAddBatchFile");
    ASSERT_EQ(BatchList()->GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Row(i)->GetMode(), CListFileElementUI::kCropMode);
        EXPECT_TRUE(Row(i)->IsCropActive());
        EXPECT_EQ(Row(i)->GetCropPreset(), 2);
        const Gdiplus::RectF box = Row(i)->GetCropBox();
        EXPECT_EQ(std::vector<float>({box.X, box.Y, box.Width, box.Height}), std::vector<float>({50, 0, 300, 300}));
    }
    testing_support::TempFolder chosen;
    FakeSystemCalls::chosenFolder = chosen.path();
    {
        BoxAnswer close(L"btnClose");
        Click(L"btnBatchDownload");
        ASSERT_TRUE(PumpUntil([&] { return close.seen == 1; }));
        EXPECT_EQ(close.texts[0], L"2 pictures saved, 0 could not be saved.");
    }
    for (const wchar_t* name : {L"a.png", L"b.png"}) {
        matting_test::PictureInfo info;
        ASSERT_TRUE(matting_test::ReadPictureInfo(chosen.path() + L"\\Snipvera Output\\" + name, info)) << name;
        EXPECT_EQ(info.width * 10000 + info.height, 300 * 10000 + 300) << name;
    }

    // Back on the background tool, a row added then moves its picture.
    Click(L"optBatchTool_changeBg");
    Picture(L"c.png", 400, 300, 2);
    AddBatchPictures({L"c.png"}, L"btnAddBatchFile");
    ASSERT_EQ(BatchList()->GetCount(), 3);
    EXPECT_EQ(Row(2)->GetMode(), CListFileElementUI::kPictureMode);
}

}  // namespace
}  // namespace frame_test
