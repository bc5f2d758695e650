#include "app/online/ProgramServices.h"
#include "app/online/RegDlg.h"
#include "app/ui/AppMessages.h"
#include "app/ui/PostOwned.h"
#include "core/base/OneShotThreads.h"
#include "duilib/WkeBinding.h"
#include "services/UserSession.h"
#include "services/ServerUrls.h"
#include "DialogTestSupport.h"
#include "FakeSystemCalls.h"
#include "OnlineTestSupport.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace online_test;
using window_driver::ClickIn;
using window_driver::ClickNow;

namespace {

// A login reply in the service's JSON shape: code 1, an empty msg, and a jwt left as a %s
// placeholder.
const std::wstring kQrLoginReply = L"{\"code\":1,\"msg\":\"\",\"data\":{\"jwt\":\"%s\"}}";

// The main window as the login reports to it: counts WM_LOGIN_CHANGED.
class LoginOwner {
public:
    // The class is registered on every construction. After the first time, RegisterClassW fails,
    // but the class stays registered, so CreateWindowExW still succeeds. changes is reset so each
    // test counts from zero. It is static so the capture-less PumpUntil lambdas can read it.
    LoginOwner() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LoginOwnerTest";
        RegisterClassW(&wc);
        wnd_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               wc.hInstance, nullptr);
        changes = 0;
    }
    ~LoginOwner() { DestroyWindow(wnd_); }
    LoginOwner(const LoginOwner&) = delete;
    LoginOwner& operator=(const LoginOwner&) = delete;
    HWND get() const { return wnd_; }
    static inline std::atomic<int> changes{0};

private:
    // Counts WM_LOGIN_CHANGED, whether it is sent or posted, and passes every message on to
    // DefWindowProcW.
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_LOGIN_CHANGED) ++changes;
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }
    HWND wnd_ = nullptr;
};

class Login : public testing::Test {
protected:
    void SetUp() override {
        window_driver::UseProgramSkinsAndEnglish();
        account.Use();
        ClearUserSession();
    }
    // The zoom test replaces mainMonitorDpi with a lambda, and TearDown puts the real monitor
    // query back for later tests.
    void TearDown() override { CRegDlg::mainMonitorDpi = &DuiLib::CDPI::GetMainMonitorDPI; }

    // The login as the main window opens it, acting on it once it shows.
    void Run(const std::function<void(CRegDlg&)>& act) {
        // The timer is armed before EnsureLogin, so act runs inside the dialog's modal loop.
        WhileModal during([&] {
            CRegDlg* dialog = Dialog();
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        });
        services.EnsureLogin(owner.get());
    }
    // Having a tabQCode control is what tells the login dialog apart from other visible driver
    // windows of the thread.
    static BOOL CALLBACK FindLogin(HWND wnd, LPARAM param) {
        auto* window = window_driver::WindowOf(wnd);
        if (!window || !IsWindowVisible(wnd) || !window->GetPaintManager().FindControl(L"tabQCode")) return TRUE;
        *reinterpret_cast<HWND*>(param) = wnd;
        return FALSE;
    }
    static CRegDlg* Dialog() {
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindLogin, reinterpret_cast<LPARAM>(&found));
        return found ? static_cast<CRegDlg*>(window_driver::WindowOf(found)) : nullptr;
    }
    // Expects the named control to exist.
    static std::wstring Text(CRegDlg& dialog, const wchar_t* name) {
        return dialog.GetPaintManager().FindControl(name)->GetText();
    }

    testing_support::RegistrySandbox registry;
    AccountStandIn account;
    LoginOwner owner;
    CProgramServices services;
};

// Each click records one start, in click order: the agreement page, then the privacy page. The
// first start asks for SW_SHOWMAXIMIZED.
TEST_F(Login, AgreementsOpenInTheSystemBrowser) {
    FakeSystemCalls system;
    Run([&](CRegDlg& dialog) {
        ClickNow(dialog, L"btnServiceAgreement");
        ClickNow(dialog, L"btnPrivacyAgreement");
        ClickIn(dialog, L"btnClose");
    });
    ASSERT_EQ(FakeSystemCalls::starts.size(), 2u);
    EXPECT_EQ(FakeSystemCalls::starts[0].file, ServerUrls.AgreementPageUrl);
    EXPECT_EQ(FakeSystemCalls::starts[1].file, ServerUrls.PrivacyPageUrl);
    EXPECT_EQ(FakeSystemCalls::starts[0].show, SW_SHOWMAXIMIZED);
}

