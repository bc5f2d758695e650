/*
 * Drives the browser dialog through its page engine: each test opens a dialog under a test owner
 * window, raises script calls, new windows or navigations on its "ie" view, pumps messages until
 * the dialog reacts, and then checks the window, the recorded starts in FakeSystemCalls, the
 * message boxes or the requests a page server saw. The fixture holds one dialog in a unique_ptr,
 * so a second Open destroys the first. Because dialog is declared after owner and system, it is
 * destroyed before them. SetUp picks the program's skins and English, so captions and box texts
 * compare to fixed English strings.
 */
#include "app/online/WebBrowserDlg.h"
#include "app/ui/WebPages.h"
#include "duilib/WkeBinding.h"
#include "DialogTestSupport.h"
#include "FakeSystemCalls.h"
#include "OnlineTestSupport.h"
#include "TransportFixture.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace online_test;

namespace {

// These are the styles given to Create by every test that makes the dialog. ScriptCommands reads
// the styles back from the live window rather than using these constants.
constexpr DWORD kBrowserStyle = 0x10CF0000;
constexpr DWORD kBrowserExStyle = 0x100;

// Tests that call Open again replace the dialog. FakeSystemCalls::starts is static and is not
// cleared by Open, so counts carry over within a test, as in NavigationsInsideAndOutside.
class WebBrowser : public testing::Test {
protected:
    void SetUp() override { window_driver::UseProgramSkinsAndEnglish(); }

    // The dialog made as the feedback opener makes it, not yet modal.
    CWebBrowserDlg& Open(const std::wstring& url, bool outside = false) {
        // False is the plain mode. PostModeSendsTheQueryAsBody passes true and expects the query
        // to arrive as a POST body.
        dialog = std::make_unique<CWebBrowserDlg>(url, false);
        dialog->SetOpenLinksOutside(outside);
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void, and this one returns a reference.
        EXPECT_TRUE(dialog->Create(owner.get(), L"Page", kBrowserStyle, kBrowserExStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT));
        return *dialog;
    }
    DuiLib::CPaintManagerUI& Pm() { return dialog->GetPaintManager(); }
    // The main page lives in the control named "ie". Pages opened as new windows go to "ieNewTab".
    wkeWebView View() { return ViewOf(Pm(), L"ie"); }
    // Raises a script call of the page and waits until the dialog took it.
    void Call(const std::wstring& method, const std::wstring& content = {}) {
        // Clearing first makes the wait below meaningful when the same method is raised twice in a
        // row, as SetWindowSize is in the size loop.
        dialog->lastScriptCall.clear();
        RaiseScriptCall(View(), method, content);
        ASSERT_TRUE(PumpUntil([&] { return dialog->lastScriptCall == method; })) << "no script call " << method.size();
    }
    // This measures the outer window, frame included. That is why ScriptCommands passes the
    // requested size through AdjustWindowRectEx before comparing.
    SIZE WindowSize() {
        RECT rc;
        GetWindowRect(dialog->GetHWND(), &rc);
        return {rc.right - rc.left, rc.bottom - rc.top};
    }

