#include "app/online/ProgramServices.h"
#include "app/online/ReferralDialogs.h"
#include "services/AccountApi.h"
#include "services/SessionRegistry.h"
#include "core/AppConfig.h"
#include "services/UserSession.h"
#include "DialogTestSupport.h"
#include "OnlineTestSupport.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

using namespace online_test;
using window_driver::ClickIn;

namespace {

// The background the code control must take after a click: the check image drawn in the given
// rectangle. Before the click it has none.
constexpr wchar_t kMark[] = L"file='control/menu_check.png' dest='75,5,87,17'";

class Referral : public testing::Test {
protected:
    void SetUp() override {
        window_driver::UseProgramSkinsAndEnglish();
        account.Use();
        // Both values are set in SetUp and again in TearDown, so a case that changes ActivityBind
        // does not leak into later tests. The 7 is the one the invite title's "7 days" text is
        // checked against.
        ActivityBind = 1;
        ActivityBindDay = 7;
    }
    void TearDown() override {
        ActivityBind = 1;
        ActivityBindDay = 7;
    }

    // Runs the dialog as the main window does, acting on it once it shows.
    template <typename Dialog>
    void Run(const std::function<void(Dialog&)>& act) {
        // The timer is armed before the Show call, so act runs inside the dialog's modal loop.
        WhileModal during([&] {
            Dialog* dialog = FindDialog<Dialog>();
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        });
        // if constexpr picks the entry by type. CReferralActiveDlg goes through
        // ShowReferralActiveDlg, and any other Dialog goes through ShowBandReferralDlg.
        if constexpr (std::is_same_v<Dialog, CReferralActiveDlg>) services.ShowReferralActiveDlg(owner.get());
        else services.ShowBandReferralDlg(owner.get());
    }
    // EnumThreadWindows callback. It skips windows with no window_driver object or not visible,
    // stores the first match, and returns FALSE to stop the enumeration.
    static BOOL CALLBACK FindVisible(HWND wnd, LPARAM param) {
        if (!window_driver::WindowOf(wnd) || !IsWindowVisible(wnd)) return TRUE;
        *reinterpret_cast<HWND*>(param) = wnd;
        return FALSE;
    }
    template <typename Dialog>
    static Dialog* FindDialog() {
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindVisible, reinterpret_cast<LPARAM>(&found));
        // The cast relies on the caller naming the type of the first visible driver window of this
        // thread.
        return found ? static_cast<Dialog*>(window_driver::WindowOf(found)) : nullptr;
    }
    // Logs in at the stand-in with a phone number.
    void LogIn(const std::wstring& phone) {
        std::wstring message;
        ASSERT_TRUE(SendSmsCode(phone, message)) << testing_support::ToUtf8(message);
        ASSERT_TRUE(SmsLogin(phone, account.SentCode(phone), message)) << testing_support::ToUtf8(message);
    }
    // "(none)" marks a failed read, so a missing code compares differently from an empty one.
    static std::wstring StoredCode() {
        std::wstring code;
        return ReadMyReferralCode(code) ? code : L"(none)";
    }

    testing_support::RegistrySandbox registry;
    AccountStandIn account;
    window_driver::OwnerWindow owner;
    CProgramServices services;
};

// ActivityBind 0 hides both gift layouts and keeps the skin's title. 1 shows both, with a title
// naming 7 days. -1 shows only the title gift and keeps the skin's title.
TEST_F(Referral, ActivityDecidesWhatTheInviteDialogShows) {
    struct Case {
        int bind;
        bool registerGift, titleGift;
        std::wstring title;
    };
    const std::wstring skinText = L"Invite friends to Snipvera and get free membership days.";
    for (const Case& c : {Case{0, false, false, skinText},
                          Case{1, true, true,
                               L"Invite friends: you get 7 days of free membership for every friend who signs up with "
                               L"your code."},
                          Case{-1, false, true, skinText}}) {
        ActivityBind = c.bind;
        Run<CReferralActiveDlg>([&](CReferralActiveDlg& dialog) {
            DuiLib::CPaintManagerUI& pm = dialog.GetPaintManager();
            EXPECT_EQ(pm.FindControl(L"layRegisterGift")->IsVisible(), c.registerGift) << c.bind;
            EXPECT_EQ(pm.FindControl(L"layTitleGift")->IsVisible(), c.titleGift) << c.bind;
            EXPECT_EQ(pm.FindControl(L"txtReferralTitle")->GetText(), c.title) << c.bind;
            ClickIn(dialog, L"btnClose");
        });
    }
}

