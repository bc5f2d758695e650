/*
 * Drives the real message dialog with the program's skins and English texts. Each test builds a
 * CMessageDlg and either opens it without its modal loop or runs ShowModal, then reads its
 * controls through the paint manager. Box functions that show the dialog modally themselves are
 * reached through DialogWatcher. Its thread timer finds the visible dialog, hands it to the test's
 * callback and counts it in shared static state. SetUp resets DPI, skin path, border and shadow
 * for every test, so a change one test makes does not reach the next.
 */
#include "app/ui/Folders.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/MessageDlg.h"
#include "core/base/Base64.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"
#include "core/config/LangFile.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <shlwapi.h>

using namespace DuiLib;
using window_driver::ClickIn;

namespace {

// The program's skins from the source folder, English texts from the built
// language files beside the test program.
void UseProgramSkinsAndEnglish() {
    InitEnvironment();
    LanguageCode = 1033;  // en.dat
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    (void)CPaintManagerUI::SetResourceZip(nullptr, 0);
    CPaintManagerUI::SetSkinPath(testing_support::SourcePath(L"skin\\"));
    CPaintManagerUI::SetAllDPI(96);
    // Shadow and border start off in every test; the tests that need them on set them themselves.
    AppConfig.enableShadow = 0;
    AppConfig.showDlgBorder = 0;
}

// True only when the named control exists and is visible, so a name the skin lacks reads as hidden
// instead of dereferencing null.
bool Visible(CMessageDlg& dlg, const wchar_t* name) {
    CControlUI* c = dlg.GetPaintManager().FindControl(name);
    return c && c->IsVisible();
}

// Creates the dialog and lets it fill its controls, without the modal loop.
void Open(CMessageDlg& dlg) {
    // Zero position and size: the dialog takes its size from its skin and text, which
    // LongTextMakesTheBoxTaller measures. UpdateWindow forces the first paint so the layout exists
    // before the test reads control positions.
    ASSERT_TRUE(dlg.Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0));
    UpdateWindow(dlg.GetHWND());
}

class MessageDialog : public testing::Test {
protected:
    void SetUp() override { UseProgramSkinsAndEnglish(); }
};

// Each type value shows exactly one of three icons and decides whether the close button appears.
// For example, 0x24 shows the warning icon with both buttons, while 0x30 shows the error icon with
// only the yes button. 0x00 and 0x04 both show the information icon.
TEST_F(MessageDialog, TypeChoosesIconAndButtons) {
    struct Case {
        uint32_t type;
        const wchar_t* icon;
        bool closeShown;
    };
    const Case cases[] = {
        {0x40, L"infoLogo", false}, {0x10, L"errorLogo", false}, {0x20, L"warnLogo", false},
        {0x50, L"infoLogo", false}, {0x30, L"errorLogo", false}, {0x00, L"infoLogo", false},
        {0x04, L"infoLogo", true},  {0x24, L"warnLogo", true},
    };
    for (const auto& c : cases) {
        CMessageDlg dlg(L"Body", L"Heading", c.type, false);
        Open(dlg);
        // Every icon is compared with the expected one, so a second visible icon fails as well as
        // a missing one.
        for (const wchar_t* icon : {L"infoLogo", L"errorLogo", L"warnLogo"}) {
            EXPECT_EQ(Visible(dlg, icon), wcscmp(icon, c.icon) == 0) << c.type;
        }
        EXPECT_TRUE(Visible(dlg, L"btnYes")) << c.type;
        EXPECT_EQ(Visible(dlg, L"btnClose"), c.closeShown) << c.type;
        EXPECT_FALSE(Visible(dlg, L"btnOpenPath"));
        EXPECT_FALSE(Visible(dlg, L"optNoShowAgain"));
        EXPECT_EQ(dlg.GetPaintManager().FindControl(L"caption")->GetText(), L"Heading");
        EXPECT_EQ(dlg.GetPaintManager().FindControl(L"context")->GetText(), L"Body");
        // Each case destroys its window before the loop builds the next dialog.
        DestroyWindow(dlg.GetHWND());
    }
}