    window_driver::OwnerWindow owner;
    FakeSystemCalls system;
    std::unique_ptr<CWebBrowserDlg> dialog;
};

TEST_F(WebBrowser, ScriptCommands) {
    Open(HtmlPage("page", "<title>Commands</title><p>text</p>"));
    ASSERT_NE(View(), nullptr);

    // A lower-case name is no command.
    Call(L"closewindow");
    // This extra pump lets any close the call might have posted run before IsWindow checks that
    // the window is still there.
    dialog_test::Pump();
    EXPECT_TRUE(IsWindow(dialog->GetHWND()));

    struct SizeCase {
        const wchar_t* content;
        int width, height;
    };
    // The styles are read from the live window because AdjustWindowRectEx needs the frame the
    // window really has to turn a requested 640 x 480 into outer pixels.
    const DWORD style = static_cast<DWORD>(GetWindowLongW(dialog->GetHWND(), GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(dialog->GetHWND(), GWL_EXSTYLE));
    // Both ";" and "x" are accepted between width and height.
    for (const SizeCase& c : {SizeCase{L"640;480", 640, 480}, SizeCase{L"800x600", 800, 600}}) {
        Call(L"SetWindowSize", c.content);
        RECT expected{0, 0, c.width, c.height};
        ASSERT_TRUE(AdjustWindowRectEx(&expected, style, FALSE, exStyle));
        EXPECT_EQ(WindowSize().cx, expected.right - expected.left) << c.content;
        EXPECT_EQ(WindowSize().cy, expected.bottom - expected.top) << c.content;
    }
    // No numbers ask for 0 by 0: the skin's smallest size (480 x 320) holds.
    Call(L"SetWindowSize", L"abc");
    EXPECT_EQ(WindowSize().cx, 480);
    EXPECT_EQ(WindowSize().cy, 320);

    // Only web addresses reach the system browser.
    for (const wchar_t* refused : {L"file:///C:/windows/win.ini", L"C:\\windows\\notepad.exe"}) {
        Call(L"OpenURL", refused);
        // Starts must stay empty after each refused address: a file URL and a plain program path
        // alike.
        EXPECT_TRUE(FakeSystemCalls::starts.empty()) << refused;
    }
    Call(L"OpenURL", L"http://www.example.invalid/help");
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    EXPECT_EQ(FakeSystemCalls::starts[0].file, L"http://www.example.invalid/help");

    {
        window_driver::BoxWatcher boxes;
        RaiseScriptCall(View(), L"alert", L"Something went wrong");
        ASSERT_TRUE(PumpUntil([&] { return boxes.seen == 1; }));
        EXPECT_EQ(boxes.texts[0], L"Something went wrong");
        // The alert box takes the page's text as its body, the fixed caption "Error", and the
        // dialog as its owner.
        EXPECT_EQ(boxes.captions[0], L"Error");
        EXPECT_EQ(boxes.owners[0], dialog->GetHWND());
    }

    // A JSON text is a page login's reply: kept for the opener, and the dialog closes.
    RaiseScriptCall(View(), L"{\"code\":1}");
    // The window goes away but the dialog object stays alive in the unique_ptr, so lastScriptCall
    // can still be read afterwards.
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(dialog->GetHWND()); }));
    EXPECT_EQ(dialog->lastScriptCall, L"{\"code\":1}");
}

// The reply closes the dialog while the later alert's box is still open. The box's callback does
// nothing, so the box only ends when its owner window is destroyed, and lastScriptCall shows that
// the alert was taken after the reply.
TEST_F(WebBrowser, ReplyThenAlertClosesInsideTheBox) {
    Open(HtmlPage("page", "<title>Reply</title>"));
    window_driver::BoxWatcher boxes([](CMessageDlg&) {});  // the box stays until its owner goes
    RaiseScriptCall(View(), L"{\"code\":1,\"data\":{}}");
    RaiseScriptCall(View(), L"alert", L"late");
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(dialog->GetHWND()); }));
    dialog_test::Pump();
    EXPECT_EQ(dialog->lastScriptCall, L"alert");
    // Resetting here destroys the dialog while the BoxWatcher local is still alive. Otherwise the
    // fixture member would outlive the test body's locals.
    dialog.reset();
}

