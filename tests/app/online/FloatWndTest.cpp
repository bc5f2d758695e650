#include "app/online/FloatWnd.h"
#include "app/online/ProgramServices.h"
#include "services/RemoteConfig.h"
#include "services/UserSession.h"
#include "core/base/GdiplusHandles.h"
#include "DialogTestSupport.h"
#include "OnlineTestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace online_test;

namespace {

// A skinned window that records the clicks it is told of, as the main
// window hears the panel's. Its class is its own: the panel reaches the
// paint manager of the control that opened it, whatever its window.
class ClickRecorder : public MyBaseWindow {
public:
    ClickRecorder() : MyBaseWindow(L"ClickRecorder") {}
    const wchar_t* GetWindowClassName() const noexcept override { return L"ClickRecorder"; }
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_message.xml"; }
    std::vector<std::wstring> clicks;

protected:
    void OnClickControl(DuiLib::TNotifyUI& msg) override { clicks.push_back(msg.pSender->GetName()); }
};

class UserPanel : public testing::Test {
protected:
    void SetUp() override {
        window_driver::UseProgramSkinsAndEnglish();
        {
            const auto lock = LockUserSession();
            g_UserSession.user = L"Tester";
            g_UserSession.headImagePath.clear();
        }
        ActivityBind = 1;
        ASSERT_TRUE(recorder.Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0));
        recorder.ShowWindow(true);
    }
    void TearDown() override {
        if (IsWindow(recorder.GetHWND())) DestroyWindow(recorder.GetHWND());
    }

    // The panel as the main window opens it, through the services.
    HWND Open(POINT at) {
        if (!services.ShowUserPanel(recorder.GetPaintManager().GetRoot(), at)) return nullptr;
        // Laid out at once, so that it fills itself ("windowinit") without a
        // message being pumped: the tests' windows share one display, and
        // another test's window taking the focus would close the panel.
        HWND panel = ThreadWindow(L"MenuWnd");
        if (panel) PanelOf(panel).paintManager.UpdateLayout();
        return panel;
    }
    static CFloatWnd& PanelOf(HWND panel) {
        return *static_cast<CFloatWnd*>(reinterpret_cast<DuiLib::CWindowWnd*>(GetWindowLongPtrW(panel, GWLP_USERDATA)));
    }
    static void ClickIn(HWND panel, const wchar_t* name) {
        LPARAM at = 0;
        if (window_driver::CentreOf(PanelOf(panel).paintManager, name, at)) window_driver::SendClick(panel, at);
    }

    core::GdiplusSession gdiplus;  // the head picture's decoder, as the program has it
    CProgramServices services;
    ClickRecorder recorder;
};

TEST(UserPanelName, ShortenedByItsWidth) {
    const std::wstring thirty(30, L'n');
    struct Case {
        int width;
        std::wstring expected;
    };
    for (const Case& c : {Case{150, std::wstring(18, L'n') + L"..."}, Case{100, thirty}, Case{101, std::wstring(26, L'n') + L"..."},
                          Case{0, thirty}}) {
        EXPECT_EQ(CFloatWnd::EllipsizeToWidth(thirty, c.width), c.expected) << c.width;
    }
    EXPECT_EQ(CFloatWnd::EllipsizeToWidth(L"", 0), L"");
}

