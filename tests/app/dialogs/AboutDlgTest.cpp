/*
 * Tests the about dialog's OEM branding. Each test points AppFolder at a temporary folder, may
 * write keys into the UI section of its oem.ini, and then calls Show, which loads OemConfig, opens
 * the dialog, reads what its controls show and closes it by clicking. TearDown puts the folder
 * back and clears the OEM fields, because both are global and would otherwise carry over into
 * later tests. FakeSystemCalls records the addresses that the site button opens.
 */
#include "app/dialogs/AboutDlg.h"
#include "core/config/AppContext.h"
#include "core/config/OemConfig.h"
#include "services/Update.h"
#include "DialogTestSupport.h"
#include "FakeSystemCalls.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <memory>

using window_driver::ClickIn;

namespace {

// Counts the dialogs that deleted themselves.
class CountedAbout : public CAboutDlg {
public:
    // The static count lets Show check that the window deleted the dialog exactly once after its
    // modal loop ended.
    ~CountedAbout() override { ++deleted; }
    static inline int deleted = 0;
};

class About : public testing::Test {
protected:
    void SetUp() override {
        window_driver::UseProgramSkinsAndEnglish();
        // The real folder is saved before being replaced, so TearDown can restore it.
        lstrcpynW(savedFolder_, AppFolder, MAX_PATH);
        lstrcpynW(AppFolder, program.path().c_str(), MAX_PATH);
        AppProductName = L"Snipvera Photo Cutout";
        // The counter is static and outlives each test, so it starts again at zero here.
        CountedAbout::deleted = 0;
    }
    void TearDown() override {
        lstrcpynW(AppFolder, savedFolder_, MAX_PATH);
        OemConfig.aboutLogo.clear();
        OemConfig.officialSite.clear();
        OemConfig.companyName.clear();
        OemConfig.dlgBgImage.clear();
        // The default for showOfficial is true, so the company info row is visible again for the
        // next test.
        OemConfig.showOfficial = true;
    }
    void WriteOem(const wchar_t* key, const std::wstring& value) {
        // The key goes into oem.ini inside the temporary folder that AppFolder now names, which is
        // where OemConfig.Load reads from.
        ASSERT_TRUE(WritePrivateProfileStringW(L"UI", key, value.c_str(), program.file(L"oem.ini").c_str()));
    }

    struct Shown {
        std::wstring product, version, site, company, logo, frame;
        bool companyInfo = false;
    };
    // Opens the dialog with the OEM settings of the program folder, reads
    // it, and closes it with the button named `click` (then btnClose).
    Shown Show(const wchar_t* click = L"btnClose") {
        OemConfig.Load();
        Shown shown;
        // The unique_ptr frees the dialog only if Create fails; once the window exists, the window
        // owns the object.
        auto made = std::make_unique<CountedAbout>();
        if (!made->Create(owner.get(), L"", kDialogStyle, 0, 0, 0, 0, 0)) {
            ADD_FAILURE() << "the about dialog was not created";
            return shown;
        }
        CountedAbout* const dialog = made.release();  // the window deletes it from here on
        UpdateWindow(dialog->GetHWND());
        DuiLib::CPaintManagerUI& pm = dialog->GetPaintManager();
        shown.product = pm.FindControl(L"ProductName")->GetText();
        shown.version = pm.FindControl(L"LabelVersion")->GetText();
        shown.site = pm.FindControl(L"buttonSite")->GetText();
        shown.company = pm.FindControl(L"CompanyName")->GetText();
        shown.logo = pm.FindControl(L"AboutLogo")->GetBkImage();
        shown.frame = pm.FindControl(L"DlgFrame")->GetBkImage();
        shown.companyInfo = pm.FindControl(L"LayCompanyInfo")->IsVisible();
        ClickIn(*dialog, click);
        // A button other than btnClose, such as buttonSite, does not end the dialog, so a close
        // click is added to give ShowModal's loop an end.
        if (wcscmp(click, L"btnClose") != 0) ClickIn(*dialog, L"btnClose");
        dialog->ShowModal();  // the dialog is gone from here on
        EXPECT_EQ(CountedAbout::deleted, 1);
        return shown;
    }

    testing_support::TempFolder program;
    window_driver::OwnerWindow owner;
    FakeSystemCalls system;

private:
    wchar_t savedFolder_[MAX_PATH] = {};
};

TEST_F(About, WithoutOemIniTheSkinTextsStay) {
    const Shown shown = Show();
    EXPECT_EQ(shown.product, L"Snipvera Photo Cutout");
    EXPECT_EQ(shown.version, g_Update.GetVersion());
    EXPECT_EQ(shown.site, L"www.snipvera.invalid");
    EXPECT_EQ(shown.company, L"Snipvera");
    EXPECT_EQ(shown.logo, L"icon/about_logo.png");
    EXPECT_EQ(shown.frame, L"");
    EXPECT_TRUE(shown.companyInfo);
    EXPECT_TRUE(FakeSystemCalls::starts.empty());
}

TEST_F(About, OemValuesReplaceTheBranding) {
    const std::wstring logo = L"file='" + program.file(L"logo.png") + L"' restype='fullpath'";
    WriteOem(L"AboutLogo", logo);
    WriteOem(L"CompanyName", L"Partner Ltd");
    WriteOem(L"DlgBgImage", L"icon/info.png");
    WriteOem(L"ShowOfficial", L"0");
    const Shown shown = Show();
    EXPECT_EQ(shown.site, L"www.snipvera.invalid");
    EXPECT_EQ(shown.company, L"Partner Ltd");
    EXPECT_EQ(shown.logo, logo);
    EXPECT_EQ(shown.frame, L"icon/info.png");
    EXPECT_FALSE(shown.companyInfo);
}

TEST_F(About, OfficialSiteChangesTheTextAndTheAddressOpened) {
    for (const wchar_t* site : {L"", L"https://partner.invalid/about"}) {
        FakeSystemCalls::starts.clear();
        if (*site) WriteOem(L"OfficialSite", site);
        const Shown shown = Show(L"buttonSite");
        const std::wstring expected = *site ? site : L"http://www.snipvera.invalid";
        EXPECT_EQ(shown.site, *site ? std::wstring(site) : L"www.snipvera.invalid");
        ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
        EXPECT_EQ(FakeSystemCalls::starts[0].file, expected);
        EXPECT_EQ(FakeSystemCalls::starts[0].verb, L"open");
        // The counter is reset because the next Show expects exactly one deletion.
        CountedAbout::deleted = 0;
    }
}

}  // namespace
