// The caption's menu and account area, through the online services' and
// the system calls' stand-ins.
#include "FrameFixture.h"

#include "app/online/FloatWnd.h"
#include "FileOpenRecorder.h"

#include "app/ui/PostOwned.h"
#include "app/ui/WebPages.h"
#include "core/base/GdiHandles.h"
#include "core/base/OneShotThreads.h"
#include "services/ServerUrls.h"
#include "services/UserSession.h"

#include <functional>

namespace frame_test {
namespace {

BOOL CALLBACK FindMenuWindow(HWND wnd, LPARAM param) {
    wchar_t name[32] = {};
    GetClassNameW(wnd, name, 32);
    if (wcscmp(name, L"MenuWnd") != 0 || !IsWindowVisible(wnd)) return TRUE;
    *reinterpret_cast<HWND*>(param) = wnd;
    return FALSE;
}

struct Feedback {
    static inline std::vector<std::wstring> urls;
    static void Open(HWND, const std::wstring& url, const std::wstring&) { urls.push_back(url); }
};

class Account : public FrameTest {
protected:
    // Opens the main menu with btnMenu and clicks `item`, whose name is
    // first written as `asWritten`; `beforeClick` runs with the menu open.
    void Menu(const wchar_t* item, const wchar_t* asWritten, const std::function<void()>& beforeClick = nullptr) {
        Click(L"btnMenu");
        HWND menu = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindMenuWindow, reinterpret_cast<LPARAM>(&menu));
        ASSERT_NE(menu, nullptr);
        auto* window = static_cast<DuiLib::CMenuWnd*>(
            reinterpret_cast<DuiLib::CWindowWnd*>(GetWindowLongPtrW(menu, GWLP_USERDATA)));
        DuiLib::CPaintManagerUI& pm = window->GetPaintManager();
        DuiLib::CControlUI* control = pm.FindControl(item);
        ASSERT_NE(control, nullptr) << item;
        control->SetName(asWritten);
        if (beforeClick) beforeClick();
        pm.UpdateLayout();
        const RECT& rc = control->GetPos();
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        SendMessageW(menu, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(menu, WM_LBUTTONUP, 0, at);
        Pump();
    }
    DuiLib::CButtonUI* LoginButton() {
        return static_cast<DuiLib::CButtonUI*>(Control(L"btnLogin")->GetInterface(L"Button"));
    }
    void LogIn(uint32_t kind, const std::wstring& name) {
        services.session = SessionSnapshot{true, kind, L"1001", name, L"jwt"};
        SendMessageW(frame->GetHWND(), 1029, 0, 0);
    }
};

TEST_F(Account, EachMenuItemActsWhateverTheCaseOfItsName) {
    InitServerUrls();
    Open();
    {
        WindowWatcher settings(L"optAlphaMatting", [](DuiLib::WindowImplBase& dialog) {
            window_driver::ClickIn(dialog, L"btnClose");
        });
        Menu(L"menuSetting", L"MENUSETTING");
        EXPECT_EQ(settings.seen, 1);
    }
    {
        WindowWatcher about(L"buttonSite", [](DuiLib::WindowImplBase& dialog) {
            window_driver::ClickIn(dialog, L"btnClose");
        });
        Menu(L"menuAbout", L"MenuAbout");
        EXPECT_EQ(about.seen, 1);
    }
    Menu(L"menuUpdate", L"menuupdate");
    ASSERT_EQ(services.updateChecks.size(), 1u);
    EXPECT_EQ(services.updateChecks[0], frame->GetHWND());
    EXPECT_TRUE(services.updateIconGiven);

    Menu(L"menuPrivacy", L"MENUprivacy");
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    EXPECT_EQ(FakeSystemCalls::starts[0].file, ServerUrls.PrivacyPageUrl);

    Feedback::urls.clear();
    SetBrowserDialogOpener(&Feedback::Open);
    Menu(L"menuFeedback", L"MenuFeedBack");
    SetBrowserDialogOpener(nullptr);
    EXPECT_EQ(Feedback::urls, std::vector<std::wstring>{ServerUrls.FeedbackPageUrl});

    services.session = SessionSnapshot{true, 3, L"1001", L"phone", L"jwt"};
    {
        BoxAnswer no(L"btnClose");
        Menu(L"menuLogout", L"MENULOGOUT");
        ASSERT_EQ(no.seen, 1);
        EXPECT_EQ(no.texts[0], L"Are you sure you want to log out?");
    }
    EXPECT_EQ(services.clears, 0);

    window_driver::BoxWatcher none;
    Menu(L"menuExportLog", L"menuNothing");
    EXPECT_EQ(none.seen, 0);
    EXPECT_EQ(FakeSystemCalls::starts.size(), 1u);
    EXPECT_TRUE(FakeSystemCalls::browses.empty());
}

// The about dialog deletes itself when its window fails in creation; the
// menu must not delete it a second time.
TEST_F(Account, AboutWithoutItsSkinOpensNothingAndFreesOnce) {
    Open();
    testing_support::TempFolder noSkins;
    const std::wstring skins = DuiLib::CPaintManagerUI::GetSkinPath();
    WindowWatcher about(L"buttonSite", [](DuiLib::WindowImplBase& dialog) {
        window_driver::ClickIn(dialog, L"btnClose");
    });
    Menu(L"menuAbout", L"menuAbout", [&] { DuiLib::CPaintManagerUI::SetSkinPath(noSkins.path() + L"\\"); });
    DuiLib::CPaintManagerUI::SetSkinPath(skins);
    EXPECT_EQ(about.seen, 0);
    EXPECT_TRUE(IsWindow(frame->GetHWND()));
}

TEST_F(Account, TwoLogExportsGiveTwoFiles) {
    Open();
    testing_support::TempFolder chosen;
    FakeSystemCalls::chosenFolder = chosen.path();
    Menu(L"menuExportLog", L"menuExportLog");
    Menu(L"menuExportLog", L"menuExportLog");
    const std::wstring logs = chosen.path() + L"\\Snipvera Logs";
    const std::vector<std::wstring> files = dialog_test::FilesIn(logs);
    ASSERT_EQ(files.size(), 2u);
    for (const std::wstring& file : files) {
        EXPECT_EQ(file.rfind(L"LOG_", 0), 0u);
        EXPECT_EQ(testing_support::ReadFileBytes(logs + L"\\" + file).substr(0, 10),
                  testing_support::ReadFileBytes(userData.file(L"run.dat")).substr(0, 10));
    }
    ASSERT_EQ(FakeSystemCalls::starts.size(), 2u);
    EXPECT_EQ(FakeSystemCalls::starts[0].file, L"Explorer.exe");
    EXPECT_EQ(FakeSystemCalls::starts[0].parameters, logs);
    EXPECT_EQ(FakeSystemCalls::starts[0].show, SW_SHOWDEFAULT);

    // Cancelled: nothing.
    FakeSystemCalls::chosenFolder.clear();
    Menu(L"menuExportLog", L"menuExportLog");
    EXPECT_EQ(FakeSystemCalls::starts.size(), 2u);
}

TEST_F(Account, TheLoginButtonShowsTheUserByKind) {
    Open();
    struct Case {
        bool loggedIn;
        uint32_t kind;
        std::wstring name;
        std::wstring shown;
        const wchar_t* image;
    };
    const Case cases[] = {
        {true, 2, L"ABCDEFGHI", L"ABCDEFGH...", L"button/btn_login_qq.png"},
        {true, 1, L"12345678", L"12345678", L"button/btn_login_wechat.png"},
        {true, 3, L"a-long-name-from-a-phone-login", L"a-long-name-from-a-phone-login", L"button/btn_login_tel.png"},
        {false, 0, L"", L"Log in", L"button/btn_login.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.name));
        if (c.loggedIn) {
            LogIn(c.kind, c.name);
        } else {
            services.session = SessionSnapshot{};
            SendMessageW(frame->GetHWND(), 1029, 0, 0);
        }
        DuiLib::CButtonUI* button = LoginButton();
        const std::wstring image = std::wstring(L"file='") + c.image + L"'";
        EXPECT_EQ(button->GetNormalImage(), image + L" source='0,0,28,28' dest='0,10,28,38'");
        EXPECT_EQ(button->GetHotImage(), image + L" source='28,0,56,28' dest='0,10,28,38'");
        EXPECT_EQ(button->GetPushedImage(), image + L" source='56,0,84,28' dest='0,10,28,38'");
        int width = 80;
        if (c.loggedIn) {
            EXPECT_EQ(button->GetText(), L"{f 5}" + c.shown + L"{/f}{x 6}{i icon/arrow.png}");
            SIZE extent{};
            core::SelectedObject font(Pm().GetPaintDC(), Pm().GetFont(5));
            ASSERT_TRUE(GetTextExtentPoint32W(Pm().GetPaintDC(), c.shown.c_str(), int(c.shown.size()), &extent));
            width = Pm().GetDPIObj()->ScaleBack(extent.cx) + 45 + 8;
        } else {
            EXPECT_EQ(button->GetText(), L"{f 5}" + c.shown + L"{/f}");
        }
        EXPECT_EQ(Control(L"LayoutNickname")->GetFixedWidth(), width);
        EXPECT_EQ(Control(L"LayoutNameAndKefu")->GetFixedWidth(), width + 80);
    }
}

// The user name comes from the account service: a tag in it is shown as
// written and reads nothing (an image tag could name a picture anywhere).
TEST_F(Account, TheUserNameIsShownAsWritten) {
    Open();
    const std::wstring picture = folder.file(L"mark.png");
    ASSERT_TRUE(testing_support::WriteFileBytes(
        picture, testing_support::ReadFileBytes(testing_support::SourcePath(L"tests\\duilib\\skins\\img\\red.png"))));
    testing_support::FileOpenRecorder opened(L"duikitu.dll");
    ASSERT_TRUE(opened.Hooked());
    LogIn(3, L"{i file='" + picture + L"' restype='fullpath'}");
    DuiLib::CControlUI* button = Control(L"btnLogin");
    Pm().UpdateLayout();
    const testing_support::ClientPicture shown(frame->GetHWND());
    const RECT& rc = button->GetPos();
    int red = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) red += shown.At(x, y) == 0xFF0000u;
    EXPECT_EQ(red, 0);
    EXPECT_FALSE(opened.Saw(L"mark.png"));
}

// The user panel that a click on the account button opens: the program's
// own, whose buttons act in this window.
class UserPanel : public Account {
protected:
    void SetUp() override {
        Account::SetUp();
        const auto lock = LockUserSession();
        g_UserSession.user = L"Ann";
        g_UserSession.inviteCode = L"AB12CD";
        g_UserSession.headImagePath.clear();
    }
    void TearDown() override {
        Account::TearDown();
        const auto lock = LockUserSession();
        g_UserSession = UserSession{};
    }
    // A click on the account button; the panel it opened, laid out, or null.
    HWND OpenPanel() {
        Click(L"btnLogin");
        HWND panel = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindMenuWindow, reinterpret_cast<LPARAM>(&panel));
        if (panel) PanelOf(panel).paintManager.UpdateLayout();
        return panel;
    }
    static CFloatWnd& PanelOf(HWND panel) {
        return *static_cast<CFloatWnd*>(reinterpret_cast<DuiLib::CWindowWnd*>(GetWindowLongPtrW(panel, GWLP_USERDATA)));
    }
    // Opens the panel and clicks its `button` as the mouse does; returns
    // once the panel is gone and `done` holds. Nothing is pumped between
    // the opening and the click: another test's window taking the focus
    // would close the panel.
    void ClickInPanel(const wchar_t* button, const std::function<bool()>& done) {
        const HWND panel = OpenPanel();
        ASSERT_NE(panel, nullptr) << button;
        LPARAM at = 0;
        ASSERT_TRUE(window_driver::CentreOf(PanelOf(panel).paintManager, button, at)) << button;
        window_driver::SendClick(panel, at);
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(panel) && done(); })) << button;
    }
};

