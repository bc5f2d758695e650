// The dialogs of `make screenshots`, opened and closed many times, must give
// back every GDI object, the thumbnails the add-batch rows hold included.
// The count is the one kept by core's GDI owners, in this program and in
// duikitu.dll.
#include "app/cutout/ThumbQueue.h"
#include "app/dialogs/AboutDlg.h"
#include "app/dialogs/AddBatchFileDlg.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/dialogs/SettingDlg.h"
#include "core/base/GdiHandles.h"
#include "core/base/GdiplusHandles.h"
#include "core/config/AppConfig.h"
#include "DialogTestSupport.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace DuiLib;

namespace {

long LiveGdiObjects() { return core::LiveGdiObjects() + CPaintManagerUI::GetLiveGdiObjects(); }

// Shows a dialog, calls `whileOpen`, closes it.
using Show = std::function<void(const std::function<void()>& whileOpen)>;

void ShowProgress(const std::function<void()>& whileOpen) {
    {
        // No batch list: the thread reports at once; the report is never
        // handled, so no summary comes up.
        CProgressDlg dialog(nullptr, L"C:\\out");
        ASSERT_TRUE(dialog.Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0));
        dialog.CenterWindow();
        UpdateWindow(dialog.GetHWND());
        whileOpen();
        DestroyWindow(dialog.GetHWND());
    }
    dialog_test::Pump();
}

void ShowSettings(const std::function<void()>& whileOpen) {
    CSettingDlg dialog;
    ASSERT_TRUE(dialog.Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0));
    dialog.CenterWindow();
    UpdateWindow(dialog.GetHWND());
    dialog_test::Pump();
    whileOpen();
    DestroyWindow(dialog.GetHWND());
    dialog_test::Pump();
}

void ShowAbout(const std::function<void()>& whileOpen) {
    auto made = std::make_unique<CAboutDlg>();
    ASSERT_TRUE(made->Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0));
    CAboutDlg* const dialog = made.release();  // the window deletes it from here on
    dialog->CenterWindow();
    UpdateWindow(dialog->GetHWND());
    dialog_test::Pump();
    whileOpen();
    DestroyWindow(dialog->GetHWND());
    dialog_test::Pump();
}

// Three pictures with their thumbnails.
void ShowAddBatch(const std::function<void()>& whileOpen) {
    core::GdiplusSession gdiplus;
    testing_support::TempFolder folder;
    std::vector<std::wstring> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(folder.file(L"picture" + std::to_wstring(i) + L".png"));
        ASSERT_TRUE(dialog_test::WritePicture(paths.back(), 90, 60, i));
    }
    window_driver::OwnerWindow owner;
    ThumbQueue thumbnails;
    CAddBatchFileDlg dialog(owner.get(), 0, &thumbnails);
    dialog.SetPendingPaths(paths);
    ASSERT_TRUE(dialog.Create(owner.get(), L"", kDialogStyle, 0, 0, 0, 0, 0));
    dialog.CenterWindow();
    UpdateWindow(dialog.GetHWND());
    CPaintManagerUI& pm = dialog.GetPaintManager();
    auto* list = static_cast<CListUI*>(pm.FindControl(L"listFile")->GetInterface(L"List"));
    ASSERT_TRUE(dialog_test::PumpUntil([&] {
        for (int i = 0; i < list->GetCount(); ++i) {
            if (!pm.FindSubControlByName(list->GetItemAt(i), L"picThumbnail")->GetBitmap()) return false;
        }
        return list->GetCount() == 3;
    }));
    whileOpen();
    DestroyWindow(dialog.GetHWND());
    dialog_test::Pump();
}

struct DialogCase {
    const char* name;
    Show show;
};

void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }

class DialogGdiObjects : public testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override {
        window_driver::UseProgramSkinsAndEnglish();
        // The shadow and the frame on, so that their drawing is counted too.
        AppConfig.enableShadow = 1;
        AppConfig.showDlgBorder = 1;
    }
    void TearDown() override {
        AppConfig.enableShadow = 0;
        AppConfig.showDlgBorder = 0;
    }
};

TEST_P(DialogGdiObjects, OpeningAndClosingTwentyTimesLeavesNoneBehind) {
    const long start = LiveGdiObjects();
    long open = start;
    for (int dpi : {96, 144}) {
        CPaintManagerUI::SetAllDPI(dpi);
        for (int i = 0; i < 20; ++i) GetParam().show([&] { open = std::max(open, LiveGdiObjects()); });
    }
    EXPECT_GT(open, start);  // the open dialog's objects were counted
    EXPECT_EQ(LiveGdiObjects(), start);
}

INSTANTIATE_TEST_SUITE_P(ScreenshotDialogs, DialogGdiObjects,
                         testing::Values(DialogCase{"progress", ShowProgress}, DialogCase{"settings", ShowSettings},
                                         DialogCase{"add_batch", ShowAddBatch}, DialogCase{"about", ShowAbout}),
                         [](const testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

}  // namespace
