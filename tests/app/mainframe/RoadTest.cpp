// The road of a picture against the stand-in matting service: chosen on the
// home page, cut out, shown on the canvas or in its batch row; and what
// happens when the files, the service or the user go another way.
#include "FrameFixture.h"

#include "MattingService.h"
#include "app/canvas/DrawPanelTool.h"
#include "app/ui/PostOwned.h"
#include "core/base/Base64.h"
#include "core/config/AppConfig.h"
#include "core/picture/PictureHeaderCheck.h"
#include "fuzz/JpegWriter.h"

namespace frame_test {
namespace {

using matting_test::FormOf;
using matting_test::RequestsTagged;

class Road : public FrameTest {
protected:
    // Waits for the cut-out of the picture on the canvas.
    bool WaitForCanvasResult() {
        return PumpUntil([this] {
            return frame->Canvas().GetLoadingState() == canvas::kLoadingResult || frame->GetJobKind() == kJobNone;
        });
    }
    // Starts a batch from `button` with the files chosen, confirming the
    // add-batch dialog; the rows the dialog held.
    int StartBatch(const wchar_t* button) {
        int rows = -1;
        WindowWatcher confirm(L"listFile", [&rows](DuiLib::WindowImplBase& dialog) {
            auto* list = static_cast<DuiLib::CListUI*>(dialog.GetPaintManager().FindControl(L"listFile")->GetInterface(L"List"));
            rows = list->GetCount();
            window_driver::ClickIn(dialog, L"btnYes");
        });
        Click(button);
        EXPECT_EQ(confirm.seen, 1);
        return rows;
    }
    bool WaitForRows() {
        return PumpUntil([this] {
            for (int i = 0; i < BatchList()->GetCount(); ++i) {
                if (Row(i)->IsLoading()) return false;
            }
            return CutoutTask::LiveCount() == 0;
        });
    }
};

TEST_F(Road, EachSingleKindShowsItsResultWithTheResultViewChecked) {
    struct Case {
        const wchar_t* button;
        int kind;
        const char* cutobj;
        bool shadowAndFilters;
        bool sizes;
    };
    const Case cases[] = {
        {L"btnHomePortrait", kJobPortrait, "0", true, true},
        {L"btnHomeGoods", kJobGoods, "1", true, false},
        {L"btnHomeCard", kJobCard, "0", false, true},
    };
    Open();
    Picture(L"photo.png", 64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button);
        Choose({L"photo.png"});
        const size_t asked = RequestsTagged(tag).size();
        Click(c.button);
        EXPECT_EQ(frame->GetCurrentPage(), kPageSingle);
        EXPECT_EQ(frame->GetJobKind(), c.kind);
        EXPECT_TRUE(Selected(L"optTabOrg"));
        EXPECT_EQ(frame->Canvas().GetSourcePath(), folder.file(L"photo.png"));
        EXPECT_FALSE(Control(L"LayPicImg")->GetUserData().empty());
        ASSERT_TRUE(WaitForCanvasResult());
        EXPECT_EQ(frame->Canvas().GetLoadingState(), canvas::kLoadingResult);
        EXPECT_TRUE(Selected(L"optTabEff"));
        EXPECT_TRUE(frame->Canvas().IsResultView());
        EXPECT_EQ(frame->Canvas().GetResultPath().rfind(userData.file(L"data\\"), 0), 0u);
        EXPECT_EQ(Visible(L"optShadowBorder"), c.shadowAndFilters);
        EXPECT_EQ(Visible(L"optFilterToning"), c.shadowAndFilters);
        EXPECT_EQ(Visible(L"layToolChangeSize"), c.sizes);
        const Json::Value requests = RequestsTagged(tag);
        ASSERT_EQ(requests.size(), asked + 1);
        EXPECT_EQ(FormOf(requests[Json::ArrayIndex(asked)])["cutobj"].asString(), c.cutobj);
        BoxAnswer yes(L"btnYes");
        Click(L"btnGoHome");
        EXPECT_EQ(frame->GetCurrentPage(), kPageHome);
    }
    EXPECT_EQ(CutoutTask::LiveCount(), 0);
}

TEST_F(Road, AFailedOrUndecodableCutOutSaysSoAndGoesHome) {
    Open();
    Picture(L"photo.png");
    for (const char* reply : {"result-false", "bad-picture"}) {
        SCOPED_TRACE(reply);
        Service(reply);
        Choose({L"photo.png"});
        BoxAnswer ok(L"btnYes");
        Click(L"btnHomePortrait");
        ASSERT_TRUE(PumpUntil([&] { return ok.seen == 1 && frame->GetCurrentPage() == kPageHome; }));
        EXPECT_EQ(ok.texts[0], L"The cutout failed. Please check your network connection and try again.");
        EXPECT_EQ(frame->GetJobKind(), kJobNone);
        EXPECT_FALSE(IsWindowVisible(frame->Canvas().GetHWND()));
    }
}

// A result, good or failed, for a picture the user replaced meanwhile is
// dropped: the new picture stays on show and its own result follows.
TEST_F(Road, TheResultOfAReplacedPictureIsDroppedAndTheNewOneShows) {
    Open();
    Picture(L"first.png", 64, 48);
    Picture(L"second.png", 40, 60, 1);
    for (const char* firstReply : {"ok", "result-false"}) {
        SCOPED_TRACE(firstReply);
        Service(firstReply);
        Choose({L"first.png"});
        Click(L"btnHomePortrait");
        // The first result, taken out of the queue before the window sees it.
        MSG stale{};
        const DWORD start = GetTickCount();
        while (!PeekMessageW(&stale, frame->GetHWND(), WM_CUTOUT_DONE, WM_CUTOUT_DONE, PM_REMOVE)) {
            ASSERT_LT(GetTickCount() - start, 20000u);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
        }
        const std::wstring firstName = Control(L"LayPicImg")->GetUserData();

        // Replaced from another tool page: the new picture starts on the first.
        Click(L"optFilterToning");
        Service("slow", "&delay=0.5");  // still waiting when the stale result is handled
        Choose({L"second.png"});
        {
            BoxAnswer replace(L"btnYes");
            Click(L"btnAddFile");
            ASSERT_EQ(replace.seen, 1);
            EXPECT_EQ(replace.texts[0], L"Open another picture? The current picture and your edits will be replaced.");
        }
        EXPECT_NE(Control(L"LayPicImg")->GetUserData(), firstName);
        EXPECT_EQ(frame->Canvas().GetSourcePath(), folder.file(L"second.png"));
        EXPECT_EQ(static_cast<DuiLib::CTabLayoutUI*>(Control(L"tabTool")->GetInterface(L"TabLayout"))->GetCurSel(), 0);
        EXPECT_TRUE(Selected(L"optSnipvera"));
        EXPECT_EQ(frame->Canvas().GetPage(), canvas::kPageCutout);

        window_driver::BoxWatcher none;
        PostMessageW(frame->GetHWND(), WM_CUTOUT_DONE, stale.wParam, stale.lParam);
        Pump();
        EXPECT_EQ(none.seen, 0);
        EXPECT_EQ(frame->GetCurrentPage(), kPageSingle);
        EXPECT_EQ(frame->Canvas().GetSourcePath(), folder.file(L"second.png"));
        EXPECT_EQ(frame->Canvas().GetLoadingState(), canvas::kLoadingWaiting);

        ASSERT_TRUE(WaitForCanvasResult());
        EXPECT_EQ(frame->Canvas().GetLoadingState(), canvas::kLoadingResult);
        EXPECT_EQ(frame->Canvas().GetSourcePath(), folder.file(L"second.png"));
        EXPECT_EQ(frame->GetJobKind(), kJobPortrait);
        EXPECT_EQ(CutoutTask::LiveCount(), 0);
        BoxAnswer yes(L"btnYes");
        Click(L"btnGoHome");
    }
}

// Results still queued when the window goes (the worker's cut-outs, the
// user-info thread's outcome) go with it: the system empties the queue of a
// destroyed window without freeing what the messages carry.
TEST_F(Road, ResultsStillQueuedWhenTheWindowGoesAreFreed) {
    Open();
    const HWND window = frame->GetHWND();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(PostOwned(window, WM_CUTOUT_DONE, std::make_unique<CutoutTask>(), i % 2));
        ASSERT_TRUE(PostOwned(window, WM_USERINFO_DONE, std::make_unique<UserInfoOutcome>()));
    }
    EXPECT_EQ(CutoutTask::LiveCount(), 10);
    EXPECT_EQ(PostedPayloadsInFlight(), 20);
    DestroyWindow(window);  // nothing dispatched before
    frame = nullptr;
    EXPECT_EQ(CutoutTask::LiveCount(), 0);
    EXPECT_EQ(PostedPayloadsInFlight(), 0);
    Close();
}

