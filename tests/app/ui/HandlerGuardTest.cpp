#include "app/ui/HandlerGuard.h"
#include "app/ui/MyBaseWindow.h"
#include "core/AppConfig.h"
#include "core/Log.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace DuiLib;

namespace {

enum class Event { None, Init, Click, Key, Timer };
enum class Failure { Error, Memory };

[[noreturn]] void Throw(Failure failure) {
    if (failure == Failure::Memory) throw std::bad_alloc();
    throw std::runtime_error("the handler broke");
}

// A control of the program whose painting throws after its background.
class BrokenPaintControl : public CControlUI {
public:
    explicit BrokenPaintControl(Failure failure) noexcept : failure_(failure) {}
    void DoPaint(HDC dc, const RECT& rcPaint) noexcept override {
        RunHandler(L"BrokenPaintControl::DoPaint", [&] {
            CControlUI::DoPaint(dc, rcPaint);
            Throw(failure_);
        });
    }

private:
    Failure failure_;
};

// A program window whose handlers throw once for the armed event; every
// other run counts.
class FragileWindow : public MyBaseWindow {
public:
    FragileWindow(const wchar_t* skin, Event armed, Failure failure) : skin_(skin), armed_(armed), failure_(failure) {}
    std::wstring GetSkinFile() noexcept override {
        return RunHandler(L"FragileWindow::GetSkinFile", std::wstring(), [&] { return std::wstring(skin_); });
    }
    void InitWindow(TNotifyUI&) noexcept override {
        RunHandler(L"FragileWindow::InitWindow", [&] { Run(Event::Init); });
    }
    void Notify(TNotifyUI& msg) noexcept override {
        MyBaseWindow::Notify(msg);
        if (msg.sType == DUI_MSGTYPE_CLICK) OnClick(msg);
    }
    void OnClick(TNotifyUI&) noexcept override {
        RunHandler(L"FragileWindow::OnClick", [&] { Run(Event::Click); });
    }
    LRESULT OnKeyDown(UINT, WPARAM, LPARAM, bool&) noexcept override {
        return RunHandler(L"FragileWindow::OnKeyDown", LRESULT{0}, [&] {
            Run(Event::Key);
            return LRESULT{0};
        });
    }
    LRESULT OnTimer(UINT, WPARAM, LPARAM, bool&) noexcept override {
        return RunHandler(L"FragileWindow::OnTimer", LRESULT{0}, [&] {
            Run(Event::Timer);
            return LRESULT{0};
        });
    }
    CControlUI* CreateControl(const wchar_t* className) noexcept override {
        return wcscmp(className, L"BrokenPaint") == 0 ? new (std::nothrow) BrokenPaintControl(failure_) : nullptr;
    }

    int clicks = 0;

private:
    void Run(Event event) {
        if (event == armed_) {
            armed_ = Event::None;
            Throw(failure_);
        }
        if (event == Event::Click) ++clicks;
    }

    const wchar_t* skin_;
    Event armed_;
    Failure failure_;
};

void Click(HWND wnd, CControlUI* control) {
    const RECT& rc = control->GetPos();
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessageW(wnd, WM_MOUSEMOVE, 0, at);
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(wnd, WM_LBUTTONUP, 0, at);
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ProgramHandlers : public testing::Test {
protected:
    void SetUp() override {
        CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
        (void)CPaintManagerUI::SetResourceZip(nullptr, 0);
        CPaintManagerUI::SetSkinPath(testing_support::SourcePath(L"tests\\duilib\\skins\\"));
        CPaintManagerUI::SetAllDPI(96);
        AppConfig.enableShadow = 0;
        previousLog_ = GetLogFilePath();
        SetLogFilePath(log_.c_str());
    }
    void TearDown() override { SetLogFilePath(previousLog_.c_str()); }
    std::string Log() const { return testing_support::ReadFileBytes(log_); }

    testing_support::TempFolder folder_;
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
        {Event::Click, Failure::Error, "FragileWindow::OnClick failed: the handler broke"},
        {Event::Click, Failure::Memory, "FragileWindow::OnClick failed: std::bad_alloc"},
        {Event::Key, Failure::Error, "FragileWindow::OnKeyDown failed: the handler broke"},
        {Event::Key, Failure::Memory, "FragileWindow::OnKeyDown failed: std::bad_alloc"},
        {Event::Timer, Failure::Error, "FragileWindow::OnTimer failed: the handler broke"},
        {Event::Timer, Failure::Memory, "FragileWindow::OnTimer failed: std::bad_alloc"},
    };
    for (const Case& c : cases) {
        DeleteFileW(log_.c_str());
        FragileWindow w(L"controls.xml", c.event, c.failure);
        ASSERT_TRUE(w.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0)) << c.line;
        HWND wnd = w.GetHWND();
        UpdateWindow(wnd);
        if (c.event == Event::Click) Click(wnd, w.GetPaintManager().FindControl(L"btnA"));
        if (c.event == Event::Key) SendMessageW(wnd, WM_KEYDOWN, 'K', 0);
        if (c.event == Event::Timer) SendMessageW(wnd, WM_TIMER, 1, 0);
        EXPECT_TRUE(IsWindow(wnd)) << c.line;
        EXPECT_EQ(Count(Log(), c.line), 1u) << c.line;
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
    for (const Case& c : {Case{Failure::Error, "BrokenPaintControl::DoPaint failed: the handler broke"},
                          Case{Failure::Memory, "BrokenPaintControl::DoPaint failed: std::bad_alloc"}}) {
        DeleteFileW(log_.c_str());
        FragileWindow w(L"broken_paint.xml", Event::None, c.failure);
        ASSERT_TRUE(w.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0)) << c.line;
        UpdateWindow(w.GetHWND());
        const testing_support::ClientPicture picture(w.GetHWND());
        EXPECT_EQ(picture.At(20, 20), 0x0000FFu) << c.line;   // what it painted before it threw
        EXPECT_EQ(picture.At(60, 20), 0xFF0000u) << c.line;   // its sibling
        EXPECT_EQ(picture.At(100, 20), 0xFFFFFFu) << c.line;  // the layout behind
        EXPECT_NE(Log().find(c.line), std::string::npos) << c.line;
        Click(w.GetHWND(), w.GetPaintManager().FindControl(L"btnA"));
        EXPECT_EQ(w.clicks, 1) << c.line;
        DestroyWindow(w.GetHWND());
    }
}

}  // namespace
