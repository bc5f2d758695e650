/*
 * Opens a window with the controls.xml test skin for each test and drives it with window messages.
 * Each test then checks control state and the notifications the window logged as "type:name".
 * SetUp clears the log after opening, so only what a test itself causes is compared.
 */
#include "DuiTestSupport.h"

#include <gtest/gtest.h>

using namespace DuiLib;
using duitest::Click;
using duitest::TestWindow;

namespace {

class Input : public testing::Test {
protected:
    void SetUp() override {
        duitest::UseTestSkins();
        ASSERT_TRUE(w.Open());
        w.log.clear();
    }
    HWND wnd() { return w.GetHWND(); }
    // A member, so each test gets a fresh window, built before SetUp opens it.
    TestWindow w{L"controls.xml"};
};

TEST_F(Input, ClickReachesTheButtonUnderTheMouse) {
    Click(wnd(), w.Find(L"btnA"));
    EXPECT_EQ(w.log, (std::vector<std::wstring>{L"click:btnA"}));
}

TEST_F(Input, ReleaseOutsideOrDisabledButtonMakesNoClick) {
    const POINT a = duitest::Centre(w.Find(L"btnA"));
    SendMessageW(wnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
    // Dragging away with the button held drops the pushed state, and the release at y 200 falls
    // outside the button, so no click results; the disabled btnOff then ignores a full click.
    SendMessageW(wnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(a.x, 200));
    EXPECT_FALSE(w.Find<CButtonUI>(L"btnA", L"Button")->IsPushed());
    SendMessageW(wnd(), WM_LBUTTONUP, 0, MAKELPARAM(a.x, 200));
    Click(wnd(), w.Find(L"btnOff"));
    EXPECT_TRUE(w.log.empty());
}

TEST_F(Input, HoverFollowsTheMouse) {
    auto* a = w.Find<CButtonUI>(L"btnA", L"Button");
    duitest::MouseMove(wnd(), duitest::Centre(a));
    EXPECT_TRUE(a->IsHot());
    EXPECT_EQ(w.GetPaintManager().GetHotControl(), a);
    duitest::MouseMove(wnd(), duitest::Centre(w.Find(L"chk")));
    EXPECT_FALSE(a->IsHot());
}

TEST_F(Input, CursorOverEachKindOfControl) {
    struct Case {
        const wchar_t* control;
        const wchar_t* cursor;
    };
    for (const Case& c : {Case{L"btnA", IDC_HAND}, Case{L"chk", IDC_HAND}, Case{L"slider", IDC_HAND},
                          Case{L"edit", IDC_IBEAM}, Case{L"progress", IDC_ARROW}}) {
        // Straight to the control: the manager finds its target by the
        // pointer's position, which other tests' windows may move.
        CControlUI* control = w.Find(c.control);
        TEventUI event;
        event.Type = UIEVENT_SETCURSOR;
        event.pSender = control;
        event.ptMouse = duitest::Centre(control);
        // Clearing the cursor first means the check sees what the control chose, not a cursor left
        // by an earlier case.
        SetCursor(nullptr);
        control->DoEvent(event);
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.control;
    }
}

TEST_F(Input, KeysActivateTheFocusedButton) {
    w.Find(L"btnA")->SetFocus();
    // Space and Return each activate the focused button, giving two clicks.
    SendMessageW(wnd(), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(wnd(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(w.log, (std::vector<std::wstring>{L"click:btnA", L"click:btnA"}));
}

TEST_F(Input, OptionGroupSelectsOneAndReportsUserChangesOnly) {
    auto* o1 = w.Find<COptionUI>(L"opt1", L"Option");
    auto* o2 = w.Find<COptionUI>(L"opt2", L"Option");
    auto* o3 = w.Find<COptionUI>(L"opt3", L"Option");
    EXPECT_TRUE(o1->IsSelected());
    Click(wnd(), o2);
    EXPECT_FALSE(o1->IsSelected());
    EXPECT_TRUE(o2->IsSelected());
    // Clicking the selected option still logs a click but no selectchanged.
    Click(wnd(), o2);  // already selected: stays, no change
    EXPECT_TRUE(o2->IsSelected());
    EXPECT_EQ(w.log, (std::vector<std::wstring>{L"click:opt2", L"selectchanged:opt2", L"click:opt2"}));
    w.log.clear();
    o3->Selected(true);  // from code: silent
    EXPECT_FALSE(o2->IsSelected());
    EXPECT_TRUE(w.log.empty());
    o1->Selected(true, true);  // from code, asked to notify
    EXPECT_EQ(w.log, (std::vector<std::wstring>{L"selectchanged:opt1"}));
    EXPECT_FALSE(o3->IsSelected());
}

TEST_F(Input, CheckBoxToggles) {
    auto* chk = w.Find<CCheckBoxUI>(L"chk", L"CheckBox");
    Click(wnd(), chk);
    EXPECT_TRUE(chk->IsChecked());
    Click(wnd(), chk);
    EXPECT_FALSE(chk->IsChecked());
    // Each toggle raises one selectchanged, so two clicks give two.
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), L"selectchanged:chk"), 2);
}

TEST_F(Input, SliderFollowsClickAndDragAndTellsItsOwnHandlerFirst) {
    auto* slider = w.Find<CSliderUI>(L"slider", L"Slider");
    struct Seen {
        CSliderUI* slider;
        TestWindow& window;
        std::vector<int> values;
    } seen{slider, w, {}};
    ASSERT_TRUE(slider->AddNotifyHandler(
        [](void* context, TNotifyUI& msg) noexcept {
            auto& s = *static_cast<Seen*>(context);
            if (msg.sType == DUI_MSGTYPE_VALUECHANGED) {
                s.values.push_back(s.slider->GetValue());
                s.window.log.push_back(L"handler");
            }
        },
        &seen));
    // 214 wide with a 14 wide thumb: the track runs over 200 pixels from x 7.
    const RECT& rc = slider->GetPos();
    const int y = (rc.top + rc.bottom) / 2;
    // Half of the 200-pixel track past the 7-pixel thumb half gives 100/200 = 50.
    SendMessageW(wnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.left + 7 + 100, y));
    EXPECT_EQ(slider->GetValue(), 50);
    // 150 of 200 pixels gives 75.
    SendMessageW(wnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rc.left + 7 + 150, y));
    EXPECT_EQ(slider->GetValue(), 75);
    // A point beyond the right edge clamps the value to 100.
    SendMessageW(wnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rc.right + 50, y));  // past the end
    SendMessageW(wnd(), WM_LBUTTONUP, 0, MAKELPARAM(rc.right + 50, y));
    EXPECT_EQ(slider->GetValue(), 100);
    // Exactly three values: the release at the dragging point adds no fourth change.
    EXPECT_EQ(seen.values, (std::vector<int>{50, 75, 100}));
    ASSERT_GE(w.log.size(), 2u);
    // The slider's own handler ran before the window's Notify logged the change.
    EXPECT_EQ(w.log[0], L"handler");
    EXPECT_EQ(w.log[1], L"valuechanged:slider");
    w.log.clear();
    slider->SetValue(10);  // from code: silent
    EXPECT_TRUE(w.log.empty());
    EXPECT_TRUE(w.SetSliderValue(L"slider", 120));
    // 120 lies above the top of the range, so the value stays at 100.
    EXPECT_EQ(slider->GetValue(), 100);  // clamped
}

