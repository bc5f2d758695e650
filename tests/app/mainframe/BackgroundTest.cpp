// The lists of background pictures: rows with thumbnails from the loader,
// the "no picture" row, removing rows, and a click that puts the picture
// behind the canvas or behind every batch row.
#include "FrameFixture.h"

#include "app/imaging/GdiplusImaging.h"
#include "app/ui/ListFileSave.h"
#include "core/base/GdiHandles.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace frame_test {
namespace {

// An opaque picture of one colour (ARGB).
bool WriteSolidPicture(const std::wstring& path, int width, int height, uint32_t argb) {
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        imaging::LockedBitmap locked(&bitmap, Gdiplus::ImageLockModeWrite);
        if (!locked.ok()) return false;
        const imaging::PixelView v = locked.view();
        for (int y = 0; y < height; ++y) std::fill_n(v.row(y), width, argb);
    }
    return imaging::SavePng(&bitmap, path.c_str());
}

class Backgrounds : public FrameTest {
protected:
    DuiLib::CListUI* List(const wchar_t* name) {
        return static_cast<DuiLib::CListUI*>(Control(name)->GetInterface(L"List"));
    }
    DuiLib::CControlUI* InRow(DuiLib::CListUI* list, int row, const wchar_t* name) {
        return Pm().FindSubControlByName(list->GetItemAt(row), name);
    }
    // A single picture on the canvas, its cut-out shown, on the background
    // panel's own pictures.
    void SinglePictureOnBackgroundPanel() {
        Open();
        Picture(L"photo.png", 64, 48);
        Choose({L"photo.png"});
        Click(L"btnHomePortrait");
        ASSERT_TRUE(PumpUntil([this] { return frame->Canvas().GetLoadingState() == canvas::kLoadingResult; }));
        Click(L"optChangeBg");
        Click(L"optToolChangeBg_customize");
    }
    // The batch page with the cut-outs of two pictures.
    void BatchOfTwo() {
        Open();
        Picture(L"a.png", 30, 30);
        Picture(L"b.png", 30, 30, 1);
        AddBatchPictures({L"a.png", L"b.png"}, L"btnHomePortraitBatch");
        ASSERT_EQ(BatchList()->GetCount(), 2);
    }
    // The batch panel's pictures after these files of the test's folder are
    // added to it.
    DuiLib::CListUI* AddBatchBackgrounds(const std::vector<std::wstring>& names) {
        Choose(names);
        Click(L"btnAddBatchFile_bg");
        return List(L"listBatchFile_bg");
    }
    // Clicks a row of a list where the user would: on its thumbnail.
    void ClickRow(DuiLib::CListUI* list, int row) {
        Pm().UpdateLayout();
        const RECT& rc = list->GetItemAt(row)->GetPos();
        const LPARAM at = MAKELPARAM(rc.left + 12, rc.top + 12);
        SendMessageW(frame->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(frame->GetHWND(), WM_LBUTTONUP, 0, at);
    }
    // The rows whose background mark shows.
    std::vector<int> Marked(DuiLib::CListUI* list) {
        std::vector<int> marked;
        for (int i = 0; i < list->GetCount(); ++i) {
            if (InRow(list, i, L"picSelectIcon")->IsVisible()) marked.push_back(i);
        }
        return marked;
    }
    // Saves the batch with "Save all" into a new folder; the first pixel of
    // each file, in the order of their names.
    std::vector<uint32_t> SavedCorners() {
        const testing_support::TempFolder chosen;
        FakeSystemCalls::chosenFolder = chosen.path();
        {
            window_driver::BoxWatcher close;
            Click(L"btnBatchDownload");
            EXPECT_TRUE(PumpUntil([&] { return close.seen == 1; }));
        }
        std::vector<uint32_t> corners;
        const std::wstring output = chosen.path() + L"\\Snipvera Output";
        for (const std::wstring& name : dialog_test::FilesIn(output)) {
            CGdiPlusBitmap file;
            Gdiplus::Color corner;
            const bool read = file.LoadFile((output + L"\\" + name).c_str()) && file->GetPixel(0, 0, &corner) == Gdiplus::Ok;
            corners.push_back(read ? corner.GetValue() : 0xDEADBEEF);
        }
        return corners;
    }
};

TEST_F(Backgrounds, FirstPicturesAddTheNoPictureRowAndThumbnailsFollow) {
    SinglePictureOnBackgroundPanel();
    Picture(L"sky.png", 300, 200, 3);
    Picture(L"sea.png", 200, 300, 4);
    Choose({L"sky.png", L"sea.png"});
    Click(L"btnAddFile_bg");
    DuiLib::CListUI* list = List(L"listFile_bg");
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_TRUE(list->GetItemAt(0)->GetUserData().empty());
    for (const wchar_t* part : {L"picThumbnail", L"picText", L"picSelectIcon", L"btnCloseItem"}) {
        EXPECT_FALSE(InRow(list, 0, part)->IsVisible()) << part;
    }
    EXPECT_EQ(list->GetItemAt(1)->GetUserData(), folder.file(L"sky.png"));
    EXPECT_EQ(InRow(list, 1, L"picThumbnail")->GetText(), folder.file(L"sky.png"));
    EXPECT_FALSE(InRow(list, 1, L"picThumbnail")->IsEnabled());
    ASSERT_TRUE(PumpUntil([&] { return InRow(list, 2, L"picThumbnail")->GetBitmap() != nullptr; }));
    for (int row : {1, 2}) {
        DuiLib::CControlUI* picture = InRow(list, row, L"picThumbnail");
        EXPECT_TRUE(picture->IsVisible());
        EXPECT_TRUE(picture->IsEnabled());
        EXPECT_FALSE(InRow(list, row, L"picText")->IsVisible());
        // Fitted into the box less its margins, centred.
        BITMAP info{};
        ASSERT_TRUE(GetObjectW(picture->GetBitmap(), sizeof(info), &info));
        const RECT& at = picture->GetBitmapRect();
        EXPECT_EQ(at.right - at.left, info.bmWidth);
        EXPECT_EQ(at.bottom - at.top, info.bmHeight);
        EXPECT_NEAR(at.left + at.right, picture->GetFixedWidth(), 1);
        EXPECT_NEAR(at.top + at.bottom, picture->GetFixedHeight(), 1);
    }

    // More pictures join below; the no-picture row stays the only one.
    Picture(L"wood.png", 50, 50, 5);
    Choose({L"wood.png"});
    Click(L"btnAddFile_bg");
    EXPECT_EQ(list->GetCount(), 4);
}

// A file that can never load (no picture, cut short, empty) says so in
// place of "Loading"; the pictures after it still load.
TEST_F(Backgrounds, APictureThatCannotLoadSaysSoInPlaceOfLoading) {
    BatchOfTwo();
    ASSERT_NO_FATAL_FAILURE(UnopenablePictures());
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"empty.png"), ""));
    Picture(L"sky.png", 300, 200, 3);
    DuiLib::CListUI* list = AddBatchBackgrounds({L"notes.png", L"cut.png", L"empty.png", L"sky.png"});
    ASSERT_EQ(list->GetCount(), 5);
    // Thumbnails come in order: the last one's follows the others' answers.
    ASSERT_TRUE(PumpUntil([&] { return InRow(list, 4, L"picThumbnail")->GetBitmap() != nullptr; }));
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(InRow(list, row, L"picText")->IsVisible());
        EXPECT_EQ(InRow(list, row, L"picText")->GetText(), L"Can't open");
        EXPECT_EQ(InRow(list, row, L"picThumbnail")->GetBitmap(), nullptr);
    }
    EXPECT_FALSE(InRow(list, 4, L"picText")->IsVisible());
}

