/*
 * Tests how windows behave: modal loops and the codes they return, Escape, disabling the owner,
 * closing from another thread, shadows, menus reporting back to their owner, key filtering for
 * child windows, and when OnFinalMessage arrives. Each test builds a TestWindow from a skin the
 * fixture sets up in SetUp. ShowModal blocks until the window closes, so a modal test arranges the
 * close first, either with CloseLater's timer or a posted key. CloseLater keeps its target and
 * code in two globals, so only one close can be pending at a time.
 */
#include "DuiTestSupport.h"

#include "core/Handles.h"

#include <gtest/gtest.h>

#include <thread>

using namespace DuiLib;
using duitest::TestWindow;

namespace {

class Windows : public testing::Test {
protected:
    void SetUp() override { duitest::UseTestSkins(); }
};

// A TIMERPROC gets no user pointer, so the target and code live in globals; a second CloseLater
// before the first timer fires replaces both.
TestWindow* g_closeTarget = nullptr;
UINT g_closeCode = 0;

void CALLBACK CloseTimer(HWND wnd, UINT, UINT_PTR id, DWORD) {
    // Killing the timer first makes it fire only once, so Close is called a single time.
    KillTimer(wnd, id);
    g_closeTarget->Close(g_closeCode);
}

// Closes `window` with `code` from a timer once the modal loop runs.
void CloseLater(TestWindow& window, UINT code) {
    g_closeTarget = &window;
    g_closeCode = code;
    // Timer 7 fires after 30 ms, but only once a message loop dispatches it, which for these tests
    // means inside ShowModal.
    SetTimer(window.GetHWND(), 7, 30, &CloseTimer);
}

TEST_F(Windows, ShowModalReturnsTheCloseCode) {
    TestWindow w(L"layout.xml");
    ASSERT_TRUE(w.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 0, 0));
    CloseLater(w, 42);
    // ShowModal returns the value given to Close, and by then the window is destroyed.
    EXPECT_EQ(w.ShowModal(), 42u);
    EXPECT_FALSE(IsWindow(w.GetHWND()));
}

TEST_F(Windows, EscapeClosesUnlessTheWindowConsumesIt) {
    TestWindow closes(L"layout.xml");
    ASSERT_TRUE(closes.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 0, 0));
    // The posted Escape waits in the queue until ShowModal's loop delivers it; the window then
    // closes with IDCANCEL.
    PostMessageW(closes.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(closes.ShowModal(), static_cast<UINT>(IDCANCEL));

    TestWindow keeps(L"layout.xml");
    keeps.consumeEscape = true;
    ASSERT_TRUE(keeps.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 0, 0));
    PostMessageW(keeps.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    // With consumeEscape set, the Escape leaves the window open, so only the timer ends the loop,
    // with 5.
    CloseLater(keeps, 5);
    EXPECT_EQ(keeps.ShowModal(), 5u);
}

TEST_F(Windows, ModalDialogDisablesItsOwnerUntilItCloses) {
    TestWindow owner(L"layout.xml");
    ASSERT_TRUE(owner.Open());
    TestWindow dialog(L"layout.xml");
    ASSERT_TRUE(dialog.Create(owner.GetHWND(), L"", WS_POPUP, 0, 0, 0, 0, 0));
    bool ownerDisabled = false;
    dialog.onNotify = [&](TNotifyUI& msg) {
        // WINDOWINIT arrives inside ShowModal, so this reads the owner's state while the modal
        // loop runs.
        if (msg.sType == DUI_MSGTYPE_WINDOWINIT) ownerDisabled = !IsWindowEnabled(owner.GetHWND());
    };
    CloseLater(dialog, 1);
    EXPECT_EQ(dialog.ShowModal(), 1u);
    EXPECT_TRUE(ownerDisabled);
    // Once ShowModal returns, the owner is enabled again.
    EXPECT_TRUE(IsWindowEnabled(owner.GetHWND()));
}

TEST_F(Windows, ModalWindowOnAnotherThreadClosedFromThisOne) {
    core::UniqueHandle created(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(created);
    TestWindow* window = nullptr;  // written before the event is set, read after
    UINT code = 0;
    std::thread worker([&] {
        TestWindow w(L"layout.xml");
        // The window is created on the worker so that its modal loop runs there; this thread only
        // calls Close.
        if (w.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 0, 0)) window = &w;
        SetEvent(created.get());
        if (window) code = w.ShowModal();
    });
    // Waiting on the event orders the worker's write of window before this read. If Create failed,
    // window stays null and the worker ends without a modal loop.
    EXPECT_EQ(WaitForSingleObject(created.get(), INFINITE), WAIT_OBJECT_0);
    // Closing from this thread makes the worker's ShowModal return 9.
    if (window) window->Close(9);
    worker.join();
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(code, 9u);
}