TEST_F(Referral, ClickingTheCodeCopiesItAndMarksIt) {
    // The empty code is tested too. The code is set under the session lock. The clipboard is
    // emptied before each run so leftover text cannot pass the check. After the click the
    // clipboard must hold exactly the code, which for the empty code is an empty string, not null.
    for (const wchar_t* code : {L"AB12CD", L""}) {
        {
            const auto lock = LockUserSession();
            g_UserSession.inviteCode = code;
        }
        ASSERT_TRUE(OpenClipboard(owner.get()));
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, nullptr);
        CloseClipboard();
        Run<CReferralActiveDlg>([&](CReferralActiveDlg& dialog) {
            DuiLib::CControlUI* shown = dialog.GetPaintManager().FindControl(L"RecommenderCode");
            EXPECT_EQ(shown->GetText(), code);
            EXPECT_EQ(shown->GetBkImage(), L"");
            window_driver::ClickNow(dialog, L"RecommenderCode");
            EXPECT_EQ(shown->GetBkImage(), kMark);
            ClickIn(dialog, L"btnClose");
        });
        ASSERT_TRUE(OpenClipboard(owner.get()));
        auto* text = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
        ASSERT_NE(text, nullptr) << code;
        EXPECT_STREQ(text, code);
        GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
        CloseClipboard();
    }
}

TEST_F(Referral, BindingStoresTheCodeOnlyOnSuccess) {
    // An empty code is refused before any request.
    {
        window_driver::BoxWatcher boxes;
        Run<CBandReferralDlg>([&](CBandReferralDlg& dialog) {
            window_driver::ClickNow(dialog, L"btnSet");
            ClickIn(dialog, L"btnClose");
        });
        // Exactly one box with the prompt, and no bindPid request is recorded, as checked right
        // after.
        ASSERT_EQ(boxes.seen, 1);
        EXPECT_EQ(boxes.texts[0], L"Please enter a referral code.");
    }
    EXPECT_EQ(account.Requests("/api/activity/bindPid").size(), 0u);

    // The service refuses: its text, nothing stored, the dialog stays.
    account.Refuse("/api/activity/bindPid", "This code does not exist.");
    {
        window_driver::BoxWatcher boxes;
        Run<CBandReferralDlg>([&](CBandReferralDlg& dialog) {
            ASSERT_TRUE(dialog.SetDlgItemTextW(L"Refferraler", L"NOPE"));
            window_driver::ClickNow(dialog, L"btnSet");
            // After a refusal the dialog is still a window. The box shows the service's text under
            // the caption "Error".
            EXPECT_TRUE(IsWindow(dialog.GetHWND()));
            ClickIn(dialog, L"btnClose");
        });
        ASSERT_EQ(boxes.seen, 1);
        EXPECT_EQ(boxes.texts[0], L"This code does not exist.");
        EXPECT_EQ(boxes.captions[0], L"Error");
    }
    // A refused bind stores nothing.
    EXPECT_EQ(StoredCode(), L"(none)");

    // Bound: stored, the box, the dialog closes.
    LogIn(L"13900000000");
    {
        window_driver::BoxWatcher boxes;
        // After a successful bind, a WM_CLOSE is already queued for the dialog. PM_NOREMOVE looks
        // without taking it, and btnClose then ends the loop either way.
        bool closing = false;
        Run<CBandReferralDlg>([&](CBandReferralDlg& dialog) {
            ASSERT_TRUE(dialog.SetDlgItemTextW(L"Refferraler", L"AB12CD"));
            window_driver::ClickNow(dialog, L"btnSet");
            MSG msg;
            closing = PeekMessageW(&msg, dialog.GetHWND(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != FALSE;
            ClickIn(dialog, L"btnClose");
        });
        EXPECT_TRUE(closing);
        ASSERT_EQ(boxes.seen, 1);
        EXPECT_EQ(boxes.texts[0], L"The referral code has been linked to your account.");
    }
    EXPECT_EQ(StoredCode(), L"AB12CD");

    // A stored code shows, and neither the edit nor the button takes another.
    Run<CBandReferralDlg>([&](CBandReferralDlg& dialog) {
        // With a code stored, the edit shows it, and both the edit and btnSet are disabled.
        DuiLib::CPaintManagerUI& pm = dialog.GetPaintManager();
        EXPECT_EQ(pm.FindControl(L"Refferraler")->GetText(), L"AB12CD");
        EXPECT_FALSE(pm.FindControl(L"Refferraler")->IsEnabled());
        EXPECT_FALSE(pm.FindControl(L"btnSet")->IsEnabled());
        ClickIn(dialog, L"btnClose");
    });
}

// A stored code as long as the registry texts the program writes (260
// characters, without a closing zero) still marks the account as bound.
TEST_F(Referral, ALongestStoredCodeShowsAsBound) {
    // 260 'R' characters, the full length of the program's registry texts. The edit must show all
    // of them, and btnSet must be disabled.
    const std::wstring code(260, L'R');
    ASSERT_TRUE(WriteSessionText(L"MyReferralCode", code));
    Run<CBandReferralDlg>([&](CBandReferralDlg& dialog) {
        DuiLib::CPaintManagerUI& pm = dialog.GetPaintManager();
        EXPECT_EQ(pm.FindControl(L"Refferraler")->GetText(), code);
        EXPECT_FALSE(pm.FindControl(L"btnSet")->IsEnabled());
        ClickIn(dialog, L"btnClose");
    });
}

}  // namespace