// OnWkeNavigation returns true to let the engine load an address and false to stop it.
TEST_F(WebBrowser, NavigationsInsideAndOutside) {
    const std::wstring start = L"http://127.0.0.1:9/Start?x=1";
    Open(start, true);
    // Blank pages are never loaded.
    EXPECT_FALSE(dialog->OnWkeNavigation(nullptr, WKE_NAVIGATION_TYPE_OTHER, L"about:blank"));
    EXPECT_TRUE(dialog->OnWkeNavigation(nullptr, WKE_NAVIGATION_TYPE_OTHER, nullptr));
    // An address that differs from the start address only in letter case stays inside, and nothing
    // is started.
    EXPECT_TRUE(dialog->OnWkeNavigation(nullptr, WKE_NAVIGATION_TYPE_LINKCLICK, L"HTTP://127.0.0.1:9/start?X=1"));
    EXPECT_TRUE(FakeSystemCalls::starts.empty());
    // With the outside flag set, a different host is refused in the view and handed to the system
    // start instead.
    EXPECT_FALSE(dialog->OnWkeNavigation(nullptr, WKE_NAVIGATION_TYPE_LINKCLICK, L"https://elsewhere.invalid/"));
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    EXPECT_EQ(FakeSystemCalls::starts[0].file, L"https://elsewhere.invalid/");

    // Without the flag every address stays inside.
    Open(start, false);
    EXPECT_TRUE(dialog->OnWkeNavigation(nullptr, WKE_NAVIGATION_TYPE_LINKCLICK, L"https://elsewhere.invalid/"));
    EXPECT_FALSE(dialog->OnWkeNavigation(nullptr, WKE_NAVIGATION_TYPE_OTHER, L"about:blank"));
    // The count stays 1 from the first half: a second address stayed inside, so no start was
    // added.
    EXPECT_EQ(FakeSystemCalls::starts.size(), 1u);
}

TEST_F(WebBrowser, NewWindowAndFailurePages) {
    Open(HtmlPage("page", "<title>Start</title>"));
    ASSERT_TRUE(PumpUntil([&] { return TitleOf(View()) == L"Start"; }));
    // In the "step" switch, item 0 is the page view, 1 the failure page
    // (FailedLoadShowsTheFailurePage) and 2 the new-window view.
    EXPECT_EQ(SelectedItem(Pm(), L"step"), 0);

    // A page's new window loads in "ieNewTab", which then shows.
    RaiseNewWindow(View(), HtmlPage("popup", "<title>Popup</title><p>in the second view</p>"));
    ASSERT_TRUE(PumpUntil([&] { return SelectedItem(Pm(), L"step") == 2; }));
    EXPECT_EQ(TitleOf(ViewOf(Pm(), L"ieNewTab")), L"Popup");
    EXPECT_EQ(TitleOf(View()), L"Start");
}

// A proxy the engine was given before is dropped: pages load directly.
TEST_F(WebBrowser, PagesLoadWithoutAProxy) {
    wkeSettings proxy{};
    proxy.mask = WKE_SETTING_PROXY;
    proxy.proxy.type = WKE_PROXY_HTTP;
    strcpy(proxy.proxy.hostname, "127.0.0.1");
    // The engine is initialized with a proxy that cannot connect. Title "Direct" with step 0 then
    // proves the dialog loaded the page without it.
    proxy.proxy.port = 1;  // refuses connections
    ASSERT_TRUE(DuiLib::wkeInitializeEx(&proxy));
    Open(HtmlPage("page", "<title>Direct</title>"));
    // Waiting for any title and then comparing turns a failure page's title into a mismatch rather
    // than a timeout.
    ASSERT_TRUE(PumpUntil([&] { return !TitleOf(View()).empty(); }));
    EXPECT_EQ(TitleOf(View()), L"Direct");
    EXPECT_EQ(SelectedItem(Pm(), L"step"), 0);
}

TEST_F(WebBrowser, FailedLoadShowsTheFailurePage) {
    Open(transport_test::RefusedUrl("/refused"));
    // The refused load switches the dialog to its failure page, item 1.
    ASSERT_TRUE(PumpUntil([&] { return SelectedItem(Pm(), L"step") == 1; }));
}

TEST_F(WebBrowser, ZoomFollowsTheDpiAbove96) {
    // The zoom is dpi divided by 96: 144 gives 1.5 and 96 gives 1.0, for both views. Each round
    // opens a fresh dialog after the DPI is set.
    for (const int dpi : {96, 144}) {
        DuiLib::CPaintManagerUI::SetAllDPI(dpi);
        Open(L"about:blank");
        ASSERT_NE(View(), nullptr);
        EXPECT_FLOAT_EQ(DuiLib::wkeGetZoomFactor(View()), dpi == 144 ? 1.5f : 1.0f) << dpi;
        EXPECT_FLOAT_EQ(DuiLib::wkeGetZoomFactor(ViewOf(Pm(), L"ieNewTab")), dpi == 144 ? 1.5f : 1.0f) << dpi;
    }
}

