// The real node.dll under test: bound through the library's binding (it
// lies beside the test program), views in a plain host window, and a view
// that records every callback as a line of text.
#pragma once

#include "duilib/WkeBinding.h"
#include "webengine/EngineTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine_test {

// Handles this thread's messages until `done` holds; false when `ms`
// milliseconds pass first. Waits for messages, never sleeps.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 20000);

// A test entry of the bound engine (webengine/EngineTest.h).
template <typename Proc>
Proc Entry(const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"node.dll"), name)));
}

// A view whose callbacks record what it reports, one line each:
// "navigation:<type>,<url>", "url:<url>", "title:<title>", "ready",
// "js:<method>|<content>", "finish:<url>,<result>,<reason or ->",
// "alert:<message>", "createview:<url>", "download:<url>".
class RecordedView {
public:
    explicit RecordedView(HWND parent, int width = 600, int height = 400);
    ~RecordedView();
    RecordedView(const RecordedView&) = delete;
    RecordedView& operator=(const RecordedView&) = delete;

    [[nodiscard]] wkeWebView get() const { return view_; }
    void Destroy();

    void Load(const std::wstring& url) const;
    // Loads and waits for the load's loading finish.
    ::testing::AssertionResult LoadAndWait(const std::wstring& url);
    // Waits until `count` loading finishes were reported in all.
    ::testing::AssertionResult WaitForFinishes(size_t count);
    [[nodiscard]] size_t Count(const std::wstring& prefix) const;
    // The recorded lines after the first `from`.
    [[nodiscard]] std::vector<std::wstring> EventsFrom(size_t from) const;

    // What the view shows, through the test entries.
    [[nodiscard]] std::wstring Title() const;
    [[nodiscard]] std::vector<std::wstring> Lines() const;
    [[nodiscard]] int Status() const;
    [[nodiscard]] int TextHeight() const;
    [[nodiscard]] std::wstring ScriptAnswer() const;
    // The view's child window (not owned), as it was made.
    [[nodiscard]] HWND Window() const { return window_; }

    std::vector<std::wstring> events;
    // Decides navigations (default: allowed).
    std::function<bool(wkeNavigationType, const std::wstring&)> onNavigation;
    // The answer to a script call (default: "answer to <method>").
    std::function<std::wstring(const std::wstring&, const std::wstring&)> onJsCall;
    // The view for a new window (default: none).
    std::function<wkeWebView(const std::wstring&)> onCreateView;
    // Runs after each line is recorded, inside the callback.
    std::function<void(const std::wstring&)> after;

private:
    void Record(std::wstring line);
    static RecordedView* Self(void* param) { return static_cast<RecordedView*>(param); }
    static void WKE_CALL Title(wkeWebView, void* param, const wchar_t* title) noexcept;
    static void WKE_CALL Url(wkeWebView, void* param, const wchar_t* url) noexcept;
    static void WKE_CALL Alert(wkeWebView, void* param, const wchar_t* message) noexcept;
    static bool WKE_CALL Navigation(wkeWebView, void* param, wkeNavigationType type, const wchar_t* url) noexcept;
    static wkeWebView WKE_CALL CreateView(wkeWebView, void* param, const wkeNewViewInfo* info) noexcept;
    static void WKE_CALL Ready(wkeWebView, void* param) noexcept;
    static void WKE_CALL Finish(wkeWebView, void* param, const wchar_t* url, wkeLoadingResult result,
                                const wchar_t* reason) noexcept;
    static const wchar_t* WKE_CALL JsCall(wkeWebView, void* param, const wchar_t* method, const wchar_t* content,
                                          wkeJsListener) noexcept;
    static void WKE_CALL Download(wkeWebView, void* param, const wchar_t* url) noexcept;

    wkeWebView view_ = nullptr;  // owned
    HWND window_ = nullptr;      // the engine's
    std::wstring answer_;
};

// Binds the engine and opens a host window for the test's views.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND host = nullptr;  // owned
};

std::wstring Widen(const std::string& utf8);

}  // namespace engine_test
