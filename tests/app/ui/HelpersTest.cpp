/*
 * Tests UI helper functions. One filter lets only http and https addresses reach the browser.
 * Other tests cover a mouse-capture wrapper, starting a program and waiting for it, and a wait
 * that keeps dispatching messages. The last checks that dropping owned posted payloads destroys
 * them all and leaves a pending quit in the queue.
 */
#include "app/ui/MouseCapture.h"
#include "app/ui/PostOwned.h"
#include "app/ui/ProcessHelpers.h"
#include "app/ui/WebPages.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SafeWebAddress, OnlyHttpAndHttpsReachTheBrowser) {
    struct Case {
        const wchar_t* address;
        const wchar_t* opened;  // empty: refused
    };
    const Case cases[] = {
        {L"http://example.com/a?b=c", L"http://example.com/a?b=c"},
        {L"HTTPS://example.com", L"HTTPS://example.com"},
        {L"www.example.com/help", L"http://www.example.com/help"},
        {L"localhost:8080/x", L"http://localhost:8080/x"},
        {L"file:///C:/Windows/system32/calc.exe", L""},
        {L"C:\\Windows\\system32\\calc.exe", L""},
        {L"c:/windows/notepad.exe", L""},
        {L"\\\\server\\share\\run.exe", L""},
        {L"//server/share", L""},
        {L"javascript:alert(1)", L""},
        {L"mailto:someone@example.com", L""},
        {L"ms-settings:", L""},
        {L"http://", L""},
        {L"http://a.com\" -extoff", L""},
        {L"http://a.com/x y", L""},
        {L"http://a.com/\r\nx", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        // Prints the address so a failing case can be identified.
        EXPECT_EQ(SafeWebAddress(c.address), c.opened) << testing::PrintToString(std::wstring(c.address));
    }
}

LRESULT CALLBACK Plain(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

TEST(MouseCapture, CapturesOnceAndReleasesOnce) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CaptureTest";
    RegisterClassW(&wc);
    HWND wnd = CreateWindowExW(0, L"CaptureTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    CMouseCapture capture(wnd);
    capture.Capture();
    EXPECT_TRUE(capture.IsCaptured());
    EXPECT_EQ(GetCapture(), wnd);
    capture.Release();
    EXPECT_FALSE(capture.IsCaptured());
    EXPECT_EQ(GetCapture(), nullptr);
    // Once the window is destroyed, a new wrapper's capture is not reported as taken.
    DestroyWindow(wnd);
    CMouseCapture dead(wnd);
    dead.Capture();
    EXPECT_FALSE(dead.IsCaptured());
}

TEST(ProcessHelpers, RunAndWaitReportsWhetherTheProgramStarted) {
    // Exit code 3 still counts as started; only a program that cannot start gives false.
    EXPECT_TRUE(RunAndWait(L"", L"cmd.exe /c exit 3"));
    EXPECT_FALSE(RunAndWait(L"", L"no-such-program-here.exe"));
}

TEST(ProcessHelpers, WaitWithMessagesKeepsDispatching) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Static because a timer callback has no captures or context to reach a local.
    static HANDLE toSignal;
    toSignal = event;
    // The event is set by a timer, which only fires while messages flow.
    struct Signal {
        static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
            // Killed first so the timer fires once.
            KillTimer(nullptr, id);
            SetEvent(toSignal);
        }
    };
    SetTimer(nullptr, 0, 30, &Signal::Tick);
    // The event is only set if this wait dispatches the timer's message.
    EXPECT_TRUE(WaitWithMessages(event, 5000));
    ResetEvent(event);
    // Reset and with no timer left, the wait times out and returns false.
    EXPECT_FALSE(WaitWithMessages(event, 50));
    CloseHandle(event);
}

// A window's drain of its results when it goes takes only its own
// messages: a quit the thread posted before stays for the message loop,
// with its exit code (a peek returns WM_QUIT whatever its filters).
TEST(PostOwned, ADrainLeavesAPendingQuitToTheMessageLoop) {
    struct Result {
        explicit Result(int& alive) : alive_(alive) { ++alive_; }
        ~Result() { --alive_; }
        int& alive_;
    };
    // Code 3 proves the quit keeps its own exit code, not a default zero.
    for (const int code : {0, 3}) {
        const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        int alive = 0;
        // A baseline, since payloads from other tests may still be counted.
        const int inFlight = PostedPayloadsInFlight();
        ASSERT_TRUE(PostOwned(window, WM_APP, std::make_unique<Result>(alive)));
        PostQuitMessage(code);
        ASSERT_TRUE(PostOwned(window, WM_APP, std::make_unique<Result>(alive)));
        // Both payloads, before and after the quit, must be destroyed and uncounted.
        DropPosted<Result>(window, WM_APP);
        EXPECT_EQ(alive, 0) << code;
        EXPECT_EQ(PostedPayloadsInFlight(), inFlight) << code;
        MSG quit{};
        EXPECT_TRUE(PeekMessageW(&quit, nullptr, 0, 0, PM_REMOVE)) << code;
        EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT)) << code;
        EXPECT_EQ(quit.wParam, static_cast<WPARAM>(code));
        DestroyWindow(window);
    }
}

}  // namespace