TEST_F(Road, AFileGoneBeforeItsTaskStartsNothing) {
    Open();
    Choose({L"gone.png"});
    Click(L"btnHomeGoods");
    EXPECT_EQ(frame->GetCurrentPage(), kPageSingle);
    EXPECT_TRUE(Control(L"LayPicImg")->GetUserData().empty());
    EXPECT_FALSE(frame->Canvas().HasSource());
    EXPECT_EQ(CutoutTask::LiveCount(), 0);

    // Replacing a picture on show with a file gone meanwhile keeps it.
    Picture(L"photo.png");
    Choose({L"photo.png"});
    {
        BoxAnswer yes(L"btnYes");
        Click(L"btnAddFile");
    }
    const std::wstring name = Control(L"LayPicImg")->GetUserData();
    ASSERT_FALSE(name.empty());
    Choose({L"gone.png"});
    {
        BoxAnswer yes(L"btnYes");
        Click(L"btnAddFile");
    }
    EXPECT_EQ(Control(L"LayPicImg")->GetUserData(), name);
    EXPECT_EQ(frame->Canvas().GetSourcePath(), folder.file(L"photo.png"));
    ASSERT_TRUE(WaitForCanvasResult());
    EXPECT_EQ(frame->Canvas().GetLoadingState(), canvas::kLoadingResult);

    // From the home page again, a file gone leaves nothing of that picture
    // on the empty page to save.
    {
        BoxAnswer yes(L"btnYes");
        Click(L"btnGoHome");
    }
    Choose({L"gone.png"});
    Click(L"btnHomePortrait");
    EXPECT_EQ(frame->GetCurrentPage(), kPageSingle);
    EXPECT_FALSE(frame->Canvas().HasSource());
    EXPECT_FALSE(Control(L"btnDownload")->IsEnabled());
    const size_t browsed = FakeSystemCalls::browses.size();
    Click(L"btnDownload");
    EXPECT_EQ(FakeSystemCalls::browses.size(), browsed);
}