// loggedIn is set under the session lock. EnsureLogin must then create no dialog window, and even
// after pumping no login change reaches the owner.
TEST_F(Login, LoggedInOpensNothing) {
    {
        const auto lock = LockUserSession();
        g_UserSession.loggedIn = true;
    }
    services.EnsureLogin(owner.get());
    EXPECT_EQ(ThreadWindow(L"SnipveraDlg"), nullptr);
    dialog_test::Pump();
    EXPECT_EQ(LoginOwner::changes, 0);
}

// Under ctest each test runs in a process of its own, so the engine is not bound yet.
TEST_F(Login, WithoutTheEngineTheDialogCloses) {
    testing_support::TempFolder empty;
    // An empty folder leaves no engine to load. false means an engine is already bound, so the
    // test is skipped. Otherwise one box asks to reinstall, no dialog window remains, and no
    // /index/ page is requested.
    if (!DuiLib::SetWkeEngineFolder(empty.path().c_str())) GTEST_SKIP() << "the engine is bound in this process";
    window_driver::BoxWatcher boxes;
    services.EnsureLogin(owner.get());
    ASSERT_EQ(boxes.seen, 1);
    EXPECT_EQ(boxes.texts[0], L"The web component could not be started. Please reinstall Snipvera.");
    EXPECT_EQ(ThreadWindow(L"SnipveraDlg"), nullptr);
    EXPECT_TRUE(account.Requests("/index/").empty());
}

// The QR tab (1) shows first, and btnPhone switches to tab 0, swapping the visibility of btnWechat
// and btnPhone. The numbers have 10 and 12 digits against the expected 11. Each is refused on
// sending a code and again on login, which makes four boxes. No /api/ request is made and no login
// change happens.
TEST_F(Login, NumbersOfOtherLengthsAreRefusedBeforeAnyRequest) {
    window_driver::BoxWatcher boxes;
    Run([&](CRegDlg& dialog) {
        // The QR page shows first; the phone page is one click away.
        EXPECT_EQ(SelectedItem(dialog.GetPaintManager(), L"tabStep"), 1);
        EXPECT_FALSE(dialog.GetPaintManager().FindControl(L"btnWechat")->IsVisible());
        ClickNow(dialog, L"btnPhone");
        EXPECT_EQ(SelectedItem(dialog.GetPaintManager(), L"tabStep"), 0);
        EXPECT_TRUE(dialog.GetPaintManager().FindControl(L"btnWechat")->IsVisible());
        EXPECT_FALSE(dialog.GetPaintManager().FindControl(L"btnPhone")->IsVisible());
        for (const wchar_t* phone : {L"1380000000", L"138000000001"}) {
            ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtMobile", phone));
            ClickNow(dialog, L"btnSendVeryfyCode");
            ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtCaptcha", L"123456"));
            ClickNow(dialog, L"btnMobileLogin");
        }
        ClickIn(dialog, L"btnClose");
    });
    ASSERT_EQ(boxes.seen, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(boxes.texts[i], L"Please enter a valid mobile number.") << i;
    EXPECT_TRUE(account.Requests("/api/").empty());
    EXPECT_EQ(LoginOwner::changes, 0);
}

// The number is checked before the code, and every refusal shows as an
// error: the two input checks, and the service's words on a wrong code.
TEST_F(Login, TheNumberIsCheckedFirstAndRefusalsAreErrors) {
    // An empty number fails at the number check whether or not a code is given, and focus goes to
    // edtMobile. A valid number with an empty code fails at the code check, with focus on
    // edtCaptcha. The real send then adds box 4 as information, and the wrong code adds box 5, the
    // service's refusal. Only that wrong code reaches smsLogin.
    const std::wstring phone = L"13800000000";
    const struct {
        const wchar_t* phone;
        const wchar_t* code;
        const wchar_t* text;
        const wchar_t* focus;
    } cases[] = {
        {L"", L"", L"Please enter a valid mobile number.", L"edtMobile"},
        {L"", L"123456", L"Please enter a valid mobile number.", L"edtMobile"},
        {phone.c_str(), L"", L"The verification code is incorrect. Please check it and try again.", L"edtCaptcha"},
    };
    window_driver::BoxWatcher boxes;
    std::vector<std::wstring> focused;
    Run([&](CRegDlg& dialog) {
        ClickNow(dialog, L"btnPhone");
        for (const auto& c : cases) {
            ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtMobile", c.phone));
            ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtCaptcha", c.code));
            ClickNow(dialog, L"btnMobileLogin");
            const DuiLib::CControlUI* focus = dialog.GetPaintManager().GetFocus();
            focused.push_back(focus ? focus->GetName() : L"(none)");
        }
        ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtMobile", phone));
        ClickNow(dialog, L"btnSendVeryfyCode");
        std::wstring wrong = account.SentCode(phone);
        ASSERT_FALSE(wrong.empty());
        // Changing the first digit makes a code that surely differs: "123456" becomes "223456" and
        // "987654" becomes "187654".
        wrong[0] = wrong[0] == L'1' ? L'2' : L'1';
        ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtCaptcha", wrong));
        ClickNow(dialog, L"btnMobileLogin");
        ClickIn(dialog, L"btnClose");
    });
    ASSERT_EQ(boxes.seen, 5);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(boxes.texts[i], cases[i].text) << i;
        EXPECT_EQ(boxes.types[i], static_cast<uint32_t>(MB_ICONERROR)) << i;
        EXPECT_EQ(focused[i], cases[i].focus) << i;
    }
    EXPECT_EQ(boxes.types[3], static_cast<uint32_t>(MB_ICONINFORMATION));  // the code was sent
    EXPECT_EQ(boxes.captions[4], L"Error");
    EXPECT_EQ(boxes.types[4], static_cast<uint32_t>(MB_ICONERROR));
    EXPECT_EQ(account.Requests("/api/public_api/smsLogin.html").size(), 1u);
    EXPECT_FALSE(CopyUserSession().loggedIn);
}

