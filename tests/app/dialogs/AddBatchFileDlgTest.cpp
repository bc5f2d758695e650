#include "app/cutout/ThumbQueue.h"
#include "app/dialogs/AddBatchFileDlg.h"
#include "core/base/GdiHandles.h"
#include "core/base/GdiplusHandles.h"
#include "core/base/Utilities.h"
#include "core/config/AppConfig.h"
#include "DialogTestSupport.h"
#include "FakeSystemCalls.h"
#include "LanguageFiles.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <memory>

using window_driver::BoxWatcher;
using window_driver::ClickIn;
using window_driver::ClickNow;

namespace {

class AddBatch : public testing::Test {
protected:
    void SetUp() override {
        window_driver::UseProgramSkinsAndEnglish();
        savedCount_ = AppConfig.batchCount;
        savedSize_ = AppConfig.fileSize;
        AppConfig.batchCount = 50;
        ASSERT_TRUE(gdiplus_.ok());
        FakeSystemCalls::folder = pictures.path();
    }
    void TearDown() override {
        AppConfig.batchCount = savedCount_;
        AppConfig.fileSize = savedSize_;
    }
    // Pictures "<name><i>.png" of w x h in the test's folder; their names.
    std::vector<std::wstring> Pictures(const wchar_t* name, int count, int w = 40, int h = 30) {
        std::vector<std::wstring> names;
        for (int i = 0; i < count; ++i) {
            names.push_back(name + std::to_wstring(i) + L".png");
            EXPECT_TRUE(dialog_test::WritePicture(pictures.file(names.back()), w, h, i));
        }
        return names;
    }
    std::vector<std::wstring> Full(const std::vector<std::wstring>& names) const {
        std::vector<std::wstring> paths;
        for (const std::wstring& name : names) paths.push_back(pictures.file(name));
        return paths;
    }
    void Open(CAddBatchFileDlg& dialog) {
        ASSERT_TRUE(dialog.Create(owner.get(), L"", kDialogStyle, 0, 0, 0, 0, 0));
        UpdateWindow(dialog.GetHWND());  // "windowinit": the first files are added
    }
    static DuiLib::CListUI* List(CAddBatchFileDlg& dialog) {
        return static_cast<DuiLib::CListUI*>(dialog.GetPaintManager().FindControl(L"listFile")->GetInterface(L"List"));
    }
    static std::vector<std::wstring> RowPaths(CAddBatchFileDlg& dialog) {
        std::vector<std::wstring> paths;
        DuiLib::CListUI* list = List(dialog);
        for (int i = 0; i < list->GetCount(); ++i) paths.push_back(list->GetItemAt(i)->GetUserData());
        return paths;
    }
    static std::wstring Total(CAddBatchFileDlg& dialog) {
        return dialog.GetPaintManager().FindControl(L"txtAddTotal")->GetText();
    }
    static DuiLib::CControlUI* Find(CAddBatchFileDlg& dialog, const wchar_t* name) {
        return dialog.GetPaintManager().FindControl(name);
    }
    // The line under the list that tells what is left out; empty when hidden.
    static std::wstring LeftOut(CAddBatchFileDlg& dialog) {
        DuiLib::CControlUI* line = Find(dialog, L"txtLeftOut");
        return line && line->IsVisible() ? line->GetText() : std::wstring();
    }
    static DuiLib::CControlUI* InRow(CAddBatchFileDlg& dialog, int row, const wchar_t* name) {
        DuiLib::CPaintManagerUI& pm = dialog.GetPaintManager();
        return pm.FindSubControlByName(List(dialog)->GetItemAt(row), name);
    }
    // Start pressed, the dialog's modal loop run to its end; the paths it
    // gives.
    static std::vector<std::wstring> Started(CAddBatchFileDlg& dialog) {
        ClickIn(dialog, L"btnYes");
        dialog.ShowModal();
        EXPECT_EQ(dialog.confirmed, 1);
        std::vector<std::wstring> paths;
        dialog.GetPaths(paths);
        return paths;
    }
    // Drops the files on the dialog as Explorer does.
    static void Drop(CAddBatchFileDlg& dialog, const std::vector<std::wstring>& paths) {
        std::wstring list;
        for (const std::wstring& path : paths) list += path + L'\0';
        list += L'\0';
        HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
        SendMessageW(dialog.GetHWND(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    }

    core::GdiplusSession gdiplus_;
    testing_support::TempFolder pictures;
    window_driver::OwnerWindow owner;
    FakeSystemCalls system;

private:
    int savedCount_ = 50;
    int64_t savedSize_ = 0;
};

TEST_F(AddBatch, PickedFilesFillTheBatchUpToItsLimit) {
    FakeSystemCalls::names = Pictures(L"pick", 5);
    CAddBatchFileDlg dialog(owner.get(), 48, nullptr);
    BoxWatcher boxes;
    Open(dialog);
    ASSERT_EQ(FakeSystemCalls::opens.size(), 1u);
    EXPECT_EQ(FakeSystemCalls::opens[0].owner, dialog.GetHWND());
    EXPECT_EQ(FakeSystemCalls::opens[0].flags & OFN_ALLOWMULTISELECT, DWORD(OFN_ALLOWMULTISELECT));
    const std::vector<std::wstring> two = Full({FakeSystemCalls::names[0], FakeSystemCalls::names[1]});
    EXPECT_EQ(RowPaths(dialog), two);
    EXPECT_EQ(Total(dialog), L"2 pictures added");  // the batch's own rows are not this dialog's
    // The three that found no place are not dropped without a word.
    ASSERT_EQ(boxes.seen, 1);
    EXPECT_EQ(boxes.texts[0], L"This batch is full. No more pictures can be added.");
    EXPECT_EQ(boxes.owners[0], dialog.GetHWND());
    EXPECT_NE(GetWindowLongW(dialog.GetHWND(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);

    // Full: "Add pictures" says so and asks for nothing.
    BoxWatcher full;
    ClickNow(dialog, L"btnAddFile");
    EXPECT_EQ(full.seen, 1);
    EXPECT_EQ(FakeSystemCalls::opens.size(), 1u);
    EXPECT_EQ(Started(dialog), two);
}

TEST_F(AddBatch, FullBatchShowsTheLimitAndAddsNothing) {
    FakeSystemCalls::names = Pictures(L"pick", 2);
    CAddBatchFileDlg dialog(owner.get(), 50, nullptr);
    BoxWatcher boxes;
    Open(dialog);
    ASSERT_EQ(boxes.seen, 1);
    EXPECT_EQ(boxes.texts[0], L"This batch is full. No more pictures can be added.");
    EXPECT_EQ(boxes.owners[0], dialog.GetHWND());
    EXPECT_TRUE(FakeSystemCalls::opens.empty());
    EXPECT_EQ(List(dialog)->GetCount(), 0);
    DestroyWindow(dialog.GetHWND());
}

// The language file's text is outside input: only a number's conversion
// takes the count.
TEST_F(AddBatch, TotalTextTakesTheCountOnlyWhereANumberConversionStands) {
    FakeSystemCalls::names = Pictures(L"pick", 2);
    testing_support::ExpectShownLanguageTexts(L"UI", L"BatchFileTotal",
                                              {{L"%s pictures added", L"%s pictures added"},
                                               {L"%n%d added", L"%n2 added"},
                                               {L"Pictures added", L"Pictures added"},
                                               {L"%d of %d added", L"2 of %d added"}},
                                              [&] {
                                                  CAddBatchFileDlg dialog(owner.get(), 0, nullptr);
                                                  Open(dialog);
                                                  const std::wstring total = Total(dialog);
                                                  DestroyWindow(dialog.GetHWND());
                                                  return total;
                                              });
}

TEST_F(AddBatch, DroppedFiles) {
    AppConfig.fileSize = 2000;
    const std::wstring capitals = pictures.file(L"HOLIDAY.JPG");
    ASSERT_TRUE(CopyFileW(pictures.file(Pictures(L"small", 1)[0]).c_str(), capitals.c_str(), FALSE));
    const std::wstring text = pictures.file(L"notes.txt");
    ASSERT_TRUE(testing_support::WriteFileBytes(text, "notes"));
    const std::wstring large = pictures.file(Pictures(L"large", 1, 400, 300)[0]);
    ASSERT_GT(GetFileSize64(large, true), 2000u);
    struct Case {
        std::vector<std::wstring> dropped;
        std::vector<std::wstring> added;
        bool chooser;  // a drop without a picture to add asks with the chooser
    };
    const Case cases[] = {
        {{capitals}, {capitals}, false},
        {{text}, {}, true},
        {{large, capitals, text}, {capitals}, false},
        {{large}, {}, true},
    };
    for (const Case& c : cases) {
        FakeSystemCalls::opens.clear();
        CAddBatchFileDlg dialog(owner.get(), 0, nullptr);
        Open(dialog);  // the chooser, asked at opening, is cancelled
        FakeSystemCalls::opens.clear();
        Drop(dialog, c.dropped);
        EXPECT_EQ(RowPaths(dialog), c.added) << c.dropped.size();
        EXPECT_EQ(FakeSystemCalls::opens.size(), c.chooser ? 1u : 0u) << c.dropped.size();
        DestroyWindow(dialog.GetHWND());
    }
}

TEST_F(AddBatch, CloseAndEscapeGiveNothing) {
    FakeSystemCalls::names = Pictures(L"pick", 2);
    CAddBatchFileDlg dialog(owner.get(), 0, nullptr);
    Open(dialog);
    EXPECT_EQ(List(dialog)->GetCount(), 2);
    PostMessageW(dialog.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    dialog_test::Pump();
    EXPECT_TRUE(IsWindow(dialog.GetHWND()));
    ClickIn(dialog, L"btnClose");
    dialog.ShowModal();
    EXPECT_EQ(dialog.confirmed, 0);
    std::vector<std::wstring> paths;
    dialog.GetPaths(paths);
    EXPECT_TRUE(paths.empty());
}

TEST_F(AddBatch, RemovedRowMakesRoomAndPathsOutliveTheWindow) {
    FakeSystemCalls::names = Pictures(L"pick", 3);
    const std::vector<std::wstring> all = Full(FakeSystemCalls::names);
    CAddBatchFileDlg dialog(owner.get(), 47, nullptr);
    Open(dialog);
    EXPECT_EQ(Total(dialog), L"3 pictures added");
    ClickNow(dialog, L"btnCloseItem");  // the first row's
    dialog_test::Pump();
    EXPECT_EQ(RowPaths(dialog), (std::vector<std::wstring>{all[1], all[2]}));
    EXPECT_EQ(Total(dialog), L"2 pictures added");
    FakeSystemCalls::names = Pictures(L"more", 2);
    {
        BoxWatcher full;  // the second finds no place, and the limit says so
        ClickNow(dialog, L"btnAddFile");
        EXPECT_EQ(full.seen, 1);
    }
    EXPECT_EQ(RowPaths(dialog), (std::vector<std::wstring>{all[1], all[2], pictures.file(L"more0.png")}));
    ClickIn(dialog, L"btnYes");
    dialog.ShowModal();
    ASSERT_FALSE(IsWindow(dialog.GetHWND()));
    std::vector<std::wstring> paths;
    dialog.GetPaths(paths);
    EXPECT_EQ(paths, (std::vector<std::wstring>{all[1], all[2], pictures.file(L"more0.png")}));
}

// Starts the loader's thread suspended; the test lets it run.
HANDLE g_loader = nullptr;
HANDLE StartSuspended(LPTHREAD_START_ROUTINE entry, void* param) {
    g_loader = CreateThread(nullptr, 0, entry, param, CREATE_SUSPENDED, nullptr);
    return g_loader;
}

TEST_F(AddBatch, ThumbnailsAtTheDevicePixelsOfTheirBox) {
    struct Case {
        int dpi;
        RECT rect;  // where a 120 x 80 picture shows in its 64 x 64 box (96 DPI)
    };
    for (const Case& c : {Case{96, {2, 12, 62, 52}}, Case{144, {3, 18, 93, 78}}}) {
        window_driver::UseProgramSkinsAndEnglish(c.dpi);
        FakeSystemCalls::names = Pictures(L"wide", 2, 120, 80);
        ThumbQueue loader;
        CAddBatchFileDlg dialog(owner.get(), 0, &loader);
        Open(dialog);
        ASSERT_TRUE(dialog_test::PumpUntil([&] {
            return InRow(dialog, 0, L"picThumbnail")->GetBitmap() && InRow(dialog, 1, L"picThumbnail")->GetBitmap();
        }));
        for (int row = 0; row < 2; ++row) {
            DuiLib::CControlUI* picture = InRow(dialog, row, L"picThumbnail");
            EXPECT_TRUE(picture->IsVisible());
            EXPECT_EQ(picture->GetBkImage(), L"");
            EXPECT_TRUE(EqualRect(&picture->GetBitmapRect(), &c.rect)) << c.dpi;
            BITMAP info{};
            ASSERT_TRUE(GetObjectW(picture->GetBitmap(), sizeof(info), &info));
            EXPECT_EQ(info.bmWidth, c.rect.right - c.rect.left);
            EXPECT_FALSE(InRow(dialog, row, L"picText")->IsVisible());
        }
        DestroyWindow(dialog.GetHWND());
    }
}

// Start goes on with the pictures that can be opened. It waits for the
// loader's answers; pictures that turn out not to open keep the dialog up,
// the line under the list counting them, until the user starts again; when
// all open, the dialog ends by itself. Without a loader the dialog knows at
// once.
TEST_F(AddBatch, StartTakesOnlyWhatOpensAndWaitsForTheLoaderToTell) {
    const std::vector<std::wstring> good = Full(Pictures(L"pick", 2));
    const std::wstring notes = pictures.file(L"notes.png");
    ASSERT_TRUE(testing_support::WriteFileBytes(notes, "this is no picture"));
    struct Case {
        const char* what;
        bool loader;
        std::vector<std::wstring> picked;
        bool waitsForALook;  // the dialog stays after the answers came
    };
    const Case cases[] = {
        {"one cannot open", true, {good[0], notes, good[1]}, true},
        {"all open", true, good, false},
        {"no loader", false, {good[0], notes, good[1]}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ThumbQueue> loader = c.loader ? std::make_unique<ThumbQueue>(&StartSuspended) : nullptr;
        CAddBatchFileDlg dialog(owner.get(), 40, loader.get());
        dialog.SetPendingPaths(c.picked);
        Open(dialog);
        if (c.loader) {
            // Before the loader has told: every row counts.
            EXPECT_EQ(Total(dialog), std::to_wstring(c.picked.size()) + L" pictures added");
            ClickNow(dialog, L"btnYes");
            dialog_test::Pump();
            // The loader's answers wait for this thread to take them.
            const bool waits = IsWindow(dialog.GetHWND()) && !Find(dialog, L"btnYes")->IsEnabled();
            EXPECT_EQ(dialog.confirmed, 0);
            ResumeThread(g_loader);
            ASSERT_TRUE(waits);
        }
        if (c.waitsForALook) {
            ASSERT_TRUE(dialog_test::PumpUntil([&] { return Find(dialog, L"btnYes")->IsEnabled(); }));
            ASSERT_TRUE(IsWindow(dialog.GetHWND()));
            EXPECT_EQ(dialog.confirmed, 0);
        }
        if (c.waitsForALook || !c.loader) {
            EXPECT_EQ(Total(dialog), L"2 pictures added");
            EXPECT_EQ(LeftOut(dialog), L"1 pictures can't be opened and will be left out.");
            ClickIn(dialog, L"btnYes");
            dialog.ShowModal();
        } else {
            ASSERT_TRUE(dialog_test::PumpUntil([&] { return !IsWindow(dialog.GetHWND()); }));
        }
        EXPECT_EQ(dialog.confirmed, 1);
        std::vector<std::wstring> paths;
        dialog.GetPaths(paths);
        EXPECT_EQ(paths, good);
    }
}

// Pictures that cannot be opened take no place of the batch: the first
// files of a selection are listed up to the limit, the rest wait, and a row
// found not to open gives its place to the next file waiting, as a removed
// row does. Once every place is held by a picture that opens, what still
// waits is not added, and the limit's message says so. With the loader the
// answers come after the rows are listed; without it the dialog knows each
// row at once. The batch holds one row; the limit is 5.
TEST_F(AddBatch, PicturesThatCannotBeOpenedTakeNoPlaceAndTheRestIsToldOf) {
    AppConfig.batchCount = 5;
    const std::wstring notes = pictures.file(L"notes.png");
    ASSERT_TRUE(testing_support::WriteFileBytes(notes, "this is no picture"));
    const std::vector<std::wstring> good = Full(Pictures(L"pick", 6));
    struct Case {
        const char* what;
        bool loader;
        const char* picked;  // 'g' the next good picture, 'n' the file that is no picture
        bool removeFirst;    // the first row removed before the loader answers
        std::vector<int> rows;  // the files listed in the end, by their place in `picked`
        int boxes;
    };
    const Case cases[] = {
        {"places freed for good pictures", true, "ngggng", false, {0, 1, 2, 3, 4, 5}, 0},
        {"places freed for good pictures, no loader", false, "ngggng", false, {0, 1, 2, 3, 4, 5}, 0},
        {"more good pictures than places", true, "gngggngg", false, {0, 1, 2, 3, 4}, 1},
        {"more good pictures than places, no loader", false, "gngggngg", false, {0, 1, 2, 3, 4}, 1},
        {"a row removed while files wait", true, "gngggngg", true, {1, 2, 3, 4, 5, 6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> picked;
        int next = 0;
        for (const char* kind = c.picked; *kind; ++kind) picked.push_back(*kind == 'g' ? good[next++] : notes);
        std::vector<std::wstring> listed;
        std::vector<std::wstring> taken;
        for (int index : c.rows) {
            listed.push_back(picked[index]);
            if (picked[index] != notes) taken.push_back(picked[index]);
        }
        const int leftOut = static_cast<int>(listed.size() - taken.size());

        std::unique_ptr<ThumbQueue> loader = c.loader ? std::make_unique<ThumbQueue>(&StartSuspended) : nullptr;
        CAddBatchFileDlg dialog(owner.get(), 1, loader.get());
        dialog.SetPendingPaths(picked);
        BoxWatcher boxes;
        Open(dialog);
        if (c.loader) {
            // Before any answer, the first four files hold the four places.
            EXPECT_EQ(RowPaths(dialog), std::vector<std::wstring>(picked.begin(), picked.begin() + 4));
            if (c.removeFirst) {
                ClickNow(dialog, L"btnCloseItem");
                dialog_test::Pump();
            }
            ResumeThread(g_loader);
        }
        ASSERT_TRUE(dialog_test::PumpUntil([&] { return RowPaths(dialog) == listed && boxes.seen == c.boxes; }));
        dialog_test::Pump();
        EXPECT_EQ(RowPaths(dialog), listed);
        EXPECT_EQ(Total(dialog), std::to_wstring(taken.size()) + L" pictures added");
        EXPECT_EQ(LeftOut(dialog), leftOut ? std::to_wstring(leftOut) + L" pictures can't be opened and will be "
                                                                        L"left out."
                                           : L"");
        ASSERT_EQ(boxes.seen, c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.texts[0], L"This batch is full. No more pictures can be added.");
            EXPECT_EQ(boxes.owners[0], dialog.GetHWND());
        }
        EXPECT_EQ(Started(dialog), taken);
    }
}

TEST_F(AddBatch, RowRemovedBeforeItsThumbnailArrives) {
    FakeSystemCalls::names = Pictures(L"pick", 3);
    const long program = core::LiveGdiObjects();
    const long library = DuiLib::CPaintManagerUI::GetLiveGdiObjects();
    {
        auto loader = std::make_unique<ThumbQueue>(&StartSuspended);
        CAddBatchFileDlg dialog(owner.get(), 0, loader.get());
        Open(dialog);
        ClickNow(dialog, L"btnCloseItem");  // row 0 of 3, before any thumbnail
        dialog_test::Pump();
        ASSERT_EQ(List(dialog)->GetCount(), 2);
        ResumeThread(g_loader);
        // Items go in order: once the last row has its picture, the removed
        // row's bitmap has been sent and left with the loader.
        ASSERT_TRUE(dialog_test::PumpUntil([&] { return InRow(dialog, 1, L"picThumbnail")->GetBitmap() != nullptr; }));
        EXPECT_NE(InRow(dialog, 0, L"picThumbnail")->GetBitmap(), nullptr);
        EXPECT_EQ(DuiLib::CPaintManagerUI::GetLiveGdiObjects() - library >= 2, true);
        loader.reset();
        EXPECT_EQ(core::LiveGdiObjects(), program);  // the loader deleted the bitmap nobody took
        DestroyWindow(dialog.GetHWND());
    }
    EXPECT_EQ(DuiLib::CPaintManagerUI::GetLiveGdiObjects(), library);
}

}  // namespace
