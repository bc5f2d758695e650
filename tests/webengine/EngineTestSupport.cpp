/*
 * Binds the engine once per test, opens a visible host window, and wraps each web view in a
 * RecordedView whose static callbacks turn every engine report into a prefixed text line in
 * `events`. Tests drive a view with Load or LoadAndWait, which pump this thread's messages through
 * PumpUntil until the counted "finish:" lines reach a target. They then read lines by prefix or
 * index, or ask node.dll's test entries, looked up by name, what the view shows. Each callback
 * finds its object through the `this` registered as its param, and the destructor's Destroy ends
 * the view before the object goes.
 */
#include "EngineTestSupport.h"

#include "TestSupport.h"

#include <algorithm>
#include <set>

namespace engine_test {
namespace {

// The LPARAM carries the caller's std::set; returning TRUE keeps the enumeration going, so nested
// descendants are collected too.
BOOL CALLBACK AddChild(HWND wnd, LPARAM children) {
    reinterpret_cast<std::set<HWND>*>(children)->insert(wnd);
    return TRUE;
}

std::set<HWND> ChildWindows(HWND parent) {
    std::set<HWND> children;
    EnumChildWindows(parent, &AddChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// A null string records "(null)", so "title:(null)" stays distinguishable from an empty title's
// "title:".
std::wstring Text(const wchar_t* text) { return text ? text : L"(null)"; }

}  // namespace

std::wstring Widen(const std::string& utf8) { return testing_support::FromUtf8(utf8); }

// All waiting messages are dispatched before `done` is tested, so a callback run in the drain is
// seen on the same pass. The wait is capped at 100 ms: with 250 ms left it waits at most 100, so
// `done` is rechecked even when no message arrives. The deadline is checked after `done`, so a
// condition met on the last pass still succeeds.
bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    const ULONGLONG deadline = GetTickCount64() + ms;
    while (true) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 100)),
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// The engine's child window is found by difference: every child present after creation but not
// before. When creation fails, no callbacks are set and window_ stays null.
RecordedView::RecordedView(HWND parent, int width, int height) {
    const std::set<HWND> before = ChildWindows(parent);
    view_ = DuiLib::wkeCreateWebWindow(parent, 10, 10, width, height);
    if (!view_) return;
    DuiLib::wkeOnTitleChanged(view_, &RecordedView::Title, this);
    DuiLib::wkeOnURLChanged(view_, &RecordedView::Url, this);
    DuiLib::wkeOnAlertBox(view_, &RecordedView::Alert, this);
    DuiLib::wkeOnNavigation(view_, &RecordedView::Navigation, this);
    DuiLib::wkeOnCreateView(view_, &RecordedView::CreateView, this);
    DuiLib::wkeOnDocumentReady(view_, &RecordedView::Ready, this);
    DuiLib::wkeOnLoadingFinish(view_, &RecordedView::Finish, this);
    DuiLib::wkeOnJsCall(view_, &RecordedView::JsCall, this);
    DuiLib::wkeOnDownload(view_, &RecordedView::Download, this);
    // If several new children appear, the last in the set's handle-value order is kept.
    for (HWND child : ChildWindows(parent)) {
        if (!before.contains(child)) window_ = child;
    }
}

RecordedView::~RecordedView() { Destroy(); }

void RecordedView::Destroy() {
    // std::exchange nulls view_ first, so a second Destroy or the destructor after an explicit
    // Destroy does nothing.
    if (view_) DuiLib::wkeDestroyWebWindow(std::exchange(view_, nullptr));
}

void RecordedView::Load(const std::wstring& url) const { DuiLib::wkeLoadURLW(view_, url.c_str()); }

// Finishes are counted before loading, so an earlier finish cannot satisfy the wait: with 2
// "finish:" lines recorded it waits for a third.
testing::AssertionResult RecordedView::LoadAndWait(const std::wstring& url) {
    const size_t finishes = Count(L"finish:");
    Load(url);
    return WaitForFinishes(finishes + 1);
}

testing::AssertionResult RecordedView::WaitForFinishes(size_t count) {
    if (PumpUntil([&] { return Count(L"finish:") >= count; })) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "no loading finish " << count << "; the view reported:";
    for (const std::wstring& line : events) failure << "\n  " << testing_support::ToUtf8(line);
    return failure;
}

// A line shorter than the prefix never matches; an empty prefix counts every line.
size_t RecordedView::Count(const std::wstring& prefix) const {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const std::wstring& line) {
        return line.compare(0, prefix.size(), prefix) == 0;
    }));
}