// Timer id 100 is sent by hand, 120 ticks in all. Tick i shows 120 - i, so tick 0 shows 120 and
// tick 118 shows 2. Tick 119 shows "Resend code" and enables the button. One more tick starts
// again from 120. The single send request carries the number and a time parameter.
TEST_F(Login, CodeRequestStartsTheCountdown) {
    window_driver::BoxWatcher boxes;
    Run([&](CRegDlg& dialog) {
        ClickNow(dialog, L"btnPhone");
        ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtMobile", L"13800000000"));
        ClickNow(dialog, L"btnSendVeryfyCode");
        DuiLib::CControlUI* button = dialog.GetPaintManager().FindControl(L"btnSendVeryfyCode");
        EXPECT_FALSE(button->IsEnabled());
        // The ticks of the countdown's timer, as the system would send them.
        std::vector<std::wstring> shown;
        for (int tick = 0; tick < 120; ++tick) {
            SendMessageW(dialog.GetHWND(), WM_TIMER, 100, 0);
            shown.push_back(button->GetText());
            if (tick < 119) {
                EXPECT_FALSE(button->IsEnabled()) << tick;
            }
        }
        EXPECT_EQ(shown[0], L"Resend in 120 s");
        EXPECT_EQ(shown[1], L"Resend in 119 s");
        EXPECT_EQ(shown[118], L"Resend in 2 s");
        EXPECT_EQ(shown[119], L"Resend code");
        EXPECT_TRUE(button->IsEnabled());
        // The next countdown starts again at 120.
        SendMessageW(dialog.GetHWND(), WM_TIMER, 100, 0);
        EXPECT_EQ(button->GetText(), L"Resend in 120 s");
        ClickIn(dialog, L"btnClose");
    });
    ASSERT_EQ(boxes.seen, 1);
    EXPECT_EQ(boxes.texts[0], L"A verification code has been sent to your phone.");
    const std::vector<Json::Value> sent = account.Requests("/api/sms/sendsms.html");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0]["target"].asString().find("phone=13800000000&time="), std::string::npos);
}