// A file that cannot be decoded as a picture is refused before any request:
// from the home page, which it leaves with an empty canvas that keeps no
// name of another picture for a save, and in place of a picture on show
// with its cut-out, which stays. So is a JPEG of more scans than any encoder
// writes, each a pass of the decoder over the whole picture (1,000 of
// 4096 x 4096 pixels kept the window's thread busy for 7.7 s).
TEST_F(Road, APictureThatCannotBeDecodedIsRefusedBeforeAnyRequest) {
    Open();
    const std::string png = testing_support::ReadFileBytes(Picture(L"photo.png", 64, 48));
    struct Damaged {
        const wchar_t* name;
        std::string bytes;
    };
    const Damaged files[] = {
        {L"notes.jpg", "Shopping list: eggs, milk, bread.\r\n"},
        {L"cut.png", png.substr(0, png.size() / 2)},
        {L"scans.jpg", fuzz::ProgressiveJpeg(64, 48, uint32_t(kMaxJpegScans) + 1)},
    };
    const std::wstring refusal = L"This picture could not be opened. The file may be damaged or in an unsupported format.";
    for (const Damaged& d : files) {
        SCOPED_TRACE(testing::Message() << d.name);
        ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(d.name), d.bytes));
        const size_t asked = RequestsTagged(tag).size();
        Choose({d.name});
        {
            BoxAnswer ok(L"btnYes");
            Click(L"btnHomePortrait");
            ASSERT_EQ(ok.texts.size(), 1u);
            EXPECT_EQ(ok.texts[0], refusal);
        }
        EXPECT_EQ(frame->GetCurrentPage(), kPageHome);
        EXPECT_EQ(frame->GetJobKind(), kJobNone);
        EXPECT_TRUE(frame->Canvas().GetSourcePath().empty());
        EXPECT_FALSE(frame->Canvas().HasResult());
        EXPECT_EQ(CutoutTask::LiveCount(), 0);

        // After "Open another picture?" in place of a picture with its
        // cut-out: only that picture went to the service, and it stays.
        Choose({L"photo.png"});
        Click(L"btnHomePortrait");
        ASSERT_TRUE(WaitForCanvasResult());
        ASSERT_EQ(frame->Canvas().GetLoadingState(), canvas::kLoadingResult);
        Choose({d.name});
        {
            BoxAnswer yes(L"btnYes");
            Click(L"btnAddFile");
            ASSERT_EQ(yes.texts.size(), 2u);
            EXPECT_EQ(yes.texts[1], refusal);
        }
        EXPECT_EQ(frame->GetCurrentPage(), kPageSingle);
        EXPECT_EQ(frame->GetJobKind(), kJobPortrait);
        EXPECT_EQ(frame->Canvas().GetSourcePath(), folder.file(L"photo.png"));
        EXPECT_TRUE(frame->Canvas().HasResult());
        EXPECT_EQ(CutoutTask::LiveCount(), 0);
        EXPECT_EQ(RequestsTagged(tag).size(), asked + 1);
        BoxAnswer home(L"btnYes");
        Click(L"btnGoHome");
    }
}