TEST_F(UserPanel, ShowsTheNameShortenedAndTheHeadPicture) {
    {
        const auto lock = LockUserSession();
        g_UserSession.user = L"A rather long display name of somebody";
    }
    HWND panel = Open({100, 100});
    ASSERT_NE(panel, nullptr);
    CFloatWnd& floatWnd = PanelOf(panel);
    const std::wstring shown = floatWnd.paintManager.FindControl(L"userName")->GetText();
    EXPECT_TRUE(shown.ends_with(L"...")) << shown.size();
    EXPECT_LT(shown.size(), 20u);
    // A short name stays whole.
    EXPECT_EQ(floatWnd.EllipsizeName(L"Tester"), L"Tester");
    DestroyWindow(panel);

    // The head picture is shown when the file is one the download could
    // have written; otherwise the skin's picture stays.
    const std::string red =
        testing_support::ReadFileBytes(testing_support::SourcePath(L"tests\\duilib\\skins\\img\\red.png"));
    struct Case {
        const char* what;
        bool written;
        std::string bytes;
        bool shown;
    };
    const Case cases[] = {
        {"a picture", true, red, true},
        {"no file", false, {}, false},
        {"no picture", true, "<html>Not found</html>", false},
        {"larger than a download", true, red + std::string(kMaxHeadPictureBytes, '\0'), false},
    };
    const testing_support::TempFolder userData;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring head = userData.file(L"head");
        DeleteFileW(head.c_str());
        if (c.written) {
            ASSERT_TRUE(testing_support::WriteFileBytes(head, c.bytes));
        }
        {
            const auto lock = LockUserSession();
            g_UserSession.headImagePath = head;
        }
        panel = Open({100, 100});
        ASSERT_NE(panel, nullptr);
        const DuiLib::CControlUI* face = PanelOf(panel).paintManager.FindControl(L"userFace");
        EXPECT_EQ(face->GetBitmap() != nullptr, c.shown);
        EXPECT_EQ(face->GetBkImage(), c.shown ? L"" : L"icon/user_face.png");
        DestroyWindow(panel);
    }
}

TEST_F(UserPanel, StaysInsideTheWorkArea) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(recorder.GetHWND(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    HWND panel = Open({work.right - 50, work.bottom - 50});
    ASSERT_NE(panel, nullptr);
    RECT rc;
    GetWindowRect(panel, &rc);
    EXPECT_EQ(rc.bottom, work.bottom);
    EXPECT_EQ(rc.right, work.right);
    EXPECT_EQ(rc.bottom - rc.top, 236);
    DestroyWindow(panel);

    panel = Open({120, 80});
    GetWindowRect(panel, &rc);
    EXPECT_EQ(rc.left, 120);
    EXPECT_EQ(rc.top, 80);
    DestroyWindow(panel);
}

TEST_F(UserPanel, ClosesOnEscapeFocusLossAndClickNotOnTheWheel) {
    HWND panel = Open({100, 100});
    ASSERT_NE(panel, nullptr);
    // Neither the wheel, another key nor the focus moving inside the panel
    // asks it to close. The tests' windows share one display, where another
    // test's window may take the focus any time: a close that asks for has
    // nothing to do with these messages, so it is taken off first, and
    // nothing is pumped meanwhile.
    const auto closeAsked = [panel] {
        MSG msg;
        return PeekMessageW(&msg, panel, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != FALSE;
    };
    MSG stray;
    while (PeekMessageW(&stray, panel, WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
    }
    EXPECT_EQ(SendMessageW(panel, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(150, 150)), 0);
    EXPECT_EQ(SendMessageW(panel, WM_KEYDOWN, 'A', 0), 0);
    SendMessageW(panel, WM_KILLFOCUS, reinterpret_cast<WPARAM>(panel), 0);
    EXPECT_FALSE(closeAsked());
    EXPECT_TRUE(IsWindow(panel));
    SendMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(closeAsked());
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(panel); }));

    panel = Open({100, 100});
    SendMessageW(panel, WM_KILLFOCUS, reinterpret_cast<WPARAM>(recorder.GetHWND()), 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(panel); }));
    EXPECT_TRUE(recorder.clicks.empty());
}

TEST_F(UserPanel, ClickReachesTheMainWindowAfterThePanelIsGone) {
    for (const wchar_t* name : {L"btnLogout", L"btnCopyId", L"btnReferralActive", L"btnBandReferral"}) {
        HWND panel = Open({100, 100});
        ASSERT_NE(panel, nullptr);
        recorder.clicks.clear();
        ClickIn(panel, name);
        // The panel's own messages first: it closes, deleting the button,
        // before the main window takes its notification.
        MSG msg;
        while (IsWindow(panel) && GetMessageW(&msg, panel, 0, 0) > 0) DispatchMessageW(&msg);
        EXPECT_TRUE(recorder.clicks.empty()) << name;
        ASSERT_TRUE(PumpUntil([&] { return !recorder.clicks.empty(); })) << name;
        EXPECT_EQ(recorder.clicks, std::vector<std::wstring>{name});
    }
}

}  // namespace