// The scripted replies are taken in order. The first send is refused with the service's text, the
// second is dropped and shows the network error, and the login is refused with the expiry text.
// After the failed sends the button is enabled again. All three boxes are errors, and there is no
// login and no change message.
TEST_F(Login, ServiceTextsAndNetworkFailures) {
    account.Refuse("/api/sms/sendsms.html", "Too many codes today.");
    account.Drop("/api/sms/sendsms.html");
    account.Refuse("/api/public_api/smsLogin.html", "The code has expired.");
    window_driver::BoxWatcher boxes;
    Run([&](CRegDlg& dialog) {
        ClickNow(dialog, L"btnPhone");
        ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtMobile", L"13800000000"));
        ClickNow(dialog, L"btnSendVeryfyCode");
        ClickNow(dialog, L"btnSendVeryfyCode");
        EXPECT_TRUE(dialog.GetPaintManager().FindControl(L"btnSendVeryfyCode")->IsEnabled());
        ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtCaptcha", L"000000"));
        ClickNow(dialog, L"btnMobileLogin");
        ClickIn(dialog, L"btnClose");
    });
    ASSERT_EQ(boxes.seen, 3);
    EXPECT_EQ(boxes.texts[0], L"Too many codes today.");
    EXPECT_EQ(boxes.captions[0], L"Error");
    EXPECT_EQ(boxes.texts[1], L"Network error. Please check your connection and try again.");
    EXPECT_EQ(boxes.texts[2], L"The code has expired.");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(boxes.types[i], static_cast<uint32_t>(MB_ICONERROR)) << i;
    EXPECT_EQ(LoginOwner::changes, 0);
    EXPECT_FALSE(CopyUserSession().loggedIn);
}

TEST_F(Login, PhoneLoginEndToEnd) {
    window_driver::BoxWatcher boxes;
    Run([&](CRegDlg& dialog) {
        ClickNow(dialog, L"btnPhone");
        ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtMobile", L"13800000000"));
        ClickNow(dialog, L"btnSendVeryfyCode");
        ASSERT_TRUE(dialog.SetDlgItemTextW(L"edtCaptcha", account.SentCode(L"13800000000")));
        ClickNow(dialog, L"btnMobileLogin");
    });
    EXPECT_EQ(boxes.seen, 1);
    const UserSession session = CopyUserSession();
    EXPECT_TRUE(session.loggedIn);
    EXPECT_FALSE(session.token.empty());
    EXPECT_EQ(session.user, L"Ann");
    // Sent by the completion thread, then posted by the login's opener.
    ASSERT_TRUE(PumpUntil([] { return LoginOwner::changes == 2; }));
}

// The page's login reply element hands its reply to the dialog through a native call, so the act
// is empty and the login closes the dialog.
TEST_F(Login, ScannedQrCodeLogsIn) {
    account.ScriptUserInfo();
    account.ScriptQrPage(L"<title>Scan to log in</title>" + account.LoginReplyElement());
    Run([&](CRegDlg&) {});
    EXPECT_TRUE(CopyUserSession().loggedIn);
    // Sent by the completion thread, then posted by the login's opener.
    ASSERT_TRUE(PumpUntil([] { return LoginOwner::changes == 2; }));
}

TEST_F(Login, ScanAtTheStandInLogsIn) {
    account.Scan("qr");
    Run([&](CRegDlg&) {});
    EXPECT_EQ(CopyUserSession().user, L"Ann");
    ASSERT_TRUE(PumpUntil([] { return LoginOwner::changes == 2; }));
    const std::vector<Json::Value> pages = account.Requests("/index/index/offiaccountLogin2.html");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(AccountStandIn::ErrorsOf(pages[0]), "");
    EXPECT_NE(pages[0]["target"].asString().find("?adid=ad7&machine_code=0123456789ABCDEF&p=2&partner_id=&product_id=1"),
              std::string::npos);
}

// A native call with code 0 is a failed reply, and the dialog reloads the page. The second
// scripted page then loads, the QR tab stays at 0, two page requests are made, and nothing logs
// in.
TEST_F(Login, QrPageReplyThatFailsReloadsThePage) {
    account.ScriptQrPage(L"<title>Scan</title><meta name=\"native-call\" data-method='{\"code\":0}'>");
    account.ScriptQrPage(L"<title>Scan again</title>");
    Run([&](CRegDlg& dialog) {
        ASSERT_TRUE(PumpUntil([&] { return TitleOf(ViewOf(dialog.GetPaintManager(), L"ie")) == L"Scan again"; }));
        EXPECT_EQ(SelectedItem(dialog.GetPaintManager(), L"tabQCode"), 0);
        ClickIn(dialog, L"btnClose");
    });
    EXPECT_EQ(account.Requests("/index/index/offiaccountLogin2.html").size(), 2u);
    EXPECT_EQ(LoginOwner::changes, 0);
}