TEST_F(Backgrounds, ARowRemovedBeforeItsThumbnailArrivesLeavesTheBitmapToTheLoader) {
    const long program = core::LiveGdiObjects();
    SinglePictureOnBackgroundPanel();
    const long library = DuiLib::CPaintManagerUI::GetLiveGdiObjects();
    for (int i = 0; i < 3; ++i) Picture(L"bg" + std::to_wstring(i) + L".png", 200, 150, i);
    Choose({L"bg0.png", L"bg1.png", L"bg2.png"});
    Click(L"btnAddFile_bg");
    DuiLib::CListUI* list = List(L"listFile_bg");
    ASSERT_EQ(list->GetCount(), 4);
    // Before this thread takes any thumbnail: the loader's sends wait for it.
    Pm().SendNotify(InRow(list, 1, L"btnCloseItem"), DuiLib::DUI_MSGTYPE_CLICK);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetItemAt(1)->GetUserData(), folder.file(L"bg1.png"));
    // Thumbnails come in order: once the last row has its own, the removed
    // row's has been offered and left with the loader.
    ASSERT_TRUE(PumpUntil([&] { return InRow(list, 2, L"picThumbnail")->GetBitmap() != nullptr; }));
    EXPECT_NE(InRow(list, 1, L"picThumbnail")->GetBitmap(), nullptr);
    EXPECT_GE(DuiLib::CPaintManagerUI::GetLiveGdiObjects() - library, 2);
    Close();
    EXPECT_EQ(core::LiveGdiObjects(), program);
}