TEST_F(UserPanel, OpensUnderTheAccountButtonForAUserLoggedIn) {
    Open();
    // Logged out: the login opens.
    Click(L"btnLogin");
    EXPECT_EQ(services.ensureLogin, std::vector<HWND>{frame->GetHWND()});
    HWND none = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindMenuWindow, reinterpret_cast<LPARAM>(&none));
    EXPECT_EQ(none, nullptr);

    // Logged in: the panel below the button, owned by this window, which
    // keeps its active caption.
    LogIn(2, L"Ann");
    // Counts the active caption drawn while another window is active: what
    // the program does, never the focus changes of the display's other
    // windows (tests running beside this one).
    int keptActive = 0;
    dialog_test::MessageHook hook(frame->GetHWND(), [&](UINT msg, WPARAM wParam, LPARAM) {
        if (msg == WM_NCACTIVATE && wParam && GetActiveWindow() != frame->GetHWND()) ++keptActive;
    });
    const HWND panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(GetWindow(panel, GW_OWNER), frame->GetHWND());
    POINT below{Control(L"btnLogin")->GetPos().left, Control(L"btnLogin")->GetPos().bottom + 5};
    ClientToScreen(frame->GetHWND(), &below);
    RECT rc{};
    GetWindowRect(panel, &rc);
    EXPECT_EQ(rc.left, below.x);
    EXPECT_EQ(rc.top, below.y);
    EXPECT_EQ(PanelOf(panel).paintManager.FindControl(L"userName")->GetText(), L"Ann");
    // The panel takes the activation, and the window's caption is made
    // active again.
    EXPECT_EQ(GetActiveWindow(), panel);
    EXPECT_EQ(keptActive, 1);
    DestroyWindow(panel);

    // A panel that cannot be made leaves the caption alone. Asked while
    // another window is active (a click would activate this one), so that
    // an active caption would show.
    const window_driver::OwnerWindow other;
    SetActiveWindow(other.get());
    ASSERT_EQ(GetActiveWindow(), other.get());
    keptActive = 0;
    testing_support::TempFolder noSkins;
    const std::wstring skins = DuiLib::CPaintManagerUI::GetSkinPath();
    DuiLib::CPaintManagerUI::SetSkinPath(noSkins.path() + L"\\");
    frame->ShowUserPanel(Control(L"btnLogin"));
    DuiLib::CPaintManagerUI::SetSkinPath(skins);
    none = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindMenuWindow, reinterpret_cast<LPARAM>(&none));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(keptActive, 0);
}