// A page that only ever hands back unreadable replies reloads three times
// in a row, then shows the failure page; the user's refresh starts again.
TEST_F(Login, UnreadableQrRepliesReloadAFewTimesInARow) {
    // Eight unreadable pages are queued. The first load plus three reloads make 4 requests before
    // the failure page (tab 1). Refresh runs the same sequence again, reaching 8 in all.
    const std::wstring unreadable = L"<title>Scan</title><meta name=\"native-call\" data-method='{\"code\":0}'>";
    for (int i = 0; i < 8; ++i) account.ScriptQrPage(unreadable);
    const auto pages = [&] { return account.Requests("/index/index/offiaccountLogin2.html").size(); };
    Run([&](CRegDlg& dialog) {
        DuiLib::CPaintManagerUI& pm = dialog.GetPaintManager();
        ASSERT_TRUE(PumpUntil([&] { return SelectedItem(pm, L"tabQCode") == 1; }));
        EXPECT_EQ(pages(), 4u);
        ClickNow(dialog, L"btnRefresh");
        ASSERT_TRUE(PumpUntil([&] { return SelectedItem(pm, L"tabQCode") == 1 && pages() == 8u; }));
        ClickIn(dialog, L"btnClose");
    });
    EXPECT_EQ(pages(), 8u);
    EXPECT_EQ(LoginOwner::changes, 0);
}

// Two replies of one page: the second finds a completion running and starts
// none of its own.
TEST_F(Login, OneCompletionAtATime) {
    // User information is delayed by 1 s, so the page's second reply arrives while the first
    // completion still runs. The wait needs two changes and no one-shot thread left. Only one
    // userinfo request may be made, and no box appears.
    account.ScriptUserInfo(1.0);
    account.ScriptQrPage(L"<title>Scan to log in</title>" + account.LoginReplyElement() + account.LoginReplyElement());
    window_driver::BoxWatcher boxes;
    Run([&](CRegDlg&) {});
    ASSERT_TRUE(PumpUntil([] { return LoginOwner::changes == 2 && core::CountOneShotThreads() == 0; }));
    EXPECT_EQ(account.Requests("/api/user/userinfo.html").size(), 1u);
    EXPECT_EQ(boxes.seen, 0);
}

// The first QR load is dropped and the failure page shows. Refresh returns to tab 0 at once, and
// the second scripted page loads.
TEST_F(Login, FailedQrPageAndRefresh) {
    account.DropQrPage();
    account.ScriptQrPage(L"<title>Scan to log in</title>");
    Run([&](CRegDlg& dialog) {
        ASSERT_TRUE(PumpUntil([&] { return SelectedItem(dialog.GetPaintManager(), L"tabQCode") == 1; }));
        ClickNow(dialog, L"btnRefresh");
        EXPECT_EQ(SelectedItem(dialog.GetPaintManager(), L"tabQCode"), 0);
        ASSERT_TRUE(PumpUntil([&] { return TitleOf(ViewOf(dialog.GetPaintManager(), L"ie")) == L"Scan to log in"; }));
        ClickIn(dialog, L"btnClose");
    });
}

// At 144 DPI the zoom stays 1.0, and at 192 DPI it becomes 2.0. monitorDpi is static so the
// capture-less lambda can read each loop's value.
TEST_F(Login, QrPageZoomFollowsTheMainMonitorFrom168) {
    for (const int dpi : {144, 192}) {
        static int monitorDpi;
        monitorDpi = dpi;
        CRegDlg::mainMonitorDpi = [] () noexcept { return monitorDpi; };
        Run([&](CRegDlg& dialog) {
            EXPECT_FLOAT_EQ(DuiLib::wkeGetZoomFactor(ViewOf(dialog.GetPaintManager(), L"ie")), dpi == 192 ? 2.0f : 1.0f);
            ClickIn(dialog, L"btnClose");
        });
    }
}

// inQq is armed inside the login's act, so it fires within the QQ page's modal loop that btnQQ
// opens. It finds that page by class and title and posts WM_CLOSE. Closing by hand gives the
// authorization-failed box and no login.
TEST_F(Login, QqPageLoginAndClosingByHand) {
    // Closed by hand: no reply.
    account.ScriptQqPage(L"<title>QQ</title>");
    {
        window_driver::BoxWatcher boxes;
        Run([&](CRegDlg& dialog) {
            WhileModal inQq([] {
                HWND page = ThreadWindow(L"SnipveraDlg", L"QQ");
                ASSERT_NE(page, nullptr);
                PostMessageW(page, WM_CLOSE, 0, 0);
            });
            ClickNow(dialog, L"btnQQ");
            ClickIn(dialog, L"btnClose");
        });
        ASSERT_EQ(boxes.seen, 1);
        EXPECT_EQ(boxes.texts[0], L"Authorization failed. Please try logging in again.");
    }
    EXPECT_FALSE(CopyUserSession().loggedIn);

    // The page hands the reply back and closes itself.
    account.ScriptUserInfo();
    account.ScriptQqPage(L"<title>QQ</title>" + account.LoginReplyElement());
    // This time the page hands back the reply and closes. The successful login ends the dialog, so
    // no close click is needed.
    Run([&](CRegDlg& dialog) { ClickNow(dialog, L"btnQQ"); });
    EXPECT_TRUE(CopyUserSession().loggedIn);
    ASSERT_TRUE(PumpUntil([] { return LoginOwner::changes == 2; }));
}