// Replace with a text file named .jpg while a cut-out with a shadow is on
// show: the file is refused before any request, so nothing needs replacing.
// The error shows over the picture, which keeps its cut-out, its shadow, its
// page and the name its result answers to, and saves as before.
TEST_F(Road, ReplacingWithAFileThatCannotBeOpenedKeepsThePictureAndItsEdits) {
    AppConfig.timestamp = 0;
    FakeSystemCalls::chosenFolder = folder.path();
    Open();
    Picture(L"photo.png", 64, 48);
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"notes.jpg"), "Shopping list: eggs, milk, bread.\r\n"));
    Choose({L"photo.png"});
    Click(L"btnHomePortrait");
    ASSERT_TRUE(WaitForCanvasResult());
    CDrawPanel& canvas = frame->Canvas();
    ASSERT_EQ(canvas.GetLoadingState(), canvas::kLoadingResult);
    Click(L"optShadowBorder");
    Click(L"optToolShadow_color2");  // black
    ASSERT_EQ(canvas.Settings().shadow.colour, 0xFF000000u);
    const std::wstring name = Control(L"LayPicImg")->GetUserData();
    const std::wstring savedFile = folder.file(L"Snipvera Output\\photo.png");
    const auto save = [&] {
        BoxAnswer close(L"btnClose");
        Click(L"btnDownload");
        EXPECT_EQ(close.seen, 1);
        return testing_support::ReadFileBytes(savedFile);
    };
    const std::string before = save();
    ASSERT_FALSE(before.empty());
    const size_t asked = RequestsTagged(tag).size();

    Choose({L"notes.jpg"});
    bool pictureUnderTheError = false;
    window_driver::BoxWatcher boxes([&](CMessageDlg& box) {
        if (boxes.seen == 2) {
            pictureUnderTheError = IsWindowVisible(canvas.GetHWND()) && canvas.HasResult() &&
                                   canvas.GetSourcePath() == folder.file(L"photo.png") &&
                                   frame->GetCurrentPage() == kPageSingle;
        }
        window_driver::ClickIn(box, L"btnYes");
    });
    Click(L"btnAddFile");
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], L"Open another picture? The current picture and your edits will be replaced.");
    EXPECT_EQ(boxes.texts[1], L"This picture could not be opened. The file may be damaged or in an unsupported format.");
    EXPECT_EQ(boxes.owners[1], frame->GetHWND());
    EXPECT_TRUE(pictureUnderTheError);

    EXPECT_EQ(frame->GetCurrentPage(), kPageSingle);
    EXPECT_EQ(frame->GetJobKind(), kJobPortrait);
    EXPECT_EQ(canvas.GetSourcePath(), folder.file(L"photo.png"));
    EXPECT_EQ(canvas.GetLoadingState(), canvas::kLoadingResult);
    EXPECT_TRUE(canvas.IsResultView());
    EXPECT_EQ(canvas.Settings().shadow.colour, 0xFF000000u);
    EXPECT_EQ(canvas.GetPage(), canvas::kPageShadowBorder);
    EXPECT_TRUE(Selected(L"optShadowBorder"));
    EXPECT_TRUE(Selected(L"optToolShadow_color2"));
    EXPECT_EQ(Control(L"LayPicImg")->GetUserData(), name);
    EXPECT_TRUE(Control(L"btnDownload")->IsEnabled());
    EXPECT_EQ(RequestsTagged(tag).size(), asked);
    EXPECT_EQ(save(), before);
}

TEST_F(Road, NothingStartsWhenTheServiceIsOffTheFileTooLargeOrTheChoiceCancelled) {
    Open();
    // Cancelled.
    Choose({});
    Click(L"btnHomePortrait");
    Click(L"btnHomePortraitBatch");
    EXPECT_EQ(FakeSystemCalls::opens.size(), 2u);
    EXPECT_EQ(frame->GetCurrentPage(), kPageHome);
    EXPECT_EQ(frame->GetJobKind(), kJobNone);

    // Switched off by the remote configuration: said, nothing chosen.
    AppConfig.open = false;
    {
        BoxAnswer ok(L"btnYes");
        Click(L"btnHomePortrait");
        ASSERT_EQ(ok.seen, 1);
        EXPECT_EQ(ok.texts[0], L"The cutout service is temporarily unavailable. Please try again later.");
    }
    EXPECT_EQ(FakeSystemCalls::opens.size(), 2u);
    AppConfig.open = true;

    // One file over the limit: said, nothing started.
    Picture(L"big.png", 80, 80);
    AppConfig.fileSize = 100;
    AppConfig.fileSizeText = L"100 B";
    Choose({L"big.png"});
    {
        BoxAnswer ok(L"btnYes");
        Click(L"btnHomeCard");
        ASSERT_EQ(ok.seen, 1);
        EXPECT_EQ(ok.texts[0], L"This picture is too large. Please choose a file of 100 B or less.");
    }
    EXPECT_EQ(frame->GetCurrentPage(), kPageHome);
    EXPECT_EQ(frame->GetJobKind(), kJobNone);
    EXPECT_EQ(CutoutTask::LiveCount(), 0);
}

TEST_F(Road, ASelectionLeavesItsTooLargeFilesOutSilently) {
    Open();
    Picture(L"small0.png", 8, 8);
    Picture(L"small1.png", 8, 8, 1);
    Picture(L"big.png", 120, 120, 2);
    AppConfig.fileSize = static_cast<int64_t>(testing_support::ReadFileBytes(folder.file(L"small0.png")).size() + 64);
    Choose({L"small0.png", L"big.png", L"small1.png"});
    BoxAnswer none(L"btnYes");
    EXPECT_EQ(StartBatch(L"btnHomePortraitBatch"), 2);
    EXPECT_EQ(none.seen, 0);
    ASSERT_EQ(BatchList()->GetCount(), 2);
    EXPECT_EQ(Row(0)->GetFilePath(), folder.file(L"small0.png"));
    EXPECT_EQ(Row(1)->GetFilePath(), folder.file(L"small1.png"));
    EXPECT_EQ(frame->GetJobKind(), kJobPortraitBatch);
    ASSERT_TRUE(WaitForRows());

    // Every file too large: the dialog asks again, and nothing starts.
    Choose({L"big.png"});
    WindowWatcher cancel(L"listFile", [](DuiLib::WindowImplBase& dialog) { window_driver::ClickIn(dialog, L"btnClose"); });
    Click(L"btnAddBatchFile");
    EXPECT_EQ(cancel.seen, 1);
    EXPECT_EQ(none.seen, 0);
    EXPECT_EQ(BatchList()->GetCount(), 2);
}