// The head picture the account service gave, downloaded into the user data
// folder, shows in the panel whatever that folder is called: a name with an
// apostrophe (a Windows account name may hold one, and the folder lies
// under it), or a path of a form the skins' full-path rule refuses, as it
// refuses the network path of a redirected folder.
TEST_F(UserPanel, ShowsTheHeadPictureFromAnyUserDataFolder) {
    Open();
    LogIn(2, L"Ann");
    const std::wstring account = userData.file(L"O'Brien");
    ASSERT_TRUE(CreateDirectoryW(account.c_str(), nullptr));
    const std::wstring head = account + L"\\head";
    ASSERT_TRUE(testing_support::WriteFileBytes(
        head, testing_support::ReadFileBytes(testing_support::SourcePath(L"tests\\duilib\\skins\\img\\red.png"))));
    for (const std::wstring& path : {head, L"\\\\?\\" + head}) {
        SCOPED_TRACE(testing::Message() << path);
        {
            const auto lock = LockUserSession();
            g_UserSession.headImagePath = path;
        }
        const HWND panel = OpenPanel();
        ASSERT_NE(panel, nullptr);
        const RECT face = PanelOf(panel).paintManager.FindControl(L"userFace")->GetPos();
        const testing_support::ClientPicture shown(panel);
        int red = 0;
        for (int y = face.top; y < face.bottom; ++y)
            for (int x = face.left; x < face.right; ++x) red += shown.At(x, y) == 0xFF0000u;
        EXPECT_EQ(red, (face.right - face.left) * (face.bottom - face.top));
        DestroyWindow(panel);
    }
}

