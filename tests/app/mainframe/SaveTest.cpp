// Saving the picture on the canvas and one batch row: the output folder,
// the names, and the messages.
#include "FrameFixture.h"

#include "app/canvas/PictureFiles.h"
#include "core/config/AppConfig.h"

#include <shlwapi.h>

#include <functional>
#include <map>
#include <utility>

namespace frame_test {
namespace {

class Saving : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Open();
        FakeSystemCalls::chosenFolder = chosen.path();
    }
    std::wstring Output() const { return chosen.path() + L"\\Snipvera Output"; }
    // A press on the right half of a batch row's foot bar, where the user
    // saves the row.
    void PressRowSave(CListFileElementUI* row) {
        Pm().UpdateLayout();
        const RECT& rc = row->GetPos();
        const LPARAM at = MAKELPARAM(rc.left + (rc.right - rc.left) * 3 / 4, rc.bottom - 20 - 18);
        SendMessageW(frame->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(frame->GetHWND(), WM_LBUTTONUP, 0, at);
    }
    std::vector<std::wstring> Saved() const { return dialog_test::FilesIn(Output()); }
    // The batch page with two rows, row0.png and row1.png, each with its cut-out.
    void BatchOfTwoCutOut() {
        frame->SelectTool(kPageBatch, L"tabMain");
        for (int i = 0; i < 2; ++i) {
            CListFileElementUI* row = frame->CreateFileListItem(Picture(L"row" + std::to_wstring(i) + L".png", 40, 30, i));
            ASSERT_NE(row, nullptr);
            row->SetResultFile(Picture(L"cut" + std::to_wstring(i) + L".png", 40, 30, i + 2).c_str());
        }
    }
    // The box after a save, closed without opening the folder; its text.
    std::wstring SaveWith(const wchar_t* button) {
        BoxAnswer close(L"btnClose");
        Click(button);
        EXPECT_EQ(close.seen, 1);
        return close.texts.empty() ? L"" : close.texts[0];
    }
    testing_support::TempFolder chosen;
};

bool IsPng(const std::wstring& path) { return testing_support::ReadFileBytes(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

// "<base>_<digits>.png"
bool IsStamped(const std::wstring& name, const std::wstring& base) {
    if (name.rfind(base + L"_", 0) != 0 || name.size() <= base.size() + 5) return false;
    const std::wstring digits = name.substr(base.size() + 1, name.size() - base.size() - 5);
    return name.substr(name.size() - 4) == L".png" && !digits.empty() &&
           digits.find_first_not_of(L"0123456789") == std::wstring::npos;
}

TEST_F(Saving, TheCanvasPictureGetsAStampOnlyWithTimestampOn) {
    ShowOnCanvas(Picture(L"holiday.png", 60, 40), Picture(L"cutout.png", 60, 40, 1));
    frame->SelectTool(kPageSingle, L"tabMain");
    AppConfig.timestamp = 1;
    EXPECT_EQ(SaveWith(L"btnDownload"), L"The picture has been saved.");
    EXPECT_EQ(Saved(), std::vector<std::wstring>{L"holiday.png"});
    SaveWith(L"btnDownload");
    std::vector<std::wstring> files = Saved();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], L"holiday.png");
    EXPECT_TRUE(IsStamped(files[1], L"holiday")) << files[1];

    AppConfig.timestamp = 0;
    SaveWith(L"btnDownload");
    EXPECT_EQ(Saved().size(), 2u);  // the first file was replaced
    for (const std::wstring& file : Saved()) EXPECT_TRUE(IsPng(Output() + L"\\" + file)) << file;
    EXPECT_TRUE(FakeSystemCalls::starts.empty());  // the folder was not opened
}

// An ID photo as users make one: a photo size applied on the size page,
// then a background chosen on its own page, then saved. The size holds on
// every page and through a maximised and restored window, until another
// preset, the free frame or a new picture undoes it.
TEST_F(Saving, AnAppliedSizeHoldsOnEveryPageUntilUndone) {
    AppConfig.timestamp = 0;
    Picture(L"id.png", 600, 400);
    const auto waitForCutout = [this] {
        return PumpUntil([this] { return frame->Canvas().GetLoadingState() == canvas::kLoadingResult; });
    };
    Choose({L"id.png"});
    Click(L"btnHomePortrait");
    ASSERT_TRUE(waitForCutout());
    // The saved file's width and height.
    const auto saved = [this] {
        SaveWith(L"btnDownload");
        imaging::PixelBuffer file;
        EXPECT_TRUE(LoadPixels((Output() + L"\\id.png").c_str(), file));
        return std::make_pair(file.width(), file.height());
    };
    const std::pair<int, int> preset{295, 413};
    const std::pair<int, int> whole{600, 400};

    struct Undo {
        const char* what;
        std::function<void()> act;
    };
    const Undo undos[] = {
        {"another preset", [this] { Click(L"optChangeSize"); Click(L"optToolChangeSize_card_r3"); }},
        {"the free frame", [this] { Click(L"optChangeSize"); Click(L"optToolChangeSize_card_r0"); }},
        {"a new picture",
         [&] {
             Choose({L"id.png"});
             BoxAnswer replace(L"btnYes");
             Click(L"btnAddFile");
             ASSERT_TRUE(waitForCutout());
         }},
    };
    for (const Undo& undo : undos) {
        SCOPED_TRACE(undo.what);
        Click(L"optChangeSize");
        Click(L"optToolChangeSize_card");
        Click(L"optToolChangeSize_card_r2");  // 295 x 413
        Click(L"btnToolChangeSize_submit");
        Click(L"optChangeBg");
        Click(L"optToolChangeBg_color8");
        EXPECT_EQ(saved(), preset) << "on the background page";

        // The window maximised and restored with its caption buttons: the
        // canvas is laid out twice at another scale.
        const float scale = frame->Canvas().GetPageScale(canvas::kPageBackground);
        Click(L"btnMax");
        ASSERT_TRUE(IsZoomed(frame->GetHWND()));
        EXPECT_NE(frame->Canvas().GetPageScale(canvas::kPageBackground), scale);
        EXPECT_EQ(saved(), preset) << "maximised";
        Click(L"btnRestore");
        ASSERT_FALSE(IsZoomed(frame->GetHWND()));
        EXPECT_EQ(frame->Canvas().GetPageScale(canvas::kPageBackground), scale);
        EXPECT_EQ(saved(), preset) << "restored";
        Click(L"optSnipvera");
        EXPECT_EQ(saved(), preset) << "on the cut-out page";

        undo.act();
        Click(L"optChangeBg");
        EXPECT_EQ(saved(), whole);
    }
}

// The picture's Save does nothing while the cut-out runs, and looks it:
// drawn disabled, as a batch row's Save is, until the result is on the
// canvas; so again while the cut-out of a picture that replaced it runs.
TEST_F(Saving, TheSaveButtonIsDrawnDisabledWhileTheCutOutRuns) {
    Service("slow", "&delay=1");
    Picture(L"photo.png", 60, 40);
    Picture(L"second.png", 40, 60, 1);
    DuiLib::CControlUI* save = Control(L"btnDownload");
    ASSERT_NE(save, nullptr);
    // The colour the window draws inside the button, beside its text.
    const auto drawn = [&] {
        Pm().UpdateLayout();
        const RECT& rc = save->GetPos();
        const testing_support::ClientPicture picture(frame->GetHWND());
        return picture.At(rc.left + 6, (rc.top + rc.bottom) / 2);
    };
    const auto waitForCutout = [this] {
        return PumpUntil([this] { return frame->Canvas().GetLoadingState() == canvas::kLoadingResult; });
    };
    Choose({L"photo.png"});
    Click(L"btnHomePortrait");
    ASSERT_EQ(frame->Canvas().GetLoadingState(), canvas::kLoadingWaiting);
    EXPECT_FALSE(save->IsEnabled());
    const DWORD disabled = drawn();
    Click(L"btnDownload");
    EXPECT_TRUE(FakeSystemCalls::browses.empty());

    ASSERT_TRUE(waitForCutout());
    EXPECT_TRUE(save->IsEnabled());
    const DWORD enabled = drawn();
    EXPECT_NE(enabled, disabled);
    EXPECT_EQ(SaveWith(L"btnDownload"), L"The picture has been saved.");

    Choose({L"second.png"});
    {
        BoxAnswer replace(L"btnYes");
        Click(L"btnAddFile");
    }
    ASSERT_EQ(frame->Canvas().GetLoadingState(), canvas::kLoadingWaiting);
    EXPECT_FALSE(save->IsEnabled());
    EXPECT_EQ(drawn(), disabled);
    ASSERT_TRUE(waitForCutout());
    EXPECT_TRUE(save->IsEnabled());
    EXPECT_EQ(drawn(), enabled);
}

TEST_F(Saving, TheFolderIsOpenedWhenTheUserAsks) {
    ShowOnCanvas(Picture(L"photo.png", 60, 40), Picture(L"cutout.png", 60, 40, 1));
    frame->SelectTool(kPageSingle, L"tabMain");
    BoxAnswer open(L"btnOpenPath");
    Click(L"btnDownload");
    ASSERT_EQ(open.seen, 1);
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    EXPECT_EQ(FakeSystemCalls::starts[0].file, L"Explorer.exe");
    EXPECT_EQ(FakeSystemCalls::starts[0].parameters, L"\"" + Output() + L"\"");
}

TEST_F(Saving, ARowIsSavedAsPngUnderItsBaseName) {
    frame->SelectTool(kPageBatch, L"tabMain");
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"shop.jpg"), testing_support::ReadFileBytes(Picture(L"shop.png", 50, 30))));
    CListFileElementUI* row = frame->CreateFileListItem(folder.file(L"shop.jpg"));
    ASSERT_NE(row, nullptr);
    row->SetResultFile(Picture(L"cutout.png", 50, 30, 1).c_str());
    AppConfig.timestamp = 0;  // a row's name that is taken gets the time all the same
    for (int i = 0; i < 2; ++i) {
        BoxAnswer close(L"btnClose");
        Pm().SendNotify(row, L"clickbottom_downloadbtn");
        EXPECT_EQ(close.seen, 1);
    }
    const std::vector<std::wstring> files = Saved();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], L"shop.png");
    EXPECT_TRUE(IsStamped(files[1], L"shop")) << files[1];
    for (const std::wstring& file : files) EXPECT_TRUE(IsPng(Output() + L"\\" + file)) << file;
}