TEST_F(Windows, ShadowWindowOnlyWhenEnabled) {
    TestWindow plain(L"layout.xml");
    ASSERT_TRUE(plain.Open());
    EXPECT_EQ(plain.GetShadowWindow(), nullptr);
    TestWindow shaded(L"layout.xml");
    shaded.EnableShadow();
    ASSERT_TRUE(shaded.Open());
    HWND shadow = shaded.GetShadowWindow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(GetWindow(shadow, GW_OWNER), shaded.GetHWND());
    // The shadow is a layered window owned by the main window, so destroying the main window
    // destroys the shadow as well.
    EXPECT_TRUE(GetWindowLongW(shadow, GWL_EXSTYLE) & WS_EX_LAYERED);
    DestroyWindow(shaded.GetHWND());
    EXPECT_FALSE(IsWindow(shadow));
}

class MenuOwner : public TestWindow {
public:
    MenuOwner() : TestWindow(L"layout.xml") {}
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM, bool& handled) noexcept override {
        handled = false;
        // WM_USER + 121 carries a MenuCmd pointer in wParam. The handler frees it with
        // CPaintManagerUI::DeletePtr and leaves handled false for every message.
        if (msg == WM_USER + 121) {
            auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
            chosen = cmd->name + L"|" + cmd->userData + L"|" + cmd->text;
            CPaintManagerUI::DeletePtr(cmd);
        }
        return 0;
    }
    std::wstring chosen;
};

TEST_F(Windows, MenuChoiceReachesTheOwner) {
    MenuOwner owner;
    ASSERT_TRUE(owner.Open());
    CMenuWnd menu;
    // With Left | Top alignment, the menu's top-left corner lands on the point (40, 50).
    ASSERT_TRUE(menu.Init(L"menu.xml", {40, 50}, &owner.GetPaintManager(), eMenuAlignment_Left | eMenuAlignment_Top));
    RECT rc;
    GetWindowRect(menu.GetHWND(), &rc);
    EXPECT_EQ(rc.left, 40);
    EXPECT_EQ(rc.top, 50);
    UpdateWindow(menu.GetHWND());
    CControlUI* second = menu.GetPaintManager().FindControl(L"menuSecond");
    ASSERT_NE(second, nullptr);
    duitest::Click(menu.GetHWND(), second);
    duitest::Pump();
    EXPECT_EQ(owner.chosen, L"menuSecond|2|Second");
    // Choosing an item closes the menu and resets its HWND to null.
    EXPECT_EQ(menu.GetHWND(), nullptr);  // closed
}

TEST_F(Windows, MenuItemsInTheCheckMapShowChecked) {
    MenuOwner owner;
    ASSERT_TRUE(owner.Open());
    CStdStringPtrMap checks;
    int on = 1;
    // The map is keyed by control name; only menuSecond has an entry.
    ASSERT_TRUE(checks.Set(L"menuSecond", &on));
    CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(&checks);
    CMenuWnd menu;
    ASSERT_TRUE(menu.Init(L"menu.xml", {40, 50}, &owner.GetPaintManager()));
    auto item = [&](const wchar_t* name) {
        return static_cast<CMenuElementUI*>(menu.GetPaintManager().FindControl(name)->GetInterface(L"MenuElement"));
    };
    EXPECT_FALSE(item(L"menuFirst")->IsChecked());
    EXPECT_TRUE(item(L"menuSecond")->IsChecked());
    // The observer is global, so the map, a local, is unset before it goes out of scope and before
    // later menus could read it.
    CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(nullptr);
}