TEST_F(UserPanel, ItsButtonsActInTheMainWindow) {
    Open();
    LogIn(3, L"Ann");

    // The user id on the clipboard.
    ASSERT_TRUE(OpenClipboard(frame->GetHWND()));
    EmptyClipboard();
    CloseClipboard();
    {
        BoxAnswer ok(L"btnYes");
        ClickInPanel(L"btnCopyId", [&] { return ok.seen == 1; });
        ASSERT_EQ(ok.texts.size(), 1u);
        EXPECT_EQ(ok.texts[0], L"Your user ID has been copied to the clipboard.");
    }
    ASSERT_TRUE(OpenClipboard(frame->GetHWND()));
    auto* text = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, L"1001");
    GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
    CloseClipboard();

    // The referral dialogs, each over this window.
    for (const auto& [button, marker] : {std::pair{L"btnReferralActive", L"RecommenderCode"},
                                         std::pair{L"btnBandReferral", L"Refferraler"}}) {
        HWND owner = nullptr;
        WindowWatcher dialog(marker, [&](DuiLib::WindowImplBase& window) {
            owner = GetWindow(window.GetHWND(), GW_OWNER);
            window_driver::ClickIn(window, L"btnClose");
        });
        ClickInPanel(button, [&] { return dialog.seen == 1 && owner; });
        EXPECT_EQ(owner, frame->GetHWND()) << button;
    }

    // Logout: No keeps the session, Yes clears it and shows "Log in".
    struct Case {
        const wchar_t* answer;
        int clears;
    };
    for (const Case& c : {Case{L"btnClose", 0}, Case{L"btnYes", 1}}) {
        BoxAnswer box(c.answer);
        ClickInPanel(L"btnLogout", [&] { return box.seen == 1; });
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(box.texts[0], L"Are you sure you want to log out?");
        EXPECT_EQ(services.clears, c.clears) << c.answer;
        EXPECT_EQ(services.session.loggedIn, c.clears == 0) << c.answer;
    }
    EXPECT_EQ(LoginButton()->GetText(), L"{f 5}Log in{/f}");
}