TEST_F(WebBrowser, PostModeSendsTheQueryAsBody) {
    // The part after "?" must arrive as the body "a=1&b=two", while the request target is the bare
    // path.
    const std::wstring url = HtmlPage("form", "<title>Posted</title>") + L"?a=1&b=two";
    dialog = std::make_unique<CWebBrowserDlg>(url, true);
    ASSERT_TRUE(dialog->Create(owner.get(), L"Page", kBrowserStyle, kBrowserExStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT));
    ASSERT_TRUE(PumpUntil([&] { return TitleOf(View()) == L"Posted"; }));
    const std::vector<Json::Value> requests = transport_test::Requests(transport_test::TestPath("form"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"].asString(), "POST");
    EXPECT_EQ(requests[0]["target"].asString(), transport_test::TestPath("form"));
    EXPECT_EQ(transport_test::BodyOf(requests[0]), "a=1&b=two");
}

TEST_F(WebBrowser, FeedbackPageOfTheMenu) {
    AccountStandIn account;
    account.Use();
    // The opener is set for the feedback page and cleared afterwards, so no other test inherits
    // it.
    SetBrowserDialogOpener(&OpenBrowserDialog);
    std::wstring title, text;
    {
        // WhileModal runs this while ShowFeedbackPage's modal loop is running. Clicking btnClose
        // ends that loop, so the call on the next statement returns.
        WhileModal during([&] {
            HWND page = ThreadWindow(L"SnipveraDlg", L"Feedback");
            ASSERT_NE(page, nullptr);
            auto* browser = static_cast<CWebBrowserDlg*>(window_driver::WindowOf(page));
            DuiLib::CPaintManagerUI& pm = browser->GetPaintManager();
            EXPECT_EQ(pm.FindControl(L"caption")->GetText(), L"Feedback");
            ASSERT_TRUE(PumpUntil([&] { return !TitleOf(ViewOf(pm, L"ie")).empty(); }));
            title = TitleOf(ViewOf(pm, L"ie"));
            text = TextOf(ViewOf(pm, L"ie"));
            window_driver::ClickIn(*browser, L"btnClose");
        });
        ShowFeedbackPage(owner.get());
    }
    SetBrowserDialogOpener(nullptr);
    EXPECT_EQ(title, L"Feedback");
    EXPECT_EQ(text, L"Tell us what you think of Snipvera.");
    const std::vector<Json::Value> pages = account.Requests("/msg/");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(AccountStandIn::ErrorsOf(pages[0]), "");
}

// The engine missing: the box, and the dialog closes with 1. Under ctest
// each test runs in a process of its own, so the engine is not bound yet.
TEST_F(WebBrowser, WithoutTheEngineTheDialogCloses) {
    testing_support::TempFolder empty;
    // Pointing the engine at an empty folder only works before the engine is bound. Otherwise the
    // test is skipped.
    if (!DuiLib::SetWkeEngineFolder(empty.path().c_str())) GTEST_SKIP() << "the engine is bound in this process";
    window_driver::BoxWatcher boxes;
    dialog = std::make_unique<CWebBrowserDlg>(L"http://127.0.0.1:9/", false);
    ASSERT_TRUE(dialog->Create(owner.get(), L"Page", kBrowserStyle, kBrowserExStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT));
    // Create already ran without an engine. ShowModal shows the box and then returns 1.
    EXPECT_EQ(dialog->ShowModal(), 1u);
    ASSERT_EQ(boxes.seen, 1);
    EXPECT_EQ(boxes.texts[0], L"The web component could not be started. Please reinstall Snipvera.");
}

}  // namespace