TEST_F(MessageDialog, OpenFolderFormAndCloseText) {
    CMessageDlg dlg(L"Saved.", L"Notice", 0x40, true);
    // Set before Open, these fields show the open-folder button, hide yes and relabel close; the
    // body label then renders HTML.
    dlg.openPathMode = true;
    dlg.closeText = L"Close";
    Open(dlg);
    EXPECT_TRUE(Visible(dlg, L"btnOpenPath"));
    EXPECT_FALSE(Visible(dlg, L"btnYes"));
    EXPECT_TRUE(Visible(dlg, L"btnClose"));
    EXPECT_EQ(dlg.GetPaintManager().FindControl(L"btnClose")->GetText(), L"Close");
    auto* context = static_cast<CLabelUI*>(dlg.GetPaintManager().FindControl(L"context")->GetInterface(L"Label"));
    EXPECT_TRUE(context->IsShowHtml());
    DestroyWindow(dlg.GetHWND());
}

TEST_F(MessageDialog, LongTextMakesTheBoxTaller) {
    // Returns the outer window height, or -1 when the layout is wrong. The body label must be
    // exactly as tall as its text measured at its own width and end inside its parent, and the
    // icon must have a nonempty rectangle. A -1 fails EXPECT_GT(shortBox, 0) or the comparison of
    // the two heights.
    auto height = [](const std::wstring& text) {
        CMessageDlg dlg(text, L"Notice", 0x40, false);
        Open(dlg);  // painted once: the layout it painted must be the final one
        RECT rc;
        GetWindowRect(dlg.GetHWND(), &rc);
        CControlUI* context = dlg.GetPaintManager().FindControl(L"context");
        const RECT& icon = dlg.GetPaintManager().FindControl(L"infoLogo")->GetPos();
        // Measured at its own width, beside the icon, not at the row's.
        const RECT& at = context->GetPos();
        const LONG needed = static_cast<CLabelUI*>(context->GetInterface(L"Label"))->MeasureText(at.right - at.left).cy;
        const bool inside = at.bottom - at.top == needed && at.bottom <= context->GetParent()->GetPos().bottom &&
                            !IsRectEmpty(&icon);
        DestroyWindow(dlg.GetHWND());
        return inside ? rc.bottom - rc.top : -1;
    };
    const int shortBox = height(L"Saved.");
    std::wstring longText;
    // 30 repetitions of a 30-character sentence give 900 characters, which must wrap to enough
    // lines to add more than 60 pixels to the one-line box.
    for (int i = 0; i < 30; ++i) longText += L"Many words of a long message. ";
    const int longBox = height(longText);
    EXPECT_GT(shortBox, 0);
    EXPECT_GT(longBox, shortBox + 60);
}