TEST_F(Saving, ACancelledFolderOrAFailedSave) {
    ShowOnCanvas(Picture(L"photo.png", 60, 40), Picture(L"cutout.png", 60, 40, 1));
    frame->SelectTool(kPageSingle, L"tabMain");
    FakeSystemCalls::chosenFolder.clear();
    {
        window_driver::BoxWatcher none;
        Click(L"btnDownload");
        frame->SaveBatch();
        Pump();
        EXPECT_EQ(none.seen, 0);
    }
    EXPECT_EQ(FakeSystemCalls::browses.size(), 2u);
    EXPECT_FALSE(PathFileExistsW(Output().c_str()));

    // A folder that cannot be made (a file is in the way): the save fails
    // and says so.
    FakeSystemCalls::chosenFolder = chosen.path();
    ASSERT_TRUE(testing_support::WriteFileBytes(Output(), "in the way"));
    {
        BoxAnswer ok(L"btnYes");
        Click(L"btnDownload");
        ASSERT_EQ(ok.seen, 1);
        EXPECT_EQ(ok.texts[0], L"The picture could not be saved. Please check the folder and try again.");
    }
    EXPECT_EQ(testing_support::ReadFileBytes(Output()), "in the way");

    // No picture to export: nothing to save, no folder asked for.
    ASSERT_TRUE(DeleteFileW(Output().c_str()));
    frame->Canvas().ResetCanvas();
    {
        window_driver::BoxWatcher none;
        Click(L"btnDownload");
        Pump();
        EXPECT_EQ(none.seen, 0);
    }
    EXPECT_EQ(FakeSystemCalls::browses.size(), 3u);
    EXPECT_FALSE(PathFileExistsW(Output().c_str()));
}