TEST_F(Road, ABatchOfFiveWithOneFailureMarksOnlyItsRow) {
    Open();
    std::vector<std::wstring> names;
    for (int i = 0; i < 4; ++i) {
        names.push_back(L"goods" + std::to_wstring(i) + L".png");
        Picture(names.back(), 32 + i, 24, i);
    }
    // A good picture whose cut-out the service refuses.
    names.insert(names.begin() + 2, L"refused.png");
    Picture(L"refused.png", 41, 24, 5);
    Service("ok", "&refuse=41");
    Choose(names);
    EXPECT_EQ(StartBatch(L"btnHomeGoodsBatch"), 5);
    EXPECT_EQ(frame->GetCurrentPage(), kPageBatch);
    ASSERT_EQ(BatchList()->GetCount(), 5);
    ASSERT_TRUE(WaitForRows());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Row(i)->IsFailed(), i == 2) << i;
    const Json::Value requests = RequestsTagged(tag);
    EXPECT_EQ(requests.size(), 5u);
    for (const Json::Value& request : requests) EXPECT_EQ(FormOf(request)["cutobj"].asString(), "1");

    // More files join the batch as it is.
    Picture(L"late.png", 20, 20, 7);
    Choose({L"late.png"});
    EXPECT_EQ(StartBatch(L"btnAddBatchFile"), 1);
    ASSERT_EQ(BatchList()->GetCount(), 6);
    ASSERT_TRUE(WaitForRows());
    EXPECT_FALSE(Row(5)->IsFailed());
    EXPECT_EQ(frame->GetJobKind(), kJobGoodsBatch);
}

// Files added to a batch that can never load (no picture, cut short) say
// so in the add-batch dialog in place of "Loading"; confirmed, they are
// left out, and only the good picture joins the batch and the service.
TEST_F(Road, FilesThatCannotLoadSaySoWhereTheyAreAdded) {
    Open();
    Picture(L"first.png", 30, 30);
    Choose({L"first.png"});
    EXPECT_EQ(StartBatch(L"btnHomeGoodsBatch"), 1);
    ASSERT_TRUE(WaitForRows());

    ASSERT_NO_FATAL_FAILURE(UnopenablePictures());
    Picture(L"good.png", 40, 30, 2);
    Choose({L"notes.png", L"cut.png", L"good.png"});
    std::vector<std::wstring> placeholders;
    int looks = 0;
    WindowWatcher confirm(L"listFile", [&](DuiLib::WindowImplBase& dialog) {
        DuiLib::CPaintManagerUI& pm = dialog.GetPaintManager();
        auto* list = static_cast<DuiLib::CListUI*>(pm.FindControl(L"listFile")->GetInterface(L"List"));
        const auto part = [&](int row, const wchar_t* name) { return pm.FindSubControlByName(list->GetItemAt(row), name); };
        // Thumbnails come in order: the last one's follows the others' answers.
        const bool settled = list->GetCount() == 3 && part(2, L"picThumbnail")->IsVisible();
        if (placeholders.empty() && (settled || ++looks == 10)) {
            for (int row = 0; row < list->GetCount(); ++row) {
                placeholders.push_back(part(row, L"picText")->IsVisible() ? part(row, L"picText")->GetText() : L"");
            }
        }
        if (!placeholders.empty()) window_driver::ClickIn(dialog, L"btnYes");
    });
    Click(L"btnAddBatchFile");
    EXPECT_EQ(placeholders, (std::vector<std::wstring>{L"Can't open", L"Can't open", L""}));
    ASSERT_EQ(BatchList()->GetCount(), 2);
    ASSERT_TRUE(WaitForRows());
    EXPECT_EQ(Row(1)->GetFilePath(), folder.file(L"good.png"));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(Row(i)->IsFailed()) << i;
    EXPECT_EQ(RequestsTagged(tag).size(), 2u);
}