class UserInfo : public Account {
protected:
    void OpenWithToken() {
        services.session = SessionSnapshot{true, 3, L"1001", L"Ann", L"jwt"};
        Open();
    }
    void WaitForTheThread() {
        ASSERT_TRUE(PumpUntil([] { return CMainFrame::RunningUserInfoThreads() == 0; }));
        Pump();
    }
};

TEST_F(UserInfo, AnsweredOnItsThreadActedOnByTheWindow) {
    struct Case {
        int result;
        std::wstring message;
        int boxes;  // ErrNetworkLost, on this (the UI) thread
        int clears;
        bool nameShown;
    };
    const Case cases[] = {
        {1, L"", 0, 0, true},
        {0, L"", 1, 0, false},
        {0, L"token expired", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        services.queryResult = c.result;
        services.queryMessage = c.message;
        services.clears = 0;
        BoxAnswer ok(L"btnYes");
        OpenWithToken();
        WaitForTheThread();
        EXPECT_EQ(services.queries.load(), 1);
        EXPECT_EQ(ok.seen, c.boxes);
        if (c.boxes) {
            EXPECT_EQ(ok.texts[0], L"Network error. Please check your connection and try again.");
        }
        EXPECT_EQ(services.clears, c.clears);
        EXPECT_EQ(LoginButton()->GetText().find(L"Ann") != std::wstring::npos, c.nameShown);

        // Asked again on the UI thread, the answer is the same.
        SendMessageW(frame->GetHWND(), 1027, 0, 0);
        EXPECT_EQ(services.queries.load(), 2);
        EXPECT_EQ(ok.seen, 2 * c.boxes);
        Close();
        services.queries = 0;
    }
}

TEST_F(UserInfo, AWindowClosedDuringASlowAnswerHearsNothing) {
    services.holdQuery = true;
    services.queryResult = 0;  // the network-lost box, were it delivered
    window_driver::BoxWatcher none;
    OpenWithToken();
    Close();
    // The exit wait knows the thread that outlives its window.
    EXPECT_EQ(core::CountOneShotThreads(), 1u);
    EXPECT_FALSE(core::WaitOneShotThreads(0));
    SetEvent(services.release);
    WaitForTheThread();
    EXPECT_TRUE(core::WaitOneShotThreads(30000));
    EXPECT_EQ(services.queries.load(), 1);
    EXPECT_EQ(none.seen, 0);
    EXPECT_EQ(services.clears, 0);
}

// The answer comes while the window ends, after the window has emptied its
// queue and before it is gone: the outcome is not left in a queue that
// nobody empties.
TEST_F(UserInfo, AnAnswerAsTheWindowEndsIsNotLost) {
    services.holdQuery = true;
    services.queryResult = 0;
    window_driver::BoxWatcher none;
    const int inFlight = PostedPayloadsInFlight();
    OpenWithToken();
    window_driver::AtTheWindowsEnd end([&] {
        SetEvent(services.release);
        EXPECT_TRUE(core::WaitOneShotThreads(30000));
    });
    end.window = frame->GetHWND();
    Close();
    EXPECT_TRUE(end.ran);
    EXPECT_EQ(services.queries.load(), 1);
    EXPECT_EQ(PostedPayloadsInFlight(), inFlight);
    EXPECT_EQ(none.seen, 0);
}

TEST_F(Account, WithoutATokenNoQueryStarts) {
    Open();
    ASSERT_TRUE(PumpUntil([] { return CMainFrame::RunningUserInfoThreads() == 0; }));
    EXPECT_EQ(services.queries.load(), 0);
}

}  // namespace
}  // namespace frame_test