TEST_F(Backgrounds, AClickPutsThePictureBehindTheCanvas) {
    SinglePictureOnBackgroundPanel();
    Picture(L"sky.png", 300, 200, 3);
    Picture(L"sea.png", 200, 300, 4);
    Choose({L"sky.png", L"sea.png"});
    Click(L"btnAddFile_bg");
    DuiLib::CListUI* list = List(L"listFile_bg");
    ClickRow(list, 2);
    EXPECT_EQ(frame->Canvas().Settings().backgroundKind, canvas::kBackgroundImage);
    EXPECT_TRUE(InRow(list, 2, L"picSelectIcon")->IsVisible());
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_TRUE(Selected(L"optBatchToolChangeBg_color21"));
    ClickRow(list, 1);
    EXPECT_FALSE(InRow(list, 2, L"picSelectIcon")->IsVisible());
    EXPECT_TRUE(InRow(list, 1, L"picSelectIcon")->IsVisible());

    // The no-picture row leaves the kind without a picture (the checker
    // shows); removing a row changes nothing behind the canvas.
    ClickRow(list, 0);
    EXPECT_EQ(frame->Canvas().Settings().backgroundKind, canvas::kBackgroundImage);
    const canvas::CanvasSettings before = frame->Canvas().Settings();
    Pm().SendNotify(InRow(list, 1, L"btnCloseItem"), DuiLib::DUI_MSGTYPE_CLICK);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(frame->Canvas().Settings().backgroundKind, before.backgroundKind);
}

TEST_F(Backgrounds, AClickPutsThePictureBehindEveryBatchRow) {
    BatchOfTwo();

    Picture(L"sky.png", 300, 200, 3);
    DuiLib::CListUI* list = AddBatchBackgrounds({L"sky.png"});
    ASSERT_EQ(list->GetCount(), 2);
    ClickRow(list, 1);
    // Decoded once: every row holds the same picture.
    std::vector<std::shared_ptr<const DecodedPicture>> held;
    for (int i = 0; i < 2; ++i) {
        ListFileSnapshot snapshot;
        ASSERT_TRUE(Row(i)->TakeSnapshot(snapshot));
        EXPECT_EQ(snapshot.backgroundKind, kRowBackgroundPicture);
        ASSERT_NE(snapshot.background, nullptr);
        EXPECT_EQ(snapshot.background->width() * 10000 + snapshot.background->height(), 300 * 10000 + 200);
        held.push_back(snapshot.background);
    }
    EXPECT_EQ(held[0], held[1]);
    held.clear();
    // A colour clears the picture's mark and the list's choice.
    Click(L"optBatchToolChangeBg_color5");
    EXPECT_FALSE(InRow(list, 1, L"picSelectIcon")->IsVisible());
    EXPECT_EQ(list->GetCurSel(), -1);
    for (int i = 0; i < 2; ++i) {
        ListFileSnapshot snapshot;
        ASSERT_TRUE(Row(i)->TakeSnapshot(snapshot));
        EXPECT_EQ(snapshot.backgroundKind, kRowBackgroundColor);
        EXPECT_EQ(snapshot.backgroundColor, RGB(0xFF, 0, 0));
    }
    // The crossed swatch: no background.
    Click(L"optBatchToolChangeBg_color1");
    ListFileSnapshot cleared;
    ASSERT_TRUE(Row(0)->TakeSnapshot(cleared));
    EXPECT_EQ(cleared.backgroundKind, kRowBackgroundPicture);
    EXPECT_EQ(cleared.background, nullptr);
}