// The add dialog counts the pictures it adds, not the rows the batch holds
// already, and says how many it leaves out because they cannot be opened;
// those reach neither the batch nor the service.
TEST_F(Road, TheAddDialogCountsWhatItAddsAndSaysWhatItLeavesOut) {
    Open();
    Choose({L"a.png", L"b.png", L"c.png"});
    for (int i = 0; i < 3; ++i) Picture(std::wstring(1, wchar_t(L'a' + i)) + L".png", 30, 30, i);
    EXPECT_EQ(StartBatch(L"btnHomeGoodsBatch"), 3);
    ASSERT_TRUE(WaitForRows());

    ASSERT_NO_FATAL_FAILURE(UnopenablePictures());
    Picture(L"good.png", 40, 30, 2);
    Choose({L"good.png", L"notes.png", L"cut.png"});
    std::wstring total;
    std::wstring leftOut;
    WindowWatcher confirm(L"listFile", [&](DuiLib::WindowImplBase& dialog) {
        DuiLib::CPaintManagerUI& pm = dialog.GetPaintManager();
        auto* list = static_cast<DuiLib::CListUI*>(pm.FindControl(L"listFile")->GetInterface(L"List"));
        // Thumbnails come in order: the last row's answer follows the others'.
        DuiLib::CControlUI* last = list->GetCount() == 3 ? pm.FindSubControlByName(list->GetItemAt(2), L"picText") : nullptr;
        if (total.empty() && last && last->GetText() == L"Can't open") {
            total = pm.FindControl(L"txtAddTotal")->GetText();
            DuiLib::CControlUI* line = pm.FindControl(L"txtLeftOut");
            leftOut = line && line->IsVisible() ? line->GetText() : L"<none>";
        }
        if (!total.empty()) window_driver::ClickIn(dialog, L"btnYes");
    });
    const size_t asked = RequestsTagged(tag).size();
    Click(L"btnAddBatchFile");
    EXPECT_EQ(total, L"1 pictures added");
    EXPECT_EQ(leftOut, L"2 pictures can't be opened and will be left out.");
    ASSERT_EQ(BatchList()->GetCount(), 4);
    EXPECT_EQ(Row(3)->GetFilePath(), folder.file(L"good.png"));
    ASSERT_TRUE(WaitForRows());
    EXPECT_FALSE(Row(3)->IsFailed());
    EXPECT_EQ(RequestsTagged(tag).size(), asked + 1);
}

// A selection of more files than the batch has places, some of them text
// files named as pictures: those take no place, so every good picture up to
// the limit (50) is listed and sent, in the order chosen. Good pictures past
// the limit are not, and the limit's message says so.
TEST_F(Road, FilesThatCannotBeOpenedLeaveTheirPlacesToGoodPictures) {
    Open();
    std::vector<std::wstring> good;
    for (int i = 0; i < 52; ++i) good.push_back(Picture(L"pic" + std::to_wstring(i) + L".png", 16 + i, 12, i));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"notes" + std::to_wstring(i) + L".png"), "no picture"));
    }
    struct Case {
        int pictures;  // chosen, with the three text files among the first 50 files
        size_t taken;
        int boxes;
    };
    for (const Case& c : {Case{49, 49, 0}, Case{52, 50, 1}}) {
        SCOPED_TRACE(testing::Message() << c.pictures << " pictures");
        std::vector<std::wstring> names;
        for (int i = 0; i < c.pictures; ++i) names.push_back(L"pic" + std::to_wstring(i) + L".png");
        for (int i = 0; i < 3; ++i) names.insert(names.begin() + 24 * i, L"notes" + std::to_wstring(i) + L".png");
        Choose(names);
        const size_t asked = RequestsTagged(tag).size();
        {
            BoxAnswer limit(L"btnYes");
            StartBatch(L"btnHomeGoodsBatch");
            ASSERT_EQ(limit.seen, c.boxes);
            if (c.boxes) {
                EXPECT_EQ(limit.texts[0], L"This batch is full. No more pictures can be added.");
            }
        }
        ASSERT_EQ(static_cast<size_t>(BatchList()->GetCount()), c.taken);
        for (size_t i = 0; i < c.taken; ++i) EXPECT_EQ(Row(int(i))->GetFilePath(), good[i]) << i;
        ASSERT_TRUE(WaitForRows());
        const Json::Value requests = RequestsTagged(tag);
        ASSERT_EQ(requests.size(), asked + c.taken);
        for (size_t i = 0; i < c.taken; ++i) {
            const std::string sent = Base64Decode(FormOf(requests[Json::ArrayIndex(asked + i)])["image"].asString());
            EXPECT_EQ(sent, testing_support::ReadFileBytes(good[i])) << i;
        }
        BoxAnswer home(L"btnYes");
        Click(L"btnGoHome2");
        ASSERT_EQ(BatchList()->GetCount(), 0);
    }
}

TEST_F(Road, ARowDeletedWhileItsTaskRunsLosesOnlyItsResult) {
    Open();
    Choose({L"a.png", L"b.png", L"c.png"});
    for (int i = 0; i < 3; ++i) Picture(std::wstring(1, wchar_t(L'a' + i)) + L".png", 30, 30, i);
    EXPECT_EQ(StartBatch(L"btnHomePortraitBatch"), 3);
    ASSERT_EQ(BatchList()->GetCount(), 3);
    Pm().SendNotify(Row(1), L"clickbottom_deletebtn");  // before any result arrived
    ASSERT_EQ(BatchList()->GetCount(), 2);
    ASSERT_TRUE(WaitForRows());
    EXPECT_EQ(Row(0)->GetFilePath(), folder.file(L"a.png"));
    EXPECT_EQ(Row(1)->GetFilePath(), folder.file(L"c.png"));
    EXPECT_FALSE(Row(0)->IsFailed());
    EXPECT_FALSE(Row(1)->IsFailed());
    EXPECT_EQ(frame->GetCurrentPage(), kPageBatch);
}

