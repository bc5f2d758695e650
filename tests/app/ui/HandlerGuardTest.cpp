/*
 * Tests that the guard every program window and control inherits catches a throw from a handler.
 * Each failure is written to the log once, as "<class>::<method> failed: <what()>", and the window
 * keeps working. FragileWindow overrides the base window's handlers and throws from the one armed,
 * once; BrokenPaintControl throws from its painting. The fixture points the log at a temporary
 * run.dat for each test and puts the old path back afterwards, so the log lines can be counted.
 */
#include "app/ui/GuardedControl.h"
#include "app/ui/HandlerGuard.h"
#include "app/ui/MyBaseWindow.h"
#include "core/Log.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

using namespace DuiLib;

namespace {

// Which handler throws; None arms nothing, and Run sets the arming back to None when it throws.
enum class Event { None, Init, Click, Key, Escape, Timer, Other, Build };
enum class Failure { Error, Memory };

constexpr UINT kOtherMessage = WM_APP + 7;

// Both paths throw; "the handler broke" and std::bad_alloc's text are what the expected log lines
// quote.
[[noreturn]] void Throw(Failure failure) {
    if (failure == Failure::Memory) throw std::bad_alloc();
    throw std::runtime_error("the handler broke");
}

// A control of the program whose painting throws after its background; it
// writes no guard of its own.
class BrokenPaintControl : public CGuardedControl<CControlUI> {
public:
    explicit BrokenPaintControl(Failure failure) noexcept : CGuardedControl(L"BrokenPaintControl"), failure_(failure) {}

protected:
    void OnPaint(HDC dc, const RECT& rcPaint) override {
        // The base paints first, so the control's background is drawn before the throw; the
        // picture test reads that pixel.
        CGuardedControl::OnPaint(dc, rcPaint);
        Throw(failure_);
    }

private:
    Failure failure_;
};

// A program window whose handlers throw once for the armed event; every
// other run counts. Like every window of the program, it writes no guard:
// its base runs each handler.
class FragileWindow : public MyBaseWindow {
public:
    FragileWindow(const wchar_t* skin, Event armed, Failure failure)
        : MyBaseWindow(L"FragileWindow"), skin_(skin), armed_(armed), failure_(failure) {}
    const wchar_t* GetSkinFile() noexcept override { return skin_; }

    int clicks = 0;

protected:
    void InitWindow(TNotifyUI&) override { Run(Event::Init); }
    void OnClickControl(TNotifyUI&) override {
        Run(Event::Click);
        // Counted after Run, so a click whose handler threw is not counted; each case expects
        // exactly one click, the one after the failure.
        ++clicks;
    }
    LRESULT FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override {
        // Only a 'K' key-down is armed here; every message still goes on to the base filter when
        // nothing throws.
        if (msg == WM_KEYDOWN && wParam == 'K') Run(Event::Key);
        return MyBaseWindow::FilterMessage(msg, wParam, lParam, handled);
    }
    LRESULT OnDialogKey(WPARAM key) override {
        Run(Event::Escape);
        return MyBaseWindow::OnDialogKey(key);
    }
    LRESULT OnTimerTick(UINT, WPARAM, LPARAM, bool&) override {
        Run(Event::Timer);
        return 0;
    }
    LRESULT OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override {
        if (msg == kOtherMessage) Run(Event::Other);
        return MyBaseWindow::OnOtherMessage(msg, wParam, lParam, handled);
    }
    CControlUI* MakeControl(const wchar_t* className) override {
        // Returns nullptr for every class name but BrokenPaint; in the Build case the throw comes
        // before any control is made.
        if (wcscmp(className, L"BrokenPaint") != 0) return nullptr;
        Run(Event::Build);
        return new BrokenPaintControl(failure_);
    }

private:
    void Run(Event event) {
        // Disarms before throwing, so a window throws at most once from its handlers.
        if (event != armed_) return;
        armed_ = Event::None;
        Throw(failure_);
    }