// The rows keep the picture itself: moved or deleted after it was chosen,
// it is still what their files are composed on.
TEST_F(Backgrounds, TheRowsSaveTheirPictureAfterItsFileIsGone) {
    BatchOfTwo();
    ASSERT_TRUE(Row(0)->HasResult() && Row(1)->HasResult());

    constexpr uint32_t kSky = 0xFF2080C0;
    ASSERT_TRUE(WriteSolidPicture(folder.file(L"sky.png"), 120, 80, kSky));
    ClickRow(AddBatchBackgrounds({L"sky.png"}), 1);
    // The thumbnail loader may still hold the file open for its row.
    ASSERT_TRUE(PumpUntil([&] { return DeleteFileW(folder.file(L"sky.png").c_str()) != FALSE; }));
    RedrawWindow(frame->GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);

    testing_support::TempFolder chosen;
    FakeSystemCalls::chosenFolder = chosen.path();
    const std::wstring output = chosen.path() + L"\\Snipvera Output";
    {
        window_driver::BoxWatcher close;
        Click(L"btnBatchDownload");
        ASSERT_TRUE(PumpUntil([&] { return close.seen == 1; }));
        EXPECT_EQ(close.texts[0], L"2 pictures saved, 0 could not be saved.");
    }
    {
        window_driver::BoxWatcher close;
        Pm().SendNotify(Row(1), L"clickbottom_downloadbtn");
        ASSERT_EQ(close.seen, 1);
        EXPECT_EQ(close.texts[0], L"The picture has been saved.");
    }
    const std::vector<std::wstring> saved = dialog_test::FilesIn(output);
    ASSERT_EQ(saved.size(), 3u);
    for (const std::wstring& name : saved) {
        SCOPED_TRACE(name);
        // The cut-out's corners are transparent: the picture shows there.
        CGdiPlusBitmap file;
        ASSERT_TRUE(file.LoadFile((output + L"\\" + name).c_str()));
        Gdiplus::Color corner;
        ASSERT_EQ(file->GetPixel(0, 0, &corner), Gdiplus::Ok);
        EXPECT_EQ(corner.GetValue(), kSky);
    }
}

// A background chosen for the batch is what every row shows and saves,
// the rows added later too, as long as the panel shows it chosen.
TEST_F(Backgrounds, RowsAddedLaterShowAndSaveTheBackgroundInForce) {
    constexpr uint32_t kSky = 0xFF2080C0;
    constexpr uint32_t kRed = 0xFFFF0000;  // optBatchToolChangeBg_color5
    struct Case {
        const char* what;
        const wchar_t* option;  // the option that shows the choice
        uint32_t corner;        // what the cut-outs' transparent corners show
    };
    const Case cases[] = {{"a picture", L"optBatchToolChangeBg_color21", kSky},
                          {"a colour", L"optBatchToolChangeBg_color5", kRed}};
    BatchOfTwo();
    ASSERT_TRUE(WriteSolidPicture(folder.file(L"sky.png"), 120, 80, kSky));
    DuiLib::CListUI* list = AddBatchBackgrounds({L"sky.png"});
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.corner == kSky) ClickRow(list, 1);
        else Click(c.option);
        const std::wstring name = L"late" + std::to_wstring(added++) + L".png";
        Picture(name, 30, 30, 4);
        AddBatchPictures({name}, L"btnAddBatchFile");
        EXPECT_TRUE(Selected(c.option));
        EXPECT_EQ(Marked(list), c.corner == kSky ? std::vector<int>{1} : std::vector<int>{});
        const std::vector<uint32_t> corners = SavedCorners();
        EXPECT_EQ(corners, std::vector<uint32_t>(BatchList()->GetCount(), c.corner));
    }
    EXPECT_EQ(BatchList()->GetCount(), 4);
}