TEST_F(Input, EditTakesTypingReturnAndFocusLoss) {
    auto* edit = w.Find<CEditUI>(L"edit", L"Edit");
    edit->SetText(L"");  // from code: silent
    // Clicking the edit opens its native edit window, which then takes the typing.
    Click(wnd(), edit);
    HWND native = edit->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    // Each character changes the text and logs one textchanged.
    SendMessageW(native, WM_CHAR, L'a', 0);
    SendMessageW(native, WM_CHAR, L'b', 0);
    EXPECT_EQ(edit->GetText(), L"ab");
    SendMessageW(native, WM_KEYDOWN, VK_RETURN, 0);
    Click(wnd(), w.Find(L"btnOff"));  // a click elsewhere ends the editing
    // Pump handles the queued messages that close the native edit window.
    duitest::Pump();
    EXPECT_EQ(edit->GetNativeWindow(), nullptr);
    EXPECT_FALSE(IsWindow(native));
    EXPECT_EQ(edit->GetText(), L"ab");
    EXPECT_EQ(w.log, (std::vector<std::wstring>{L"textchanged:edit", L"textchanged:edit",
                                                L"return:edit", L"killfocus:edit"}));
}

TEST_F(Input, WindowClosedWhileEditingLeavesNoNativeWindowBehind) {
    auto* edit = w.Find<CEditUI>(L"edit", L"Edit");
    Click(wnd(), edit);
    ASSERT_NE(edit->GetNativeWindow(), nullptr);
    // Destroying the host while editing also clears the edit's native window handle; SetText
    // afterwards still stores the text.
    DestroyWindow(wnd());
    EXPECT_EQ(edit->GetNativeWindow(), nullptr);
    edit->SetText(L"after");  // no window to reach any more
    EXPECT_EQ(edit->GetText(), L"after");
}