TEST_F(Windows, MenuAlignedRightAndBottomEndsAtThePoint) {
    MenuOwner owner;
    ASSERT_TRUE(owner.Open());
    CMenuWnd menu;
    ASSERT_TRUE(menu.Init(L"menu.xml", {400, 300}, &owner.GetPaintManager(),
                          eMenuAlignment_Right | eMenuAlignment_Bottom));
    RECT rc;
    GetWindowRect(menu.GetHWND(), &rc);
    // Right | Bottom alignment places the bottom-right corner on the point instead.
    EXPECT_EQ(rc.right, 400);
    EXPECT_EQ(rc.bottom, 300);
    PostMessageW(menu.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    duitest::Pump();
    // Escape closes the menu without a choice, so no command reaches the owner.
    EXPECT_TRUE(owner.chosen.empty());
}

class KeyWatcher : public TestWindow {
public:
    KeyWatcher() : TestWindow(L"layout.xml") {}
    // This handler sees the message before TestWindow does. It swallows only WM_KEYDOWN for 'Z'
    // and passes everything else on.
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept override {
        if (msg == WM_KEYDOWN && wParam == 'Z') {
            ++keys;
            handled = true;
            return 0;
        }
        return TestWindow::MessageHandler(msg, wParam, lParam, handled);
    }
    int keys = 0;
};

TEST_F(Windows, KeysTypedIntoAChildWindowPassTheHostsFilterFirst) {
    KeyWatcher w;
    ASSERT_TRUE(w.Open());
    HWND child = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, w.GetHWND(), nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    PostMessageW(child, WM_KEYDOWN, 'Z', 0);
    PostMessageW(child, WM_CHAR, L'z', 0);
    duitest::Pump();
    EXPECT_EQ(w.keys, 1);
    // The WM_CHAR is not filtered, so the edit still receives one character.
    EXPECT_EQ(GetWindowTextLengthW(child), 1);  // the filter took only the key it wanted
    PostMessageW(child, WM_KEYDOWN, VK_ESCAPE, 0);  // Escape in a child closes the window too
    duitest::Pump();
    EXPECT_FALSE(IsWindow(w.GetHWND()));
}

// A dialog that deletes itself when its window goes and is closed from a
// click on one of its options.
class SelfDeletingWindow : public TestWindow {
public:
    explicit SelfDeletingWindow(std::vector<std::string>& events) : TestWindow(L"controls.xml"), events_(events) {}
    void Notify(TNotifyUI& msg) noexcept override {
        if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender->GetName() == L"opt2") {
            events_.push_back("click");
            // The final message comes only after this handler returns, which is why the push below
            // still runs on a live object.
            DestroyWindow(GetHWND());
            events_.push_back("destroyed");
        }
    }
    void OnFinalMessage(HWND wnd) noexcept override {
        TestWindow::OnFinalMessage(wnd);
        events_.push_back("final");
        // events_ refers to the test's vector, which outlives this object, so pushing before the
        // delete is sound.
        delete this;
    }

private:
    std::vector<std::string>& events_;
};

TEST_F(Windows, WindowClosedInsideItsOwnClickIsDeletedAfterTheClick) {
    std::vector<std::string> events;
    auto* w = new SelfDeletingWindow(events);
    HWND wnd = w->Open();
    ASSERT_NE(wnd, nullptr);
    duitest::Click(wnd, w->Find(L"opt2"));  // the option still selects itself after "click"
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(events, (std::vector<std::string>{"click", "destroyed", "final"}));
}

// A window that never came to be (its skin cannot be built) gets no final
// message: the object stays its creator's. One that was made gets it once.
TEST_F(Windows, OnlyAWindowThatCreateReturnedGetsItsFinalMessage) {
    class FinalCounter : public TestWindow {
    public:
        using TestWindow::TestWindow;
        void OnFinalMessage(HWND wnd) noexcept override {
            TestWindow::OnFinalMessage(wnd);
            ++finals;
        }
        int finals = 0;
    };
    FinalCounter unmade(L"no_such_skin.xml");
    // When the skin cannot be built, Create returns null, no HWND is made and OnFinalMessage never
    // runs; the object stays on the caller's stack.
    EXPECT_EQ(unmade.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(unmade.GetHWND(), nullptr);
    EXPECT_EQ(unmade.finals, 0);

    FinalCounter made(L"layout.xml");
    ASSERT_NE(made.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    DestroyWindow(made.GetHWND());
    // Destroying a window that Create returned delivers OnFinalMessage exactly once.
    EXPECT_EQ(made.finals, 1);
}

TEST(DuiString, IsTextUTF8) {
    EXPECT_TRUE(DuiString::IsTextUTF8("abc", 3));
    EXPECT_TRUE(DuiString::IsTextUTF8("\xE4\xB8\xAD", 3));
    // The same three-byte sequence, cut short by its last byte, is rejected.
    EXPECT_FALSE(DuiString::IsTextUTF8("\xE4\xB8", 2));
}

}  // namespace
