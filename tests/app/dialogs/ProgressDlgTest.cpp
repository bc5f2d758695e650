/*
 * Tests of the progress dialog's batch save. The BatchSave fixture fills a BatchHost list with
 * rows that each pair a source photo with one shared result picture. Save runs a CProgressDlg
 * modally against the host's paint manager. A MessageHook lets a test act after each message the
 * dialog handles, and a BoxWatcher records the summary box and answers it. The tests check the
 * summary text and icon, the bar's values, the files in the output folder, the starts
 * FakeSystemCalls records, and that posted progress payloads are freed when the dialog or its
 * window goes early.
 */
#include "app/dialogs/ProgressDlg.h"
#include "app/ui/AppMessages.h"
#include "app/ui/ListFileSave.h"
#include "app/ui/PostOwned.h"
#include "core/base/GdiplusHandles.h"
#include "core/config/AppConfig.h"
#include "DialogTestSupport.h"
#include "FakeSystemCalls.h"
#include "LanguageFiles.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

using dialog_test::BatchHost;
using dialog_test::FilesIn;
using dialog_test::MessageHook;
using window_driver::BoxWatcher;
using window_driver::ClickIn;
using window_driver::ClickNow;

namespace {

class BatchSave : public testing::Test {
protected:
    // The Timestamp setting is forced to 1 so every test starts from the same value, and TearDown
    // puts the saved value back. One 120x90 result picture is written here and shared by every
    // row.
    void SetUp() override {
        window_driver::UseProgramSkinsAndEnglish();
        savedStamp_ = AppConfig.timestamp;
        AppConfig.timestamp = 1;
        // The GDI+ session must be up before WritePicture, which builds a Gdiplus bitmap.
        ASSERT_TRUE(gdiplus_.ok());
        result_ = pictures.file(L"result.png");
        ASSERT_TRUE(dialog_test::WritePicture(result_, 120, 90));
    }
    void TearDown() override { AppConfig.timestamp = savedStamp_; }

    // `count` rows, each for its own source "photo<i>.jpg" in `folder`, on
    // colours of their own.
    void AddRows(int count, const std::wstring& folder) {
        // Row i gets the colour RGB(20i, 255-20i, 128), so row 0 is (0,255,128) and row 9 is
        // (180,75,128). Each part stays within 0..255 while i is at most 12.
        for (int i = 0; i < count; ++i) {
            const std::wstring source = folder + L"\\photo" + std::to_wstring(i) + L".jpg";
            ASSERT_TRUE(testing_support::WriteFileBytes(source, "source"));
            // AddRow returns null when the list refuses the row, and the assertion stops the test
            // there.
            ASSERT_NE(host.AddRow(source, result_, RGB(20 * i, 255 - 20 * i, 128)), nullptr);
        }
    }

    // Runs the save into `output`; `during` sees each message the dialog
    // has handled. Returns the summary's text; the summary is closed with
    // `answer`.
    std::wstring Save(const std::wstring& output, const MessageHook::After& during = nullptr,
                      const wchar_t* answer = L"btnClose") {
        // The dialog gets the host's paint manager, which holds the rows it saves.
        auto dialog = std::make_unique<CProgressDlg>(&host.pm, output);
        dialogWindow = dialog->Create(host.wnd(), L"", kDialogStyle, 0, 0, 0, 0, 0);
        EXPECT_NE(dialogWindow, nullptr);
        if (!dialogWindow) return {};
        dialog->CenterWindow();
        // The value -1 stays only if no summary box comes up.
        progressAtSummary = -1;
        // The hook is set before ShowModal so it sees messages from the start. Its destructor runs
        // after the window is gone and restores nothing then, because it checks IsWindow.
        MessageHook hook(dialogWindow, during);
        // This runs while the summary box is up and the dialog still exists. It records whether
        // the dialog is shown, whether the open-folder button is visible and the bar's value, then
        // clicks `answer`.
        BoxWatcher boxes([&](CMessageDlg& box) {
            dialogAliveAtSummary = IsWindow(dialogWindow) && IsWindowVisible(dialogWindow);
            openForm = box.GetPaintManager().FindControl(L"btnOpenPath")->IsVisible();
            progressAtSummary = ProgressOf(*dialog);
            ClickIn(box, answer);
        });
        // ShowModal returns only after the summary is closed, and by then the dialog window has
        // been destroyed.
        dialog->ShowModal();
        EXPECT_FALSE(IsWindow(dialogWindow));
        EXPECT_EQ(boxes.seen, 1);
        // The defaults avoid indexing an empty vector when no box was seen.
        summaryOwner = boxes.owners.empty() ? nullptr : boxes.owners[0];
        summaryType = boxes.types.empty() ? 0 : boxes.types[0];
        return boxes.texts.empty() ? std::wstring() : boxes.texts[0];
    }