TEST_F(Login, ClosingDuringASlowUserInfoReturnsAtOnce) {
    // User information is stalled by 3 s, so the completion thread is still waiting when the
    // dialog is closed.
    account.ScriptUserInfo(3.0);
    account.ScriptQrPage(L"<title>Scan to log in</title>" + account.LoginReplyElement());
    Run([&](CRegDlg& dialog) {
        // The page's reply started the completion thread: page 2 shows.
        ASSERT_TRUE(PumpUntil([&] { return SelectedItem(dialog.GetPaintManager(), L"tabQCode") == 2; }));
        ClickIn(dialog, L"btnClose");
    });
    // Back at once, the request still running on a thread the start-up's
    // exit waits for; its late success reaches the owner only.
    EXPECT_FALSE(CopyUserSession().loggedIn);
    EXPECT_EQ(LoginOwner::changes, 0);
    // The close returned with the request still running on one one-shot thread. Its success later
    // sends a single change to the owner, logs in, and the thread count falls to zero.
    EXPECT_EQ(core::CountOneShotThreads(), 1u);
    ASSERT_TRUE(PumpUntil([] { return LoginOwner::changes == 1; }));
    EXPECT_TRUE(CopyUserSession().loggedIn);
    EXPECT_TRUE(PumpUntil([] { return core::CountOneShotThreads() == 0; }));
}

// Failures still queued when the dialog goes are freed with it.
TEST_F(Login, FailuresStillQueuedWhenTheDialogGoesAreFreed) {
    // Each post carries an owned string counted by PostedPayloadsInFlight, 10 in all.
    // DestroyWindow runs inside the act, and afterwards the count is 0, so the dialog's end freed
    // every queued payload.
    bool destroyed = false;
    Run([&](CRegDlg& dialog) {
        const HWND window = dialog.GetHWND();
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(PostOwned(window, WM_LOGIN_FAILED, std::make_unique<std::wstring>(L"refused")));
        }
        EXPECT_EQ(PostedPayloadsInFlight(), 10);
        destroyed = DestroyWindow(window) != FALSE;  // the dialog deletes itself
    });
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(PostedPayloadsInFlight(), 0);
}

// The service refuses the user's data while the dialog ends, after the
// dialog has emptied its queue and before it is gone: the failure is not
// left in a queue that nobody empties.
TEST_F(Login, ARefusalAsTheDialogEndsIsNotLost) {
    // The refusal is stalled by 3 s. inFlight is taken as a baseline, since other payloads may
    // already be counted. end's action runs at the end of the window set in end.window and waits
    // up to 30 s for the one-shot threads, so the refusal lands while the dialog ends. Afterwards
    // the count is back at the baseline, one userinfo request was made, and no change reached the
    // owner.
    Json::Value refusal;
    refusal["body"] = "{\"code\":0,\"msg\":\"refused\"}";
    refusal["content_type"] = "application/json";
    refusal["stall"] = 3.0;
    account.Script("/api/user/userinfo.html", refusal);
    account.ScriptQrPage(L"<title>Scan to log in</title>" + account.LoginReplyElement());
    const int inFlight = PostedPayloadsInFlight();
    window_driver::AtTheWindowsEnd end([] { EXPECT_TRUE(core::WaitOneShotThreads(30000)); });
    Run([&](CRegDlg& dialog) {
        // The page's reply started the completion thread: page 2 shows.
        ASSERT_TRUE(PumpUntil([&] { return SelectedItem(dialog.GetPaintManager(), L"tabQCode") == 2; }));
        end.window = dialog.GetHWND();
        ClickIn(dialog, L"btnClose");
    });
    EXPECT_TRUE(end.ran);
    EXPECT_EQ(account.Requests("/api/user/userinfo.html").size(), 1u);
    EXPECT_EQ(PostedPayloadsInFlight(), inFlight);
    EXPECT_EQ(LoginOwner::changes, 0);
}

}  // namespace