TEST_F(Road, GoingHomeMidBatchLetsNoLaterResultLand) {
    Open();
    Service("slow", "&delay=0.2");
    Choose({L"a.png", L"b.png", L"c.png"});
    for (int i = 0; i < 3; ++i) Picture(std::wstring(1, wchar_t(L'a' + i)) + L".png", 30, 30, i);
    EXPECT_EQ(StartBatch(L"btnHomePortraitBatch"), 3);
    {
        BoxAnswer yes(L"btnYes");
        Click(L"btnGoHome2");
        ASSERT_EQ(yes.seen, 1);
    }
    EXPECT_EQ(frame->GetCurrentPage(), kPageHome);
    EXPECT_EQ(BatchList()->GetCount(), 0);
    window_driver::BoxWatcher later;
    ASSERT_TRUE(PumpUntil([] { return CutoutTask::LiveCount() == 0; }));
    Pump();
    EXPECT_EQ(later.seen, 0);
    EXPECT_EQ(frame->GetCurrentPage(), kPageHome);
    EXPECT_EQ(frame->GetJobKind(), kJobNone);
    EXPECT_EQ(BatchList()->GetCount(), 0);
}

// Pictures the user left (Clear on the batch page, or Home) are never sent
// once they are left, whatever starts next: the one under way is given up,
// and the new picture goes next, at once.
TEST_F(Road, PicturesTheUserLeftAreNeverSentAfterTheNextStart) {
    struct Case {
        const wchar_t* leave;
        const wchar_t* next;
        bool nextIsBatch;
    };
    const Case cases[] = {
        {L"btnClean", L"btnHomeGoodsBatch", true},
        {L"btnGoHome2", L"btnHomeGoods", false},
    };
    Open();
    std::vector<std::wstring> left;
    for (int i = 0; i < 6; ++i) {
        left.push_back(L"left" + std::to_wstring(i) + L".png");
        Picture(left.back(), 30 + i, 24, i);
    }
    Picture(L"new.png", 50, 24, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leave);
        tag = matting_test::UniqueTag();
        Service("slow", "&delay=1");
        Choose(left);
        EXPECT_EQ(StartBatch(L"btnHomeGoodsBatch"), 6);
        ASSERT_TRUE(PumpUntil([this] { return !RequestsTagged(tag).empty(); }));
        {
            BoxAnswer yes(L"btnYes");
            Click(c.leave);
            ASSERT_EQ(yes.seen, 1);
        }
        EXPECT_EQ(frame->GetCurrentPage(), kPageHome);
        EXPECT_EQ(BatchList()->GetCount(), 0);

        Choose({L"new.png"});
        if (c.nextIsBatch) {
            EXPECT_EQ(StartBatch(c.next), 1);
            ASSERT_TRUE(WaitForRows());
            EXPECT_FALSE(Row(0)->IsFailed());
        } else {
            Click(c.next);
            ASSERT_TRUE(WaitForCanvasResult());
            EXPECT_EQ(frame->Canvas().GetLoadingState(), canvas::kLoadingResult);
        }
        EXPECT_EQ(matting_test::RequestedWidths(RequestsTagged(tag)), (std::vector<int>{30, 50}));
        BoxAnswer yes(L"btnYes");
        Click(c.nextIsBatch ? L"btnGoHome2" : L"btnGoHome");
        ASSERT_EQ(frame->GetCurrentPage(), kPageHome);
    }
    EXPECT_EQ(CutoutTask::LiveCount(), 0);
}

// A result file gone when its report is handled (deleted, or purged by a
// program that did not see this one) is a failed cut-out: the photograph is
// never shown, or saved, as its cut-out.
TEST_F(Road, AResultFileGoneWhenItsReportArrivesIsAFailedCutOut) {
    Open();
    Picture(L"photo.png", 64, 48);
    // Takes the worker's report out of the queue before the window sees it,
    // deletes the result file and hands the report on.
    const auto deliverWithoutItsFile = [this] {
        MSG done{};
        const DWORD start = GetTickCount();
        while (!PeekMessageW(&done, frame->GetHWND(), WM_CUTOUT_DONE, WM_CUTOUT_DONE, PM_REMOVE)) {
            ASSERT_LT(GetTickCount() - start, 20000u);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
        }
        const auto* task = reinterpret_cast<const CutoutTask*>(done.wParam);
        ASSERT_EQ(done.lParam, 1);
        ASSERT_EQ(task->paths.size(), 2u);
        ASSERT_TRUE(DeleteFileW(task->paths.back().c_str()));
        PostMessageW(frame->GetHWND(), WM_CUTOUT_DONE, done.wParam, done.lParam);
    };

    Choose({L"photo.png"});
    Click(L"btnHomePortrait");
    {
        BoxAnswer ok(L"btnYes");
        ASSERT_NO_FATAL_FAILURE(deliverWithoutItsFile());
        ASSERT_TRUE(PumpUntil([&] { return ok.seen == 1 && frame->GetCurrentPage() == kPageHome; }));
        EXPECT_EQ(ok.texts[0], L"The cutout failed. Please check your network connection and try again.");
    }
    EXPECT_EQ(frame->GetJobKind(), kJobNone);
    EXPECT_NE(frame->Canvas().GetLoadingState(), canvas::kLoadingResult);

    Choose({L"photo.png"});
    EXPECT_EQ(StartBatch(L"btnHomeGoodsBatch"), 1);
    ASSERT_NO_FATAL_FAILURE(deliverWithoutItsFile());
    ASSERT_TRUE(WaitForRows());
    EXPECT_TRUE(Row(0)->IsFailed());
}