    // It returns -1 when the control is missing or is not a progress bar, so that case cannot be
    // mistaken for a real 0.
    static int ProgressOf(CProgressDlg& dialog) {
        DuiLib::CControlUI* c = dialog.GetPaintManager().FindControl(L"progress");
        auto* progress = c ? static_cast<DuiLib::CProgressUI*>(c->GetInterface(L"Progress")) : nullptr;
        return progress ? progress->GetValue() : -1;
    }
    // It finds the dialog object from its window handle, because hook callbacks get no dialog
    // pointer.
    CProgressDlg* Dialog() {
        return static_cast<CProgressDlg*>(window_driver::WindowOf(dialogWindow));
    }

    core::GdiplusSession gdiplus_;
    testing_support::TempFolder pictures;
    testing_support::TempFolder output;
    FakeSystemCalls system;
    BatchHost host;
    HWND dialogWindow = nullptr;
    HWND summaryOwner = nullptr;
    uint32_t summaryType = 0;
    bool dialogAliveAtSummary = false;
    bool openForm = false;
    int progressAtSummary = -1;

private:
    int savedStamp_ = 1;
    std::wstring result_;
};

// With no rows, no progress message is handled, and the summary is a plain box that has no
// open-folder button.
TEST_F(BatchSave, EmptyListReportsNothingSavedWithoutTheFolder) {
    int progressMessages = 0;
    const std::wstring summary = Save(output.path(), [&](UINT msg, WPARAM, LPARAM) {
        progressMessages += msg == WM_BATCH_SAVE_PROGRESS ? 1 : 0;
    }, L"btnYes");
    EXPECT_EQ(summary, L"0 pictures saved, 0 could not be saved.");
    EXPECT_EQ(progressMessages, 0);
    EXPECT_FALSE(openForm);
    EXPECT_TRUE(FakeSystemCalls::starts.empty());  // "OK" of the plain box opens nothing
    EXPECT_TRUE(FilesIn(output.path()).empty());
}

// The language file's text is outside input: the two numbers go only to
// number conversions, in their order.
TEST_F(BatchSave, SummaryTextTakesTheNumbersOnlyWhereNumberConversionsStand) {
    // Each pair holds a language text and what must be shown. Only the first two %d take the
    // counts 2 and 0, so "%d saved, %d not, %d more" becomes "2 saved, 0 not, %d more". %s and %n
    // are shown as they stand.
    AddRows(2, pictures.path());
    testing_support::ExpectShownLanguageTexts(L"Message", L"BatchSaveFileResult",
                                              {{L"%s saved, %s not", L"%s saved, %s not"},
                                               {L"%d saved%n, %d not", L"2 saved%n, 0 not"},
                                               {L"%d saved.", L"2 saved."},
                                               {L"Saved.", L"Saved."},
                                               {L"%d saved, %d not, %d more", L"2 saved, 0 not, %d more"}},
                                              [&] {
                                                  // Each text gets a fresh folder, so every run starts
                                                  // with an empty output.
                                                  const testing_support::TempFolder into;
                                                  return Save(into.path());
                                              });
}

// The bar is read after each progress message is handled, and row i shows i*10. With ten rows it
// ends at 90 when the summary comes, not 100.
TEST_F(BatchSave, TenRowsStepTheBarByTenAndOfferTheFolder) {
    AddRows(10, pictures.path());
    std::vector<int> shown;
    const std::wstring summary = Save(output.path(), [&](UINT msg, WPARAM, LPARAM) {
        if (msg == WM_BATCH_SAVE_PROGRESS) shown.push_back(ProgressOf(*Dialog()));
    }, L"btnOpenPath");
    EXPECT_EQ(summary, L"10 pictures saved, 0 could not be saved.");
    EXPECT_EQ(shown, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(progressAtSummary, 90);
    EXPECT_TRUE(openForm);
    EXPECT_EQ(summaryOwner, dialogWindow);
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    // Answering with btnOpenPath starts Explorer.exe once, with the output folder in quotes.
    EXPECT_EQ(FakeSystemCalls::starts[0].file, L"Explorer.exe");
    EXPECT_EQ(FakeSystemCalls::starts[0].parameters, L"\"" + output.path() + L"\"");
    std::vector<std::wstring> expected;
    for (int i = 0; i < 10; ++i) expected.push_back(L"photo" + std::to_wstring(i) + L".png");
    // The list is sorted to match FilesIn, which sorts by name. Each photo<i>.jpg is saved as
    // photo<i>.png.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(output.path()), expected);
}

// Two rows of the same name are two files: the second gets the time stamp
// whatever the Timestamp setting, which decides only whether a file an
// earlier save left under that name is overwritten.
TEST_F(BatchSave, SameNamesAreFilesOfTheirOwnAndTheSettingKeepsOrOverwritesEarlierOnes) {
    testing_support::TempFolder other;
    AddRows(1, pictures.path());
    AddRows(1, other.path());  // the same name, "photo0.jpg", in another folder
    // A different colour gives the second row a different composed picture. Without it, the
    // content checks could not tell the two rows apart.
    host.Row(1)->SetBackgroundColor(RGB(200, 40, 40));  // and another picture
    std::string quiet[2];
    // quiet[i] holds the bytes ComposeAndSave gives for row i with nothing else going on.
    for (int i = 0; i < 2; ++i) {
        ListFileSnapshot row;
        ASSERT_TRUE(host.Row(i)->TakeSnapshot(row));
        const std::wstring file = pictures.file(L"quiet" + std::to_wstring(i) + L".png");
        ASSERT_TRUE(ComposeAndSave(row, file.c_str()));
        quiet[i] = testing_support::ReadFileBytes(file);
    }
    ASSERT_TRUE(quiet[0] != quiet[1]);
    const std::string earlier = "saved before";
    struct Case {
        int timestamp;
        bool earlierFile;                // photo0.png is there before the save
        std::string plain;               // what photo0.png holds after it
        std::vector<std::string> stamped;  // what the stamped files hold, oldest first
    };
    // With no earlier file, both settings give row 0 the plain name and row 1 a stamped name. With
    // an earlier file and Timestamp 1, the earlier file is kept and both rows are stamped. With
    // Timestamp 0, row 0 overwrites the earlier file.
    const Case cases[] = {
        {1, false, quiet[0], {quiet[1]}},
        {0, false, quiet[0], {quiet[1]}},
        {1, true, earlier, {quiet[0], quiet[1]}},
        {0, true, quiet[0], {quiet[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Timestamp " << c.timestamp << (c.earlierFile ? ", an earlier file" : ""));
        AppConfig.timestamp = c.timestamp;
        testing_support::TempFolder into;
        if (c.earlierFile) {
            ASSERT_TRUE(testing_support::WriteFileBytes(into.file(L"photo0.png"), earlier));
        }
        EXPECT_EQ(Save(into.path()), L"2 pictures saved, 0 could not be saved.");
        const std::vector<std::wstring> files = FilesIn(into.path());
        ASSERT_EQ(files.size(), 1 + c.stamped.size());
        // "photo0.png" sorts before every "photo0_..." name because '.' comes before '_'.
        EXPECT_EQ(files[0], L"photo0.png");
        EXPECT_EQ(testing_support::ReadFileBytes(into.file(files[0])), c.plain);
        for (size_t i = 0; i < c.stamped.size(); ++i) {
            // The stamped names are taken to sort from oldest to newest, which is the order the
            // case table lists.
            EXPECT_TRUE(std::regex_match(files[1 + i], std::wregex(LR"(photo0_\d{16}\.png)"))) << files[1 + i];
            EXPECT_EQ(testing_support::ReadFileBytes(into.file(files[1 + i])), c.stamped[i]) << i;
        }
    }
}

// The snapshot message's wParam is taken as the row index, so 2 is the third row. A stop clicked
// while that row is handled still lets the row be saved, and the seven rows not reached count as
// not saved.
TEST_F(BatchSave, StopDuringTheThirdRowEndsAfterIt) {
    AddRows(10, pictures.path());
    const std::wstring summary = Save(output.path(), [&](UINT msg, WPARAM wParam, LPARAM) {
        if (msg == WM_BATCH_SAVE_SNAPSHOT && wParam == 2) ClickNow(*Dialog(), L"btnStop");
    });
    EXPECT_EQ(summary, L"3 pictures saved, 7 could not be saved.");
    EXPECT_EQ(FilesIn(output.path()), (std::vector<std::wstring>{L"photo0.png", L"photo1.png", L"photo2.png"}));
}

// Escape neither closes the dialog nor stops the run, so all ten rows are saved.
TEST_F(BatchSave, EscapeWhileSavingChangesNothing) {
    AddRows(10, pictures.path());
    bool openAfterEscape = false;
    const std::wstring summary = Save(output.path(), [&](UINT msg, WPARAM wParam, LPARAM) {
        if (msg != WM_BATCH_SAVE_SNAPSHOT || wParam != 2) return;
        dialog_test::DeliverKey(dialogWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        openAfterEscape = IsWindow(dialogWindow) != FALSE;
    });
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(summary, L"10 pictures saved, 0 could not be saved.");
    EXPECT_EQ(FilesIn(output.path()).size(), 10u);
}

// Bit 29 of lParam is the context code, which marks Alt as held. Alt+F4 stops the run after the
// current row, as btnStop does, and the dialog stays shown until the summary.
TEST_F(BatchSave, AltF4WhileSavingStopsTheRunAndWaitsForTheSummary) {
    AddRows(10, pictures.path());
    bool openAfterClose = false;
    const std::wstring summary = Save(output.path(), [&](UINT msg, WPARAM wParam, LPARAM) {
        if (msg != WM_BATCH_SAVE_SNAPSHOT || wParam != 2) return;
        dialog_test::DeliverKey(dialogWindow, WM_SYSKEYDOWN, VK_F4, LPARAM(1) << 29);
        openAfterClose = IsWindow(dialogWindow) != FALSE;
    });
    EXPECT_TRUE(openAfterClose);
    EXPECT_TRUE(dialogAliveAtSummary);
    EXPECT_EQ(summary, L"3 pictures saved, 7 could not be saved.");
    EXPECT_EQ(FilesIn(output.path()).size(), 3u);
}

// A quiet save comes first, as the reference.
TEST_F(BatchSave, RowsChangingAndRepaintingMeanwhileSaveWhatAQuietSaveSaves) {
    AddRows(6, pictures.path());
    EXPECT_EQ(Save(output.path()), L"6 pictures saved, 0 could not be saved.");

    // The same rows while a late result arrives for every row and the list
    // repaints at each step: the rows free and remake their pictures.
    testing_support::TempFolder busy;
    const std::wstring result = pictures.file(L"result.png");
    // On each snapshot and progress message, every row gets its result again and the host repaints
    // at once. The busy run's files must still match the reference byte for byte.
    EXPECT_EQ(Save(busy.path(), [&](UINT msg, WPARAM, LPARAM) {
        if (msg != WM_BATCH_SAVE_SNAPSHOT && msg != WM_BATCH_SAVE_PROGRESS) return;
        for (int i = 0; i < host.list->GetCount(); ++i) host.Row(i)->SetResultFile(result.c_str());
        RedrawWindow(host.wnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }), L"6 pictures saved, 0 could not be saved.");
    const std::vector<std::wstring> files = FilesIn(output.path());
    ASSERT_EQ(FilesIn(busy.path()), files);
    for (const std::wstring& name : files) {
        EXPECT_EQ(testing_support::ReadFileBytes(busy.file(name)), testing_support::ReadFileBytes(output.file(name)))
            << name;
    }
}

// A row whose cut-out failed is a failure the summary gives the reason of,
// with the error icon; a stop is no failure.
TEST_F(BatchSave, RowsWithoutAResultCountAsNotSavedAndSayWhy) {
    AddRows(3, pictures.path());
    // An empty result path marks a row whose cut-out failed.
    host.Row(1)->SetResultFile(L"");  // its cut-out failed
    EXPECT_EQ(Save(output.path()),
              L"2 pictures saved, 1 could not be saved.\nPictures without a finished cutout cannot be saved.");
    // A failure gives the error icon, and the open-folder button is still offered because two
    // pictures were saved.
    EXPECT_EQ(summaryType, uint32_t(MB_ICONERROR));
    EXPECT_TRUE(openForm);
    EXPECT_EQ(FilesIn(output.path()), (std::vector<std::wstring>{L"photo0.png", L"photo2.png"}));

    testing_support::TempFolder stopped;
    host.Row(1)->SetResultFile(pictures.file(L"result.png").c_str());
    EXPECT_EQ(Save(stopped.path(), [&](UINT msg, WPARAM wParam, LPARAM) {
        // A stop on row 0 saves one picture and leaves two not saved, and a stop alone gives the
        // information icon.
        if (msg == WM_BATCH_SAVE_SNAPSHOT && wParam == 0) ClickNow(*Dialog(), L"btnStop");
    }), L"1 pictures saved, 2 could not be saved.");
    EXPECT_EQ(summaryType, uint32_t(MB_ICONINFORMATION));
}

TEST_F(BatchSave, DeletingTheDialogWhileItSavesWaitsForTheThread) {
    AddRows(10, pictures.path());
    auto dialog = std::make_unique<CProgressDlg>(&host.pm, output.path());
    ASSERT_TRUE(dialog->Create(host.wnd(), L"", kDialogStyle, 0, 0, 0, 0, 0));
    UpdateWindow(dialog->GetHWND());  // starts the thread
    // Deleting the dialog waits for its thread. Files and payloads are checked before any pump, so
    // nothing may be left to arrive later.
    dialog.reset();
    // The thread was refused its first row and has ended: nothing comes
    // later, and the progress it posted is freed.
    EXPECT_TRUE(FilesIn(output.path()).empty());
    EXPECT_EQ(PostedPayloadsInFlight(), 0);
    dialog_test::Pump();
    EXPECT_TRUE(FilesIn(output.path()).empty());
}

// The window destroyed under the dialog (its owner going) while the save
// runs: the thread stops, and the progress still queued, its own and ten
// more, is freed before the system empties the queue.
TEST_F(BatchSave, ProgressStillQueuedWhenTheWindowGoesIsFreed) {
    AddRows(10, pictures.path());
    auto dialog = std::make_unique<CProgressDlg>(&host.pm, output.path());
    const HWND window = dialog->Create(host.wnd(), L"", kDialogStyle, 0, 0, 0, 0, 0);
    ASSERT_NE(window, nullptr);
    UpdateWindow(window);  // starts the thread
    // Ten progress payloads are posted on top of whatever the thread has posted, which is why the
    // count is checked with at least 10.
    for (int i = 0; i < 10; ++i) {
        auto progress = std::make_unique<BatchSaveProgress>(BatchSaveProgress{i, 10, 0});
        ASSERT_TRUE(PostOwned(window, WM_BATCH_SAVE_PROGRESS, std::move(progress)));
    }
    EXPECT_GE(PostedPayloadsInFlight(), 10);
    DestroyWindow(window);  // nothing dispatched before
    // Destroying the window frees every payload still queued, before the dialog object is deleted.
    EXPECT_EQ(PostedPayloadsInFlight(), 0);
    dialog.reset();
    EXPECT_EQ(PostedPayloadsInFlight(), 0);
}

}  // namespace