    const wchar_t* skin_;
    Event armed_;
    Failure failure_;
};

void Click(HWND wnd, CControlUI* control) {
    const RECT& rc = control->GetPos();
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    // Move, press and release are sent at the centre of the control's position, in the order a
    // real click delivers them.
    SendMessageW(wnd, WM_MOUSEMOVE, 0, at);
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(wnd, WM_LBUTTONUP, 0, at);
}

// A key as the message loop gives it: through the windows' key filters first.
void PressKey(HWND wnd, WPARAM key) {
    // Posted rather than sent, so the loop below is what delivers it; only this window's messages
    // are taken from the queue.
    PostMessageW(wnd, WM_KEYDOWN, key, 0);
    MSG msg;
    while (PeekMessageW(&msg, wnd, 0, 0, PM_REMOVE)) {
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

class ProgramHandlers : public testing::Test {
protected:
    void SetUp() override {
        window_driver::UseLibraryTestSkins();
        // The path in use is kept and restored in TearDown, so later tests log where they did
        // before.
        previousLog_ = GetLogFilePath();
        SetLogFilePath(log_.c_str());
    }
    void TearDown() override { SetLogFilePath(previousLog_.c_str()); }
    std::string Log() const { return testing_support::ReadFileBytes(log_); }

    testing_support::TempFolder folder_;
    // Declared after folder_, whose path it is built from; the member order makes folder_ exist
    // first.
    const std::wstring log_ = folder_.file(L"run.dat");
    std::wstring previousLog_;
};

TEST_F(ProgramHandlers, AThrowIsLoggedOnceAndTheWindowGoesOn) {
    struct Case {
        Event event;
        Failure failure;
        const char* line;
    };
    const Case cases[] = {
        {Event::Init, Failure::Error, "FragileWindow::InitWindow failed: the handler broke"},
        {Event::Init, Failure::Memory, "FragileWindow::InitWindow failed: std::bad_alloc"},
        {Event::Click, Failure::Error, "FragileWindow::OnClickControl failed: the handler broke"},
        {Event::Click, Failure::Memory, "FragileWindow::OnClickControl failed: std::bad_alloc"},
        {Event::Key, Failure::Error, "FragileWindow::FilterMessage failed: the handler broke"},
        {Event::Key, Failure::Memory, "FragileWindow::FilterMessage failed: std::bad_alloc"},
        {Event::Escape, Failure::Error, "FragileWindow::OnDialogKey failed: the handler broke"},
        {Event::Timer, Failure::Error, "FragileWindow::OnTimerTick failed: the handler broke"},
        {Event::Timer, Failure::Memory, "FragileWindow::OnTimerTick failed: std::bad_alloc"},
        {Event::Other, Failure::Error, "FragileWindow::OnOtherMessage failed: the handler broke"},
        {Event::Build, Failure::Memory, "FragileWindow::MakeControl failed: std::bad_alloc"},
    };
    for (const Case& c : cases) {
        // Each case starts without a log, so the counts below see only this window's failures.
        DeleteFileW(log_.c_str());
        // The Build case needs the skin with a BrokenPaint element, so that its throw happens
        // while the window builds its controls.
        FragileWindow w(c.event == Event::Build ? L"broken_paint.xml" : L"controls.xml", c.event, c.failure);
        ASSERT_TRUE(w.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0)) << c.line;
        HWND wnd = w.GetHWND();
        UpdateWindow(wnd);  // "windowinit"
        if (c.event == Event::Click) Click(wnd, w.GetPaintManager().FindControl(L"btnA"));
        if (c.event == Event::Key) PressKey(wnd, 'K');
        if (c.event == Event::Escape) PressKey(wnd, VK_ESCAPE);
        if (c.event == Event::Timer) SendMessageW(wnd, WM_TIMER, 1, 0);
        if (c.event == Event::Other) SendMessageW(wnd, kOtherMessage, 0, 0);
        EXPECT_TRUE(IsWindow(wnd)) << c.line;
        EXPECT_EQ(testing_support::CountOf(Log(), c.line), 1u) << c.line;
        EXPECT_EQ(testing_support::CountOf(Log(), " failed: "), 1u) << c.line;  // nothing else broke
        // The next click works.
        Click(wnd, w.GetPaintManager().FindControl(L"btnA"));
        EXPECT_EQ(w.clicks, 1) << c.line;
        DestroyWindow(wnd);
    }
}

TEST_F(ProgramHandlers, AControlThatThrowsWhilePaintingLeavesTheRestPainted) {
    struct Case {
        Failure failure;
        const char* line;
    };
    // Event::None arms no handler of the window; only BrokenPaintControl throws, on each paint.
    for (const Case& c : {Case{Failure::Error, "BrokenPaintControl::OnPaint failed: the handler broke"},
                          Case{Failure::Memory, "BrokenPaintControl::OnPaint failed: std::bad_alloc"}}) {
        DeleteFileW(log_.c_str());
        FragileWindow w(L"broken_paint.xml", Event::None, c.failure);
        ASSERT_TRUE(w.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0)) << c.line;
        UpdateWindow(w.GetHWND());
        const testing_support::ClientPicture picture(w.GetHWND());
        EXPECT_EQ(picture.At(20, 20), 0x0000FFu) << c.line;   // what it painted before it threw
        EXPECT_EQ(picture.At(60, 20), 0xFF0000u) << c.line;   // its sibling
        EXPECT_EQ(picture.At(100, 20), 0xFFFFFFu) << c.line;  // the layout behind
        // Only presence is checked, unlike the count of one above: this control throws on every
        // paint, not once.
        EXPECT_NE(Log().find(c.line), std::string::npos) << c.line;
        // Clicks still reach the window's handlers after the painting failures.
        Click(w.GetHWND(), w.GetPaintManager().FindControl(L"btnA"));
        EXPECT_EQ(w.clicks, 1) << c.line;
        DestroyWindow(w.GetHWND());
    }
}

}  // namespace