TEST_F(MessageDialog, ResultTellsWhichWayItClosed) {
    struct Case {
        const wchar_t* click;  // null: Escape
        int result;
    };
    // btnYes yields 6; btnClose and Escape both yield 7.
    for (const Case& c : {Case{L"btnYes", 6}, Case{L"btnClose", 7}, Case{nullptr, 7}}) {
        CMessageDlg dlg(L"Sure?", L"Notice", 0x04, false);
        Open(dlg);
        HWND wnd = dlg.GetHWND();
        if (c.click) {
            ClickIn(dlg, c.click);
        } else {
            // Posted before ShowModal, the key waits in the queue until the modal loop runs and
            // delivers it.
            PostMessageW(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        dlg.ShowModal();
        EXPECT_EQ(dlg.result, c.result);
        // Whichever way it closed, the window must already be destroyed when ShowModal returns.
        EXPECT_FALSE(IsWindow(wnd));
    }
}

TEST_F(MessageDialog, DialogFrameBorderAndShadowFollowTheSettings) {
    // Both settings follow one value: 0 gives no left border and no shadow window, 1 gives a
    // one-pixel left border and a shadow window.
    for (int border : {0, 1}) {
        AppConfig.showDlgBorder = border;
        AppConfig.enableShadow = border;
        CMessageDlg dlg(L"", L"", 0x40, false);
        Open(dlg);
        EXPECT_EQ(dlg.GetPaintManager().FindControl(L"DlgFrame")->GetBorderSize().left, border);
        EXPECT_EQ(dlg.GetShadowWindow() != nullptr, border == 1);
        DestroyWindow(dlg.GetHWND());
    }
}

// A bare MyBaseWindow on the test skin layout.xml that records whether InitWindow ran.
class PlainSkinWindow : public MyBaseWindow {
public:
    PlainSkinWindow() : MyBaseWindow(L"PlainSkinWindow") {}
    const wchar_t* GetSkinFile() noexcept override { return L"layout.xml"; }
    bool initialised = false;

protected:
    void InitWindow(TNotifyUI&) override { initialised = true; }
};

// With the border setting on and the plain test skin, creation still reaches InitWindow. At 96 DPI
// ResizeClientDpi gives an outer rectangle of exactly 300 by 200, and the window carries the
// dialog class name and class style the box search relies on.
TEST_F(MessageDialog, WindowWithoutDialogFrameStillInitialises) {
    CPaintManagerUI::SetSkinPath(testing_support::SourcePath(L"tests\\duilib\\skins\\"));
    AppConfig.showDlgBorder = 1;
    PlainSkinWindow w;
    ASSERT_TRUE(w.Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0));
    UpdateWindow(w.GetHWND());
    EXPECT_TRUE(w.initialised);
    w.ResizeClientDpi(300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rc;
    GetWindowRect(w.GetHWND(), &rc);
    EXPECT_EQ(rc.right - rc.left, 300);
    EXPECT_EQ(rc.bottom - rc.top, 200);
    wchar_t name[32] = {};
    GetClassNameW(w.GetHWND(), name, 32);
    EXPECT_STREQ(name, L"SnipveraDlg");
    EXPECT_EQ(GetClassLongW(w.GetHWND(), GCL_STYLE), 0x80B);
    DestroyWindow(w.GetHWND());
}

// At 144 DPI the requested size is scaled by 144/96 = 1.5, so 300 by 200 becomes 450 by 300. SetUp
// restores 96 for later tests.
TEST_F(MessageDialog, ResizeClientDpiScalesAt144) {
    CPaintManagerUI::SetSkinPath(testing_support::SourcePath(L"tests\\duilib\\skins\\"));
    CPaintManagerUI::SetAllDPI(144);
    PlainSkinWindow w;
    ASSERT_TRUE(w.Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0));
    w.ResizeClientDpi(300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rc;
    GetWindowRect(w.GetHWND(), &rc);
    EXPECT_EQ(rc.right - rc.left, 450);
    EXPECT_EQ(rc.bottom - rc.top, 300);
    DestroyWindow(w.GetHWND());
}

// Acts on the message dialog that a box function shows modally.
struct DialogWatcher {
    // Shared by every watcher: constructing a new one replaces the callback and zeroes seen, so
    // only the latest watcher acts.
    static inline std::function<void(CMessageDlg&)> onShown;
    static inline int seen = 0;
    // This thread's dialog (tests in other processes show theirs too).
    static BOOL CALLBACK Match(HWND wnd, LPARAM param) {
        wchar_t name[32] = {};
        GetClassNameW(wnd, name, 32);
        // Skips windows of other classes; returning FALSE stops EnumThreadWindows at the first
        // match, whose handle is written through param.
        if (wcscmp(name, L"SnipveraDlg") != 0) return TRUE;
        *reinterpret_cast<HWND*>(param) = wnd;
        return FALSE;
    }
    static HWND FindDialog() {
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &Match, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    // Fires from the thread's message loop, including a modal dialog's loop, every 20 ms until a
    // visible dialog is found. The timer is then killed, so each watcher handles one dialog. With
    // no callback the dialog is closed by Escape, so a watcher built with nullptr still counts any
    // box in seen.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        HWND wnd = FindDialog();
        if (!wnd || !IsWindowVisible(wnd)) return;
        KillTimer(nullptr, id);
        // The window's user data is read as the CWindowWnd that owns it and cast down to the
        // dialog.
        auto* dlg = static_cast<CMessageDlg*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(wnd, GWLP_USERDATA)));
        ++seen;
        if (dlg && onShown) onShown(*dlg);
        else PostMessageW(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    explicit DialogWatcher(std::function<void(CMessageDlg&)> act) {
        onShown = std::move(act);
        seen = 0;
        // A null window handle makes a thread timer with a fresh id, which Tick receives and
        // kills. The watcher must therefore be built on the thread that shows the dialog.
        SetTimer(nullptr, 0, 20, &Tick);
    }
};

TEST_F(MessageDialog, MessageBoxByLanguageKeyWithItsCaption) {
    const std::wstring expected = GetLangString(L"PathPermissions", L"Message");
    ASSERT_FALSE(expected.empty());
    std::wstring caption, text;
    DialogWatcher watch([&](CMessageDlg& dlg) {
        caption = dlg.GetPaintManager().FindControl(L"caption")->GetText();
        text = dlg.GetPaintManager().FindControl(L"context")->GetText();
        EXPECT_TRUE(Visible(dlg, L"errorLogo"));
        PostMessageW(dlg.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // LangErrorBoxB64 takes the Base64 form of a language key and shows that key's Message text
    // with the error icon under the caption Notice. It returns 7 because the watcher closes it
    // with Escape.
    EXPECT_EQ(LangErrorBoxB64(Base64Encode("PathPermissions"), nullptr), 7);
    EXPECT_EQ(caption, L"Notice");
    EXPECT_EQ(text, expected);
}

TEST_F(MessageDialog, EnsureFolderCreatesParentsOrSaysWhyNot) {
    testing_support::TempFolder folder;
    const std::wstring nested = folder.file(L"a\\b\\c");
    // Any box shown while the folder is created would be escaped and counted, so seen staying 0
    // proves none appeared.
    DialogWatcher none(nullptr);
    EXPECT_TRUE(EnsureFolder(nullptr, nested));
    EXPECT_TRUE(PathIsDirectoryW(nested.c_str()));
    EXPECT_TRUE(EnsureFolder(nullptr, nested));  // already there
    EXPECT_EQ(DialogWatcher::seen, 0);
    std::wstring text;
    DialogWatcher report([&](CMessageDlg& dlg) {
        text = dlg.text;
        PostMessageW(dlg.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // A path on drive Q: is expected to fail; the box must show the PathPermissions message text.
    EXPECT_FALSE(EnsureFolder(nullptr, L"Q:\\no\\such\\drive"));
    EXPECT_EQ(text, GetLangString(L"PathPermissions", L"Message"));
}

TEST_F(MessageDialog, BoxOnAWorkerThread) {
    int result = 0;
    std::thread worker([&] {
        // Built inside the worker, so its timer and EnumThreadWindows run on the thread that shows
        // the box; clicking yes makes LangMessageBox return 6.
        DialogWatcher close([](CMessageDlg& dlg) { ClickIn(dlg, L"btnYes"); });
        result = LangMessageBox(L"PathPermissions", nullptr, 0x40);
    });
    worker.join();
    EXPECT_EQ(result, 6);
}

TEST_F(MessageDialog, ConfirmCloseAsksUntilTheUserTurnsItOff) {
    testing_support::RegistrySandbox registry;
    // Absent value: it asks; "OK" closes.
    DialogWatcher yes([&](CMessageDlg& dlg) {
        EXPECT_TRUE(Visible(dlg, L"optNoShowAgain"));
        EXPECT_TRUE(Visible(dlg, L"btnClose"));
        ClickIn(dlg, L"btnYes");
    });
    // With no stored value the box shows the check box and both buttons, and yes answers true.
    EXPECT_TRUE(ConfirmClose(nullptr));
    EXPECT_EQ(DialogWatcher::seen, 1);

    // "Cancel" with the check box ticked: stays open, and never asks again.
    DialogWatcher no([&](CMessageDlg& dlg) {
        ClickIn(dlg, L"optNoShowAgain");
        ClickIn(dlg, L"btnClose");
    });
    EXPECT_FALSE(ConfirmClose(nullptr));
    // value starts at 1, so reading 0 proves the value was written and the buffer was not left
    // untouched.
    DWORD value = 1, size = sizeof(value);
    ASSERT_EQ(SHGetValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"CloseConfirm", nullptr, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
    // With the value at 0 no box may appear: a stray one would be escaped and counted, and
    // ConfirmClose must answer true at once.
    DialogWatcher none(nullptr);
    EXPECT_TRUE(ConfirmClose(nullptr));
    EXPECT_EQ(DialogWatcher::seen, 0);
}

}  // namespace
