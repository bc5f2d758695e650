/*
 * Drives the settings dialog against the global AppConfig and a Config.ini written into a
 * temporary user-data folder. The fixture saves three AppConfig fields and UserDataFolder in SetUp
 * and puts them back in TearDown, so each test may change them freely. Tests create the dialog
 * under an owner window, click named controls, pump messages, then read the check boxes, the
 * globals and the stored INI values.
 */
#include "app/dialogs/SettingDlg.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"
#include "DialogTestSupport.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

using window_driver::BoxWatcher;
using window_driver::ClickNow;

namespace {

class Settings : public testing::Test {
protected:
    void SetUp() override {
        window_driver::UseProgramSkinsAndEnglish();
        saved_[0] = AppConfig.timestamp;
        saved_[1] = AppConfig.heightQualityJPG;
        saved_[2] = AppConfig.alpha;
        savedFolder_ = UserDataFolder;
        // Sends the dialog's writes to the temporary folder that config() reads from. The old
        // value is saved first so TearDown can put it back.
        UserDataFolder = folder.path();
    }
    void TearDown() override {
        AppConfig.timestamp = saved_[0];
        AppConfig.heightQualityJPG = saved_[1];
        AppConfig.alpha = saved_[2];
        UserDataFolder = savedFolder_;
    }
    std::wstring config() const { return folder.file(L"Config.ini"); }
    // GetPrivateProfileIntW returns the default -1 when the file or key is missing, so a test can
    // tell a stored 0 from nothing stored.
    int Stored(const wchar_t* key) const { return int(GetPrivateProfileIntW(L"Setting", key, -1, config().c_str())); }
    void Open(CSettingDlg& dialog) {
        ASSERT_TRUE(dialog.Create(owner.get(), L"", kDialogStyle, 0, 0, 0, 0, 0));
        UpdateWindow(dialog.GetHWND());
    }
    static bool Checked(CSettingDlg& dialog, const wchar_t* name) { return dialog.IsDlgButtonChecked(name); }

    testing_support::TempFolder folder;
    window_driver::OwnerWindow owner;

private:
    int saved_[3] = {};
    std::wstring savedFolder_;
};

TEST_F(Settings, BoxesShowTheSettingsTwoOfThemInverted) {
    struct Case {
        int timestamp, quality, alpha;
        bool overwrite, best, noMatting;
    };
    // The two cases flip every field, so each box is seen both checked and clear. Timestamp 1
    // leaves TimestampFileName clear and alpha 1 leaves optAlphaMatting clear, while quality maps
    // straight onto optHeightQualityJPG.
    for (const Case& c : {Case{1, 0, 1, false, false, false}, Case{0, 1, 0, true, true, true}}) {
        AppConfig.timestamp = c.timestamp;
        AppConfig.heightQualityJPG = c.quality;
        AppConfig.alpha = c.alpha;
        CSettingDlg dialog;
        Open(dialog);
        EXPECT_EQ(Checked(dialog, L"TimestampFileName"), c.overwrite);
        EXPECT_EQ(Checked(dialog, L"optHeightQualityJPG"), c.best);
        EXPECT_EQ(Checked(dialog, L"optAlphaMatting"), c.noMatting);
        DestroyWindow(dialog.GetHWND());
    }
}

// Starting from timestamp 1 and alpha 1, clicking the two inverted boxes checks them, and both
// values must become 0. The quality box is not touched and stays 0.
TEST_F(Settings, OkStoresTheBoxesAndCloses) {
    AppConfig.timestamp = 1;
    AppConfig.heightQualityJPG = 0;
    AppConfig.alpha = 1;
    CSettingDlg dialog;
    Open(dialog);
    ClickNow(dialog, L"TimestampFileName");
    ClickNow(dialog, L"optAlphaMatting");
    ClickNow(dialog, L"btnYes");
    dialog_test::Pump();
    EXPECT_FALSE(IsWindow(dialog.GetHWND()));
    EXPECT_EQ(AppConfig.timestamp, 0);  // overwrite
    EXPECT_EQ(AppConfig.heightQualityJPG, 0);
    EXPECT_EQ(AppConfig.alpha, 0);  // matting off
    EXPECT_EQ(Stored(L"Timestamp"), 0);
    EXPECT_EQ(Stored(L"HeightQualityJPG"), 0);
    EXPECT_EQ(Stored(L"Alpha"), 0);
}

// Digits are taken times 1000 (-250 gives -250000), text that is no number gives 0, and an empty
// box keeps the 7. Above 1000000, or too long to read, OK shows a message box and the dialog stays
// open. No key is written, and bitRate is expected at 0.
TEST_F(Settings, BitRateAboveTheLimitIsRefusedAndNothingStored) {
    struct Case {
        const wchar_t* text;
        bool accepted;
        int64_t bitRate;  // from 7
    };
    const Case cases[] = {
        {L"", true, 7},  // nothing to read: saves the boxes
        {L"1000000", true, 1000000000},
        {L"-250", true, -250000},
        {L"fast", true, 0},
        {L"1000001", false, 0},
        {L"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
        // Deleted each round so Stored gives -1 unless this case wrote the key.
        DeleteFileW(config().c_str());
        AppConfig.heightQualityJPG = 0;
        CSettingDlg dialog;
        dialog.bitRate = 7;
        Open(dialog);
        ClickNow(dialog, L"optHeightQualityJPG");
        ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtBitRate", c.text));
        BoxWatcher boxes;
        ClickNow(dialog, L"btnYes");
        dialog_test::Pump();
        EXPECT_EQ(dialog.bitRate, c.bitRate);
        EXPECT_EQ(boxes.seen, c.accepted ? 0 : 1);
        EXPECT_EQ(IsWindow(dialog.GetHWND()) != FALSE, !c.accepted);
        EXPECT_EQ(AppConfig.heightQualityJPG, c.accepted ? 1 : 0);
        EXPECT_EQ(Stored(L"HeightQualityJPG"), c.accepted ? 1 : -1);
        if (!c.accepted) {
            EXPECT_EQ(boxes.texts[0], L"The bit rate is too high. Please enter a value of 1000000 or less.");
            EXPECT_EQ(boxes.owners[0], dialog.GetHWND());
            DestroyWindow(dialog.GetHWND());
        }
    }
}

TEST_F(Settings, CancelStoresNothing) {
    CSettingDlg dialog;
    Open(dialog);
    ClickNow(dialog, L"optHeightQualityJPG");
    // ClickIn only queues the click. ShowModal then runs the loop that handles it and destroys the
    // window, and no Config.ini may exist afterwards.
    window_driver::ClickIn(dialog, L"btnClose");
    dialog.ShowModal();
    EXPECT_FALSE(IsWindow(dialog.GetHWND()));
    EXPECT_EQ(GetFileAttributesW(config().c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