// Until its cut-out has arrived a picture has nothing to save: the canvas's
// Save and a batch row's save do nothing and ask for no folder; once the
// cut-out is there they save.
TEST_F(Saving, NothingIsSavedBeforeTheCutOutArrives) {
    Service("slow", "&delay=1.5");
    Picture(L"photo.png", 60, 40);
    struct Case {
        const wchar_t* start;
        bool batch;
        const wchar_t* home;
    };
    const Case cases[] = {{L"btnHomePortrait", false, L"btnGoHome"}, {L"btnHomePortraitBatch", true, L"btnGoHome2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start);
        Choose({L"photo.png"});
        {
            WindowWatcher confirm(L"listFile", [](DuiLib::WindowImplBase& dialog) { window_driver::ClickIn(dialog, L"btnYes"); });
            Click(c.start);
        }
        const auto running = [&] {
            return c.batch ? Row(0)->IsLoading() : frame->Canvas().GetLoadingState() == canvas::kLoadingWaiting;
        };
        const auto save = [&] {
            if (c.batch) PressRowSave(Row(0));
            else Click(L"btnDownload");
        };
        const size_t browsed = FakeSystemCalls::browses.size();
        {
            window_driver::BoxWatcher none;
            ASSERT_TRUE(running());
            save();
            if (c.batch) Pm().SendNotify(Row(0), L"clickbottom_downloadbtn");
            Pump();
            ASSERT_TRUE(running());  // so the saves met the cut-out running
            EXPECT_EQ(none.seen, 0);
        }
        EXPECT_EQ(FakeSystemCalls::browses.size(), browsed);

        ASSERT_TRUE(PumpUntil([&] { return !running(); }));
        {
            BoxAnswer close(L"btnClose");
            save();
            ASSERT_EQ(close.seen, 1);
            EXPECT_EQ(close.texts[0], L"The picture has been saved.");
        }
        EXPECT_EQ(FakeSystemCalls::browses.size(), browsed + 1);
        BoxAnswer yes(L"btnYes");
        Click(c.home);
    }
    EXPECT_EQ(Saved().size(), 2u);
}

TEST_F(Saving, TheBatchIsSavedThroughTheProgressDialog) {
    ASSERT_NO_FATAL_FAILURE(BatchOfTwoCutOut());
    BoxAnswer close(L"btnClose");
    Click(L"btnBatchDownload");
    ASSERT_TRUE(PumpUntil([&] { return close.seen == 1; }));
    EXPECT_EQ(close.texts[0], L"2 pictures saved, 0 could not be saved.");
    EXPECT_EQ(Saved(), (std::vector<std::wstring>{L"row0.png", L"row1.png"}));
}

// Save all with and without "Overwrite a saved file that has the same name"
// (Timestamp off and on): a batch of five holding same.png from two folders
// (a cup and a horse) and one picture added twice. Every row saved is a
// file of its own holding that row's cut-out, since a name this save has
// written already gets the time whatever the setting; a file of an earlier
// Save all is overwritten only as the setting says.
TEST_F(Saving, SaveAllWritesEveryRowToAFileOfItsOwn) {
    ASSERT_TRUE(CreateDirectoryW(folder.file(L"cups").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(folder.file(L"horses").c_str(), nullptr));
    // Their sizes tell the pictures apart.
    const std::map<std::wstring, std::wstring> sources = {
        {L"cup", Picture(L"cups\\same.png", 40, 30, 1)},
        {L"horse", Picture(L"horses\\same.png", 30, 40, 2)},
        {L"twice", Picture(L"twice.png", 36, 36, 3)},
        {L"other", Picture(L"other.png", 44, 28, 4)},
    };
    FakeSystemCalls::folder = folder.file(L"cups");
    AddBatchPictures({L"same.png"});
    FakeSystemCalls::folder = folder.file(L"horses");
    AddBatchPictures({L"same.png"}, L"btnAddBatchFile");
    FakeSystemCalls::folder = folder.path();
    AddBatchPictures({L"twice.png", L"other.png"}, L"btnAddBatchFile");
    AddBatchPictures({L"twice.png"}, L"btnAddBatchFile");
    ASSERT_EQ(BatchList()->GetCount(), 5);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Row(i)->HasResult()) << i;

    // The picture a saved file holds: the source of its size whose middle
    // (opaque in the cut-out) it shows.
    const auto holds = [&](const std::wstring& file) {
        imaging::PixelBuffer saved;
        if (!LoadPixels(file.c_str(), saved)) return std::wstring(L"no picture");
        for (const auto& [picture, path] : sources) {
            imaging::PixelBuffer source;
            if (!LoadPixels(path.c_str(), source) || source.width() != saved.width() ||
                source.height() != saved.height()) {
                continue;
            }
            const int x = source.width() / 2;
            const int y = source.height() / 2;
            return source.at(x, y) == saved.at(x, y) ? picture : L"another " + picture;
        }
        return std::wstring(L"an unknown picture");
    };
    // The pictures the output folder holds, by name.
    const auto inOutput = [&] {
        std::map<std::wstring, std::wstring> files;
        for (const std::wstring& name : Saved()) files[name] = holds(Output() + L"\\" + name);
        return files;
    };
    // How many files hold each picture.
    const auto count = [](const std::map<std::wstring, std::wstring>& files) {
        std::map<std::wstring, int> counts;
        for (const auto& file : files) ++counts[file.second];
        return counts;
    };
    const auto saveAll = [&] {
        BoxAnswer close(L"btnClose");
        Click(L"btnBatchDownload");
        EXPECT_TRUE(PumpUntil([&] { return close.seen == 1; }));
        return close.texts.empty() ? std::wstring() : close.texts[0];
    };

    struct Case {
        int timestamp;
        std::map<std::wstring, int> afterASecondSaveAll;
    };
    const Case cases[] = {
        // The plain names of the first Save all are overwritten.
        {0, {{L"cup", 1}, {L"horse", 2}, {L"twice", 3}, {L"other", 1}}},
        {1, {{L"cup", 2}, {L"horse", 2}, {L"twice", 4}, {L"other", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Timestamp " << c.timestamp);
        AppConfig.timestamp = c.timestamp;
        for (const std::wstring& name : Saved()) ASSERT_TRUE(DeleteFileW((Output() + L"\\" + name).c_str()));
        ASSERT_EQ(saveAll(), L"5 pictures saved, 0 could not be saved.");
        // The files by name, a stamped name shown as "<base>_<time>.png".
        std::map<std::wstring, std::wstring> first;
        for (const auto& [name, picture] : inOutput()) {
            std::wstring shown = name;
            for (const wchar_t* base : {L"same", L"twice"}) {
                if (IsStamped(name, base)) shown = std::wstring(base) + L"_<time>.png";
            }
            first[shown] = picture;
        }
        EXPECT_EQ(first, (std::map<std::wstring, std::wstring>{{L"other.png", L"other"},
                                                               {L"same.png", L"cup"},
                                                               {L"same_<time>.png", L"horse"},
                                                               {L"twice.png", L"twice"},
                                                               {L"twice_<time>.png", L"twice"}}));
        EXPECT_EQ(Saved().size(), 5u);

        ASSERT_EQ(saveAll(), L"5 pictures saved, 0 could not be saved.");
        EXPECT_EQ(count(inOutput()), c.afterASecondSaveAll);
    }
}

// A batch save that fails says why, with the error icon, as a single save
// does. Tests run as root under Wine, where a folder's mode bits and the
// read-only attribute Wine maps onto them keep no file out: the folder that
// cannot be written is one whose name a file holds, so that neither the
// folder nor a file in it can be made.
TEST_F(Saving, ABatchSaveThatCannotWriteTheFolderSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(BatchOfTwoCutOut());
    ASSERT_TRUE(testing_support::WriteFileBytes(Output(), "in the way"));
    window_driver::BoxWatcher close;
    Click(L"btnBatchDownload");
    ASSERT_TRUE(PumpUntil([&] { return close.seen == 1; }));
    EXPECT_EQ(close.texts[0], L"0 pictures saved, 2 could not be saved.\nThe folder cannot be written. Please check "
                              L"that it exists and that you may save to it, or choose another folder.");
    EXPECT_EQ(close.types[0], uint32_t(MB_ICONERROR));
    EXPECT_EQ(testing_support::ReadFileBytes(Output()), "in the way");
}

}  // namespace
}  // namespace frame_test