// Clear empties the batch and ends the choice with it: the next batch
// shows no background chosen, and its rows have none.
TEST_F(Backgrounds, AClearedBatchShowsNoBackgroundChoiceAndItsRowsHaveNone) {
    BatchOfTwo();
    Picture(L"sky.png", 300, 200, 3);
    DuiLib::CListUI* list = AddBatchBackgrounds({L"sky.png"});
    for (const wchar_t* choice : {L"the picture", L"optBatchToolChangeBg_color5"}) {
        SCOPED_TRACE(testing::Message() << choice);
        if (wcscmp(choice, L"the picture") == 0) ClickRow(list, 1);
        else Click(choice);
        {
            BoxAnswer yes(L"btnYes");
            Click(L"btnClean");
            ASSERT_EQ(yes.seen, 1);
        }
        ASSERT_EQ(frame->GetCurrentPage(), kPageHome);
        Picture(L"next.png", 30, 30, 5);
        AddBatchPictures({L"next.png"});
        ASSERT_EQ(BatchList()->GetCount(), 1);
        EXPECT_TRUE(Selected(L"optBatchToolChangeBg_color1"));
        EXPECT_TRUE(Marked(list).empty());
        EXPECT_EQ(list->GetCurSel(), -1);
        EXPECT_EQ(SavedCorners(), std::vector<uint32_t>{0u});
    }
}

// A background picture that cannot be opened is refused where the user
// picks it: the box says so, and the choice in force, its mark and what
// the rows or the canvas show stay as they were.
TEST_F(Backgrounds, APictureThatCannotBeOpenedIsNotChosen) {
    const std::wstring refusal = L"This picture could not be opened. The file may be damaged or in an unsupported format.";
    constexpr uint32_t kSky = 0xFF2080C0;
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"notes.png"), "this is no picture"));
    ASSERT_TRUE(WriteSolidPicture(folder.file(L"sky.png"), 300, 200, kSky));
    // A press on the "Can't open" row (1) after the picture (2) was chosen,
    // and after a colour replaced it.
    const auto refused = [&](DuiLib::CListUI* list, std::vector<int> marked, const wchar_t* option) {
        BoxAnswer ok(L"btnYes");
        ClickRow(list, 1);
        ASSERT_EQ(ok.seen, 1);
        EXPECT_EQ(ok.texts[0], refusal);
        EXPECT_EQ(Marked(list), marked);
        EXPECT_EQ(list->GetCurSel(), marked.empty() ? -1 : marked[0]);
        EXPECT_TRUE(Selected(option)) << option;
    };

    BatchOfTwo();
    // Tall enough for the batch panel to show three background rows.
    SetWindowPos(frame->GetHWND(), nullptr, 0, 0, 900, 800, SWP_NOMOVE | SWP_NOZORDER);
    DuiLib::CListUI* list = AddBatchBackgrounds({L"notes.png", L"sky.png"});
    ClickRow(list, 2);
    refused(list, {2}, L"optBatchToolChangeBg_color21");
    for (int i = 0; i < 2; ++i) {
        ListFileSnapshot snapshot;
        ASSERT_TRUE(Row(i)->TakeSnapshot(snapshot));
        ASSERT_NE(snapshot.background, nullptr);
        EXPECT_EQ(snapshot.background->width(), 300);
    }
    Click(L"optBatchToolChangeBg_color5");
    refused(list, {}, L"optBatchToolChangeBg_color5");
    ListFileSnapshot coloured;
    ASSERT_TRUE(Row(0)->TakeSnapshot(coloured));
    EXPECT_EQ(coloured.backgroundKind, kRowBackgroundColor);

    // The same behind the single picture, in a window of its own.
    Close();
    SinglePictureOnBackgroundPanel();
    Choose({L"notes.png", L"sky.png"});
    Click(L"btnAddFile_bg");
    list = List(L"listFile_bg");
    ClickRow(list, 2);
    refused(list, {2}, L"optBatchToolChangeBg_color21");
    // The saved picture has the sky where the cut-out is transparent.
    testing_support::TempFolder chosen;
    FakeSystemCalls::chosenFolder = chosen.path();
    {
        BoxAnswer close(L"btnClose");
        Click(L"btnDownload");
        ASSERT_EQ(close.seen, 1);
    }
    CGdiPlusBitmap saved;
    ASSERT_TRUE(saved.LoadFile((chosen.path() + L"\\Snipvera Output\\photo.png").c_str()));
    Gdiplus::Color corner;
    ASSERT_EQ(saved->GetPixel(0, 0, &corner), Gdiplus::Ok);
    EXPECT_EQ(corner.GetValue(), kSky);
}

}  // namespace
}  // namespace frame_test