TEST_F(Input, TabShowsOnlyTheSelectedPage) {
    auto* tabs = w.Find<CTabLayoutUI>(L"tabs", L"TabLayout");
    EXPECT_EQ(tabs->GetCurSel(), 1);  // the skin's choice
    EXPECT_TRUE(w.Find(L"page1")->IsVisible());
    EXPECT_TRUE(tabs->SelectItem(2));
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_FALSE(w.Find(L"page0")->IsVisible());
    EXPECT_FALSE(w.Find(L"page1")->IsVisible());
    EXPECT_TRUE(w.Find(L"page2")->IsVisible());
    // Selecting a page that does not exist fails and leaves the selection at 2.
    EXPECT_FALSE(tabs->SelectItem(3));
    // SelectItem without the second argument raises no notification.
    EXPECT_TRUE(w.log.empty());
    // The layout pass is needed before comparing rectangles, so the newly shown page gets its
    // position; it then fills the whole tab layout.
    w.GetPaintManager().UpdateLayout();
    EXPECT_TRUE(EqualRect(&w.Find(L"page2")->GetPos(), &tabs->GetPos()));
    EXPECT_TRUE(tabs->SelectItem(0, true));
    EXPECT_EQ(w.log, (std::vector<std::wstring>{L"tabselect:tabs"}));
}

TEST_F(Input, ControlTimersArriveAsEvents) {
    struct Ticker : CControlUI {
        void DoEvent(TEventUI& e) noexcept override {
            if (e.Type == UIEVENT_TIMER) ids.push_back(static_cast<UINT>(e.wParam));
        }
        std::vector<UINT> ids;
    };
    auto* ticker = new Ticker;
    ASSERT_TRUE(w.Find<CContainerUI>(L"root", L"Container")->Add(ticker));
    // Timer id 100 fires every 10 ms and reaches the control as UIEVENT_TIMER.
    ASSERT_TRUE(w.GetPaintManager().SetTimer(ticker, 100, 10));
    const DWORD start = GetTickCount();
    // Waits at most 5 seconds, sleeping up to 50 ms for any input before each Pump; the unsigned
    // tick subtraction stays correct across a wrap of GetTickCount.
    while (ticker->ids.empty() && GetTickCount() - start < 5000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        duitest::Pump();
    }
    ASSERT_FALSE(ticker->ids.empty());
    // The event's wParam carries the timer's id.
    EXPECT_EQ(ticker->ids[0], 100u);
    EXPECT_TRUE(w.GetPaintManager().KillTimer(ticker, 100));
}

}  // namespace