// `from` is clamped to the size, so a start past the end gives an empty vector rather than an
// invalid iterator.
std::vector<std::wstring> RecordedView::EventsFrom(size_t from) const {
    return std::vector<std::wstring>(events.begin() + static_cast<std::ptrdiff_t>(std::min(from, events.size())),
                                     events.end());
}

std::wstring RecordedView::Title() const {
    return Text(Entry<wkeTestGetTitleProc>("wkeTestGetTitle")(view_));
}

std::vector<std::wstring> RecordedView::Lines() const {
    std::vector<std::wstring> lines;
    const int count = Entry<wkeTestGetLineCountProc>("wkeTestGetLineCount")(view_);
    for (int i = 0; i < count; ++i) lines.push_back(Text(Entry<wkeTestGetLineProc>("wkeTestGetLine")(view_, i)));
    return lines;
}

int RecordedView::Status() const { return Entry<wkeTestGetStatusProc>("wkeTestGetStatus")(view_); }

int RecordedView::TextHeight() const { return Entry<wkeTestGetTextHeightProc>("wkeTestGetTextHeight")(view_); }

std::wstring RecordedView::ScriptAnswer() const {
    return Text(Entry<wkeTestGetScriptAnswerProc>("wkeTestGetScriptAnswer")(view_));
}

// The line is stored before `after` runs, so Count inside `after` already includes it.
void RecordedView::Record(std::wstring line) {
    events.push_back(line);
    if (after) after(line);
}

void WKE_CALL RecordedView::Title(wkeWebView, void* param, const wchar_t* title) noexcept {
    Self(param)->Record(L"title:" + Text(title));
}

void WKE_CALL RecordedView::Url(wkeWebView, void* param, const wchar_t* url) noexcept {
    Self(param)->Record(L"url:" + Text(url));
}

void WKE_CALL RecordedView::Alert(wkeWebView, void* param, const wchar_t* message) noexcept {
    Self(param)->Record(L"alert:" + Text(message));
}

// The decision is taken before recording, so onNavigation sees events without this navigation's
// line; the line is recorded whether the navigation is allowed or refused.
bool WKE_CALL RecordedView::Navigation(wkeWebView, void* param, wkeNavigationType type, const wchar_t* url) noexcept {
    RecordedView* self = Self(param);
    const bool allowed = self->onNavigation ? self->onNavigation(type, Text(url)) : true;
    self->Record(L"navigation:" + std::to_wstring(type) + L"," + Text(url));
    return allowed;
}

wkeWebView WKE_CALL RecordedView::CreateView(wkeWebView, void* param, const wkeNewViewInfo* info) noexcept {
    RecordedView* self = Self(param);
    const std::wstring url = Text(info ? DuiLib::wkeGetStringW(info->url) : nullptr);
    self->Record(L"createview:" + url);
    return self->onCreateView ? self->onCreateView(url) : nullptr;
}

void WKE_CALL RecordedView::Ready(wkeWebView, void* param) noexcept { Self(param)->Record(L"ready"); }

void WKE_CALL RecordedView::Finish(wkeWebView, void* param, const wchar_t* url, wkeLoadingResult result,
                                   const wchar_t* reason) noexcept {
    // A null reason records "-", not "(null)", as the header's line format says.
    Self(param)->Record(L"finish:" + Text(url) + L"," + std::to_wstring(result) + L"," +
                        (reason ? std::wstring(reason) : L"-"));
}

const wchar_t* WKE_CALL RecordedView::JsCall(wkeWebView, void* param, const wchar_t* method, const wchar_t* content,
                                             wkeJsListener) noexcept {
    RecordedView* self = Self(param);
    // The answer is kept in answer_ so the returned pointer stays valid after return, until the
    // next script call replaces it.
    self->answer_ = self->onJsCall ? self->onJsCall(Text(method), Text(content)) : L"answer to " + Text(method);
    self->Record(L"js:" + Text(method) + L"|" + Text(content));
    return self->answer_.c_str();
}

void WKE_CALL RecordedView::Download(wkeWebView, void* param, const wchar_t* url) noexcept {
    Self(param)->Record(L"download:" + Text(url));
}

// The 660 x 460 host holds the default 600 x 400 view placed at 10,10 with room to spare.
void EngineTest::SetUp() {
    ASSERT_TRUE(DuiLib::wkeInitializeEx()) << "no node.dll beside the test program";
    host = CreateWindowExW(0, L"STATIC", L"engine test", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                           660, 460, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
}

void EngineTest::TearDown() {
    if (host) DestroyWindow(host);
}

}  // namespace engine_test