// The open-file dialog as the system shows it over the window (owner the
// window that asked), closed with Cancel once it is up; the stand-in chooser
// then answers the names the test set.
void ShowRealFileDialog() {
    window_driver::SystemDialogCanceller cancel;
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = FakeSystemCalls::opens.back().owner;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.Flags = OFN_EXPLORER;
    EXPECT_FALSE(GetOpenFileNameW(&dialog));
    EXPECT_EQ(window_driver::SystemDialogCanceller::cancelled, 1);
}

// The tool bar over the canvas stays in sight, and so under the pointer for
// its clicks, whichever way the user comes back to the canvas: the pointer
// moved onto it and a click there, as the first events after the cut-out,
// after a click on a tool tab, after one on the bar, after Replace's file
// dialog and after a message box over the window. Without a window manager
// Wine raises the main window on screen for each focus change inside it (a
// pointer over the canvas takes the focus), with no message to answer; what
// counts is what the screen shows where the bar is.
TEST_F(Road, TheToolBarStaysInSightOverTheCanvas) {
    Open();
    // In the screen's bottom right corner, where no other test's window
    // comes on the display they share.
    SetWindowPos(frame->GetHWND(), nullptr, GetSystemMetrics(SM_CXSCREEN) - 800, GetSystemMetrics(SM_CYSCREEN) - 600,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Picture(L"photo.png", 64, 48);
    Picture(L"second.png", 48, 64, 1);
    FakeSystemCalls::onOpen = &ShowRealFileDialog;
    Choose({L"photo.png"});
    Click(L"btnHomePortrait");
    ASSERT_TRUE(WaitForCanvasResult());
    ASSERT_EQ(frame->Canvas().GetLoadingState(), canvas::kLoadingResult);
    CDrawPanelTool* bar = frame->Canvas().GetToolWindow();
    ASSERT_NE(bar, nullptr);
    const HWND tool = bar->GetHWND();
    const HWND canvas = frame->Canvas().GetHWND();
    const int corner = bar->GetPaintManager().GetDPIObj()->Scale(8);  // its rounded corners show the canvas
    const LPARAM inCanvas = MAKELPARAM(100, 100);

    struct Case {
        const char* what;
        std::function<void()> before;
    };
    const Case cases[] = {
        // The window active, as after a double-click in the file dialog:
        // Wine gives it the activation once the closed dialog's focus
        // comes back to it.
        {"the first events after the cut-out",
         [&] {
             SetForegroundWindow(frame->GetHWND());
             Pump();
         }},
        {"a click on a tool tab", [&] {
             Click(L"optShadowBorder");
             Click(L"optSnipvera");
         }},
        {"a click on the bar", [&] { window_driver::ClickNow(*bar, L"btnZoomOut"); }},
        {"Replace's file dialog",
         [&] {
             Choose({L"second.png"});
             BoxAnswer replace(L"btnYes");
             Click(L"btnAddFile");
             EXPECT_EQ(replace.seen, 1);
             ASSERT_TRUE(WaitForCanvasResult());
             EXPECT_EQ(frame->Canvas().GetSourcePath(), folder.file(L"second.png"));
         }},
        {"a message box over the window",
         [&] {
             BoxAnswer no(L"btnClose");
             Click(L"btnAddFile");  // "Open another picture?" answered No
             EXPECT_EQ(no.seen, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        SendMessageW(canvas, WM_MOUSEMOVE, 0, inCanvas);
        SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, inCanvas);
        SendMessageW(canvas, WM_LBUTTONUP, 0, inCanvas);
        EXPECT_EQ(GetFocus(), canvas);
        // A quarter second on, Wine's raise would have reached the screen.
        const DWORD moved = GetTickCount();
        PumpUntil([&] { return GetTickCount() - moved > 250; });
        EXPECT_TRUE(PumpUntil([&] { return window_driver::ShownOnScreen(tool, corner); }));
    }
}

}  // namespace
}  // namespace frame_test
