/*
 * Tests how the web view binding loads an engine from a chosen folder and drives it, using stub
 * node.dll builds whose exports log every call and let a test raise engine events. A test points
 * the binding at a variant with UseStub and then calls wkeInitializeEx. The loaded module is found
 * again by its full path, and its test exports wkeStubLog, wkeStubFire and wkeStubWindow are
 * fetched with GetProcAddress. WkeBindingOf compares each bound pointer with the module's export,
 * WkeWebkit checks a CWkeWebkitUI's child window, operations and callbacks against the stub's log,
 * and one test reruns the program as a child process to check the default lookup.
 */
#include "DuiTestSupport.h"
#include "TestSupport.h"

#include "core/base/Handles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace DuiLib;
using duitest::TestWindow;

namespace {

// Every engine pointer of the binding, with its export name.
struct BoundPointer {
    const char* name;
    const void* value;
};

// Reads the binding's function pointers afresh on each call, so the list shows the current state.
// The tests expect every entry null when binding failed, and otherwise equal to the module's
// export of that name.
std::vector<BoundPointer> BoundPointers() {
    return {
        {"wkeConfigure", reinterpret_cast<const void*>(wkeConfigure)},
        {"wkeCreateWebWindow", reinterpret_cast<const void*>(wkeCreateWebWindow)},
        {"wkeDestroyWebWindow", reinterpret_cast<const void*>(wkeDestroyWebWindow)},
        {"wkeMoveWindow", reinterpret_cast<const void*>(wkeMoveWindow)},
        {"wkeShowWindow", reinterpret_cast<const void*>(wkeShowWindow)},
        {"wkeLoadURLW", reinterpret_cast<const void*>(wkeLoadURLW)},
        {"wkePostURLW", reinterpret_cast<const void*>(wkePostURLW)},
        {"wkeReload", reinterpret_cast<const void*>(wkeReload)},
        {"wkeGoBack", reinterpret_cast<const void*>(wkeGoBack)},
        {"wkeGoForward", reinterpret_cast<const void*>(wkeGoForward)},
        {"wkeSetZoomFactor", reinterpret_cast<const void*>(wkeSetZoomFactor)},
        {"wkeGetZoomFactor", reinterpret_cast<const void*>(wkeGetZoomFactor)},
        {"wkeSetDebugConfig", reinterpret_cast<const void*>(wkeSetDebugConfig)},
        {"wkeSetCookieJarPath", reinterpret_cast<const void*>(wkeSetCookieJarPath)},
        {"wkeGetStringW", reinterpret_cast<const void*>(wkeGetStringW)},
        {"wkeOnTitleChanged", reinterpret_cast<const void*>(wkeOnTitleChanged)},
        {"wkeOnURLChanged", reinterpret_cast<const void*>(wkeOnURLChanged)},
        {"wkeOnAlertBox", reinterpret_cast<const void*>(wkeOnAlertBox)},
        {"wkeOnNavigation", reinterpret_cast<const void*>(wkeOnNavigation)},
        {"wkeOnCreateView", reinterpret_cast<const void*>(wkeOnCreateView)},
        {"wkeOnDocumentReady", reinterpret_cast<const void*>(wkeOnDocumentReady)},
        {"wkeOnLoadingFinish", reinterpret_cast<const void*>(wkeOnLoadingFinish)},
        {"wkeOnJsCall", reinterpret_cast<const void*>(wkeOnJsCall)},
        {"wkeOnDownload", reinterpret_cast<const void*>(wkeOnDownload)},
    };
}

// StubFolder(L"full") gives DUI_TEST_WKE_STUB_DIR followed by \full; each variant keeps its own
// node.dll there.
std::wstring StubFolder(const wchar_t* variant) { return std::wstring(DUI_TEST_WKE_STUB_DIR) + L"\\" + variant; }

// Points the binding at a stand-in engine ("full", "partial" or "noinit").
bool UseStub(const wchar_t* variant) { return SetWkeEngineFolder(StubFolder(variant).c_str()); }

// The stand-in the binding loaded from its folder; null while it has not.
HMODULE BoundStub(const wchar_t* variant) {
    // GetModuleHandleW with a full path finds the module only if it was loaded from that exact
    // file, so a non-null result shows the binding used the chosen folder and not another
    // node.dll.
    return GetModuleHandleW((StubFolder(variant) + L"\\node.dll").c_str());
}

// A test function of the stand-in.
template <typename Proc>
Proc StubProc(HMODULE stub, const char* name) {
    // Going through void* turns the FARPROC into any pointer type Proc; the result is null when
    // the module has no export of that name.
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(stub, name)));
}

std::string StubLog(HMODULE stub) {
    if (!stub) return "";
    auto log = StubProc<const char* (*)()>(stub, "wkeStubLog");
    return log ? log() : "";
}

std::wstring Fire(HMODULE stub, wkeWebView view, const char* event, const wchar_t* a = nullptr,
                  const wchar_t* b = nullptr) {
    using FireProc = const wchar_t* (*)(wkeWebView, const char*, const wchar_t*, const wchar_t*);
    auto fire = StubProc<FireProc>(stub, "wkeStubFire");
    // "no stub" marks a missing wkeStubFire, distinct from the stub's own "unregistered" and empty
    // answers.
    return fire ? fire(view, event, a, b) : L"no stub";
}

HWND StubWindow(HMODULE stub, wkeWebView view) {
    auto window = StubProc<HWND (*)(wkeWebView)>(stub, "wkeStubWindow");
    return window ? window(view) : nullptr;
}

// Closes the message boxes that the thread `owner` shows while it lives and
// records their captions and texts. Its work ends when it is destroyed, or
// after ten seconds at the latest.
class MessageBoxCloser {
public:
    // thread_ is the last member, so when the thread starts in this initializer, stop_, lock_,
    // seen_ and closed_ already exist; declaring it earlier would let Run touch unconstructed
    // members.
    explicit MessageBoxCloser(DWORD owner) : owner_(owner), thread_([this] { Run(); }) {}
    ~MessageBoxCloser() {
        // Setting stop_ ends Run's loop within one 20 ms sleep; join then waits, so no Visit can
        // run after the members are destroyed.
        stop_ = true;
        thread_.join();
    }
    // A copy taken under the lock, since Visit appends from the closer's own thread.
    std::vector<std::string> Seen() {
        std::lock_guard lock(lock_);
        return seen_;
    }

private:
    void Run() {
        // The ten-second deadline ends polling even if the closer is never destroyed; boxes
        // appearing later stay open.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            // EnumThreadWindows lists the owner thread's top-level windows, which include a
            // message box that thread shows while it waits in the box's modal loop. Visit runs on
            // this thread, so closed_ needs no lock.
            EnumThreadWindows(owner_, &MessageBoxCloser::Visit, reinterpret_cast<LPARAM>(this));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    static BOOL CALLBACK Visit(HWND wnd, LPARAM param) {
        auto* self = reinterpret_cast<MessageBoxCloser*>(param);
        char cls[32] = {};
        GetClassNameA(wnd, cls, sizeof cls);
        // Only visible dialog-class windows not handled before are taken. The posted IDOK is
        // handled asynchronously, so a box can be listed again on the next pass; without closed_
        // it would be recorded twice, breaking the once-per-function count.
        if (std::string(cls) != "#32770" || !IsWindowVisible(wnd) || self->closed_.contains(wnd)) return TRUE;
        char caption[128] = {};
        char text[128] = {};
        GetWindowTextA(wnd, caption, sizeof caption);
        GetDlgItemTextA(wnd, 0xFFFF, text, sizeof text);
        {
            std::lock_guard lock(self->lock_);
            self->seen_.push_back(std::string(caption) + ": " + text);
        }
        self->closed_.insert(wnd);
        // Posting instead of sending keeps the closer from blocking on the owner thread; the box's
        // modal loop handles IDOK and closes it.
        PostMessageW(wnd, WM_COMMAND, IDOK, 0);
        return TRUE;
    }

    DWORD owner_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::string> seen_;
    std::set<HWND> closed_;
    std::thread thread_;
};

// Records what the web view reports, as "kind:arguments".
class RecordingCallback : public IWkeCallback {
public:
    // Document-ready and download have no override here, so firing them adds no entry to log.
    void OnWkeTitleChange(CWkeWebkitUI* view, const wchar_t* title) noexcept override { Add(view, L"title", title); }
    void OnWkeUrlChange(CWkeWebkitUI* view, const wchar_t* url) noexcept override { Add(view, L"url", url); }
    void OnWkeAlertBox(CWkeWebkitUI* view, const wchar_t* message) noexcept override { Add(view, L"alert", message); }
    bool OnWkeNavigation(CWkeWebkitUI* view, wkeNavigationType, const wchar_t* url) noexcept override {
        Add(view, L"navigation", url);
        // False by default, so navigation is denied (the stub answers "0") until a test sets
        // allowNavigation.
        return allowNavigation;
    }
    wkeWebView OnWkeCreateView(CWkeWebkitUI* view, const wkeNewViewInfo* info) noexcept override {
        Add(view, L"createview", wkeGetStringW(info->url));
        // Returning null opens no new view, which the stub reports as "none".
        return nullptr;
    }
    void OnWkeLoadingFinish(CWkeWebkitUI* view, const wchar_t* url, wkeLoadingResult result,
                            const wchar_t* reason) noexcept override {
        Add(view, L"finish", std::wstring(url) + L"," + std::to_wstring(result) + L"," + (reason ? reason : L"-"));
    }
    std::wstring OnWkeJsCall(CWkeWebkitUI* view, const wchar_t* method, const wchar_t* content,
                             wkeJsListener) noexcept override {
        Add(view, L"js", std::wstring(method) + L"|" + content);
        return L"answer to " + std::wstring(method);
    }

    std::vector<std::wstring> log;
    // Entries from any other view get an "(other view) " prefix, so a callback wired to the wrong
    // control shows in the compared log.
    CWkeWebkitUI* expectedView = nullptr;
    bool allowNavigation = false;

private:
    void Add(CWkeWebkitUI* view, const wchar_t* kind, const std::wstring& args) {
        log.push_back(std::wstring(view == expectedView ? L"" : L"(other view) ") + kind + L":" + args);
    }
};

RECT ChildRect(HWND child) {
    RECT rc{};
    GetWindowRect(child, &rc);
    // GetWindowRect gives screen coordinates; MapWindowPoints treats the RECT as its two corners
    // and converts both into the parent's client coordinates, the frame compared with GetPos.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// The full path of a module (null: the executable).
std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

std::wstring EnvironmentValue(const wchar_t* name) {
    // The first call returns the size including the terminator and the second the length without
    // it, so resize drops the trailing zero: PATH "C:\a" gives 5, then 4. An unset variable gives
    // 0 and an empty string.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::wstring Widen(const char* text) {
    std::wstring wide;
    for (; *text; ++text) wide += static_cast<wchar_t>(*text);
    return wide;
}

// Run in a copy of this program beside which no engine lies, in a current
// folder that holds one, with another on PATH.
void ExpectNothingBound() {
    // These asserts set up the case: engines lie in the current folder and on the search path but
    // none beside the program, and binding is still expected to fail.
    ASSERT_NE(GetFileAttributesW(L"node.dll"), INVALID_FILE_ATTRIBUTES) << "no node.dll in the current folder";
    ASSERT_NE(SearchPathW(nullptr, L"node.dll", nullptr, 0, nullptr, nullptr), 0u) << "no node.dll on the search path";
    const std::wstring exe = ModulePath(nullptr);
    const std::wstring beside = exe.substr(0, exe.find_last_of(L'\\')) + L"\\node.dll";
    ASSERT_EQ(GetFileAttributesW(beside.c_str()), INVALID_FILE_ATTRIBUTES) << "a node.dll beside the program";

    EXPECT_FALSE(wkeInitializeEx());
    // No module named node.dll is loaded at all, so neither the current-folder copy nor the PATH
    // copy was picked up.
    EXPECT_EQ(GetModuleHandleW(L"node.dll"), nullptr);
    for (const BoundPointer& p : BoundPointers()) EXPECT_EQ(p.value, nullptr) << p.name;

    TestWindow w(L"webview.xml");
    ASSERT_TRUE(w.Open());
    auto* view = w.Find<CWkeWebkitUI>(L"ie", L"WkeWebkit");
    ASSERT_NE(view, nullptr);
    RecordingCallback callback;
    view->SetWkeCallback(&callback);
    // Every operation and the hiding must do nothing without an engine: no web view, no child
    // window, no callback entry.
    view->Navigate(L"http://127.0.0.1/");
    view->PostUrl(L"http://127.0.0.1/", L"a=1", 3);
    view->Reload();
    view->Back();
    view->Forward();
    view->SetVisible(false);
    EXPECT_EQ(view->GetWebView(), nullptr);
    EXPECT_EQ(GetWindow(w.GetHWND(), GW_CHILD), nullptr);
    EXPECT_TRUE(callback.log.empty());
}

class WkeBinding : public testing::Test {
protected:
    void SetUp() override { duitest::UseTestSkins(); }
};

// The no-engine case, as the program runs it: a copy of this test program
// and duikitu.dll in a folder without node.dll, started in a folder that
// holds a stand-in node.dll, with another folder holding the real engine on
// PATH. The copy runs this same test as the child (DUI_TEST_NO_ENGINE_CHILD
// set), whose default lookup must find nothing.
TEST_F(WkeBinding, WithoutTheEngineBesideTheProgramNothingIsBoundAndTheViewDoesNothing) {
    wchar_t flag[2] = {};
    // The child copy finds the flag in its inherited environment and runs the checks; the parent
    // builds the setup and starts it. Only presence matters, so two characters of buffer suffice.
    if (GetEnvironmentVariableW(L"DUI_TEST_NO_ENGINE_CHILD", flag, 2) > 0) {
        ExpectNothingBound();
        return;
    }
    testing_support::TempFolder program;
    testing_support::TempFolder current;
    const std::wstring exe = ModulePath(nullptr);
    const std::wstring copy = program.file(L"duilib_tests.exe");
    // The program folder gets the executable and duikitu.dll, which it needs to start, but no
    // node.dll; the current folder gets the full stub.
    ASSERT_TRUE(CopyFileW(exe.c_str(), copy.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(ModulePath(GetModuleHandleW(L"duikitu.dll")).c_str(), program.file(L"duikitu.dll").c_str(),
                          FALSE));
    ASSERT_TRUE(CopyFileW((StubFolder(L"full") + L"\\node.dll").c_str(), current.file(L"node.dll").c_str(), FALSE));
    const std::wstring onPath = std::wstring(DUI_TEST_BIN_DIR) + L"\\node.dll";
    ASSERT_NE(GetFileAttributesW(onPath.c_str()), INVALID_FILE_ATTRIBUTES) << "the engine is built beside the tests";

    const std::wstring oldPath = EnvironmentValue(L"PATH");
    // The current folder and the real engine's folder go first on PATH, so a search-path lookup in
    // the child finds both.
    ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", (current.path() + L";" + DUI_TEST_BIN_DIR + L";" + oldPath).c_str()));
    ASSERT_TRUE(SetEnvironmentVariableW(L"DUI_TEST_NO_ENGINE_CHILD", L"1"));
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The filter suite.name makes the copy run only this test.
    std::wstring command = L"\"" + copy + L"\" --gtest_filter=" + Widen(info->test_suite_name()) + L"." +
                           Widen(info->name());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // the copy's report joins this test's output
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // A null environment block makes the child take this process's environment, including the PATH
    // and flag just set; handle inheritance passes the standard handles above, and the child's
    // current folder is the one holding the stub.
    const BOOL started = CreateProcessW(copy.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        current.path().c_str(), &startup, &process);
    // Both variables are restored before ASSERT_TRUE(started), so a failed start does not leave
    // them changed for later tests.
    SetEnvironmentVariableW(L"DUI_TEST_NO_ENGINE_CHILD", nullptr);
    SetEnvironmentVariableW(L"PATH", oldPath.c_str());
    ASSERT_TRUE(started);
    const core::UniqueHandle child(process.hProcess);
    const core::UniqueHandle thread(process.hThread);
    // Waits up to sixty seconds; code starts at 1 so an unread exit code cannot pass as success.
    ASSERT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    ASSERT_TRUE(GetExitCodeProcess(child.get(), &code));
    EXPECT_EQ(code, 0u) << "the copy's test failed; its output is above";
}

// A stand-in engine and what binding it twice (with settings, then without) gives.
struct EngineCase {
    const wchar_t* variant;
    // Whether wkeInitializeEx should succeed and the module be found from the variant's folder.
    bool bound;
    std::vector<std::string> boxes;  // "caption: text"
    const char* unbound;             // the one function left null, or null
    // The stub's whole log after both init calls; empty when nothing was bound.
    std::string engineLog;
};

void PrintTo(const EngineCase& c, std::ostream* os) {
    const std::wstring v = c.variant;
    *os << std::string(v.begin(), v.end());
}

class WkeBindingOf : public testing::TestWithParam<EngineCase> {};

TEST_P(WkeBindingOf, BindsWhatTheEngineOffersReportingEachMissingFunctionOnce) {
    const EngineCase& c = GetParam();
    EXPECT_FALSE(SetWkeEngineFolder(nullptr));
    EXPECT_FALSE(SetWkeEngineFolder(L""));
    ASSERT_TRUE(UseStub(c.variant));
    wkeSettings noProxy{};
    noProxy.mask = WKE_SETTING_PROXY;
    // The closer must exist before wkeInitializeEx, which reports missing functions with message
    // boxes on this thread; open boxes would otherwise block the test.
    MessageBoxCloser closer(GetCurrentThreadId());
    EXPECT_EQ(wkeInitializeEx(&noProxy), c.bound);
    // The second init, without settings, must give the same result and no second box, which is the
    // "once" in the test name; the stub logs it as "init none".
    EXPECT_EQ(wkeInitializeEx(), c.bound);
    EXPECT_EQ(closer.Seen(), c.boxes);
    // Bound from its folder, by its full path; a folder set later changes nothing.
    HMODULE stub = BoundStub(c.variant);
    EXPECT_EQ(stub != nullptr, c.bound);
    // Setting a folder succeeds only while nothing is bound; after binding it returns false.
    EXPECT_EQ(SetWkeEngineFolder(StubFolder(L"full").c_str()), !c.bound);
    EXPECT_EQ(StubLog(stub), c.engineLog);
    for (const BoundPointer& p : BoundPointers()) {
        // Null is expected when binding failed or for the one function the case lists as unbound;
        // otherwise the pointer must equal that export of the loaded module.
        const bool expectNull = !c.bound || (c.unbound && std::string(p.name) == c.unbound);
        EXPECT_EQ(p.value, expectNull ? nullptr : StubProc<const void*>(stub, p.name)) << p.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, WkeBindingOf,
    testing::Values(EngineCase{L"full", true, {}, nullptr, "init mask=1 proxy=0\ninit none\n"},
                    EngineCase{L"partial", true, {"wkeSetDebugConfig: wke api not found"}, "wkeSetDebugConfig",
                               "init mask=1 proxy=0\ninit none\n"},
                    EngineCase{L"noinit", false, {}, nullptr, ""}),
    [](const testing::TestParamInfo<EngineCase>& info) {
        const std::wstring v = info.param.variant;
        return std::string(v.begin(), v.end());
    });

// A skinned window whose web view runs on the whole stand-in engine.
class WkeWebkit : public testing::Test {
protected:
    void SetUp() override {
        duitest::UseTestSkins();
        // The folder is set here but binding waits for Bind, so a test can check the view before
        // any engine exists.
        ASSERT_TRUE(UseStub(L"full"));
        ASSERT_TRUE(w.Open());
        view = w.Find<CWkeWebkitUI>(L"ie", L"WkeWebkit");
        ASSERT_NE(view, nullptr);
        callback.expectedView = view;
    }
    // Binds the stand-in and finds it.
    void Bind() {
        ASSERT_TRUE(wkeInitializeEx());
        stub = BoundStub(L"full");
        ASSERT_NE(stub, nullptr);
    }
    // The log lines of the stand-in after those present now.
    std::string LogSince(size_t mark) { return StubLog(stub).substr(mark); }

    HMODULE stub = nullptr;  // once bound
    TestWindow w{L"webview.xml"};
    CWkeWebkitUI* view = nullptr;
    RecordingCallback callback;
};

TEST_F(WkeWebkit, TheViewIsMadeOnceTheEngineIsBoundAndFollowsTheControl) {
    EXPECT_EQ(view->GetWebView(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Bind());
    view->Navigate(L"http://127.0.0.1/start");
    // The view's creation is logged after init and before the load.
    EXPECT_EQ(StubLog(stub), "init none\ncreate\nload http://127.0.0.1/start\n");

    HWND child = StubWindow(stub, view->GetWebView());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), w.GetHWND());
    const RECT expected{0, 40, 400, 300};
    EXPECT_TRUE(EqualRect(&view->GetPos(), &expected));
    RECT rc = ChildRect(child);
    EXPECT_TRUE(EqualRect(&rc, &expected));
    EXPECT_TRUE(IsWindowVisible(child));

    SetWindowPos(w.GetHWND(), nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
    duitest::Pump();
    rc = ChildRect(child);
    // After the window is resized to 500 by 350, the child grows with the control to the new width
    // and height, still starting at y 40.
    const RECT resized{0, 40, 500, 350};
    EXPECT_TRUE(EqualRect(&rc, &resized));

    auto* pages = w.Find<CTabLayoutUI>(L"pages", L"TabLayout");
    ASSERT_NE(pages, nullptr);
    // Switching to another tab, hiding the tab layout or hiding the control each hide the child;
    // undoing each shows it again.
    EXPECT_TRUE(pages->SelectItem(1));
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_TRUE(pages->SelectItem(0));
    EXPECT_TRUE(IsWindowVisible(child));
    pages->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(child));
    pages->SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(child));
    view->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(child));
    view->SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WkeWebkit, OperationsReachTheEngine) {
    ASSERT_NO_FATAL_FAILURE(Bind());
    ASSERT_NE(view->GetWebView(), nullptr);
    const size_t mark = StubLog(stub).size();
    view->Navigate(L"http://127.0.0.1/a");
    view->PostUrl(L"http://127.0.0.1/login", L"id=7&n=\u00e9x", 6);  // only "id=7&n"
    view->PostUrl(L"http://127.0.0.1/login", L"n=\u00e9", 50);         // the whole text, UTF-8
    // -1 sends no bytes, so the line ends after the URL and a space.
    view->PostUrl(L"http://127.0.0.1/login", L"n=1", -1);
    view->Reload();
    view->Back();
    view->Forward();
    EXPECT_EQ(LogSince(mark),
              "load http://127.0.0.1/a\n"
              "post http://127.0.0.1/login 69643D37266E\n"
              "post http://127.0.0.1/login 6E3DC3A9\n"
              "post http://127.0.0.1/login \n"
              "reload\nback\nforward\n");
}

TEST_F(WkeWebkit, EngineCallbacksReachTheWindowsCallback) {
    ASSERT_NO_FATAL_FAILURE(Bind());
    wkeWebView engineView = view->GetWebView();
    ASSERT_NE(engineView, nullptr);

    // Without a callback the page may go anywhere, opens no window and gets an empty answer.
    EXPECT_EQ(Fire(stub, engineView, "navigation", L"http://127.0.0.1/x"), L"1");
    EXPECT_EQ(Fire(stub, engineView, "createview", L"http://127.0.0.1/new"), L"none");
    EXPECT_EQ(Fire(stub, engineView, "js", L"CloseWindow", L""), L"");

    // From here the view forwards engine events to callback, and a script call's answer is the
    // callback's returned text.
    view->SetWkeCallback(&callback);
    EXPECT_EQ(Fire(stub, engineView, "js", L"{\"code\":1}", L"800x600"), L"answer to {\"code\":1}");
    EXPECT_EQ(Fire(stub, engineView, "navigation", L"about:blank"), L"0");
    callback.allowNavigation = true;
    EXPECT_EQ(Fire(stub, engineView, "navigation", L"http://127.0.0.1/y"), L"1");
    EXPECT_EQ(Fire(stub, engineView, "createview", L"http://127.0.0.1/new"), L"none");
    Fire(stub, engineView, "title", L"Title");
    Fire(stub, engineView, "url", L"http://127.0.0.1/z");
    Fire(stub, engineView, "alert", L"careful");
    Fire(stub, engineView, "finish", L"http://127.0.0.1/ok");
    Fire(stub, engineView, "finish", L"http://127.0.0.1/bad", L"refused");
    // An empty answer instead of "unregistered" shows the view registered these events with the
    // engine, though neither adds a log entry.
    EXPECT_EQ(Fire(stub, engineView, "ready"), L"");
    EXPECT_EQ(Fire(stub, engineView, "download", L"http://127.0.0.1/f.zip"), L"");
    EXPECT_EQ(callback.log, (std::vector<std::wstring>{
                                L"js:{\"code\":1}|800x600",
                                L"navigation:about:blank",
                                L"navigation:http://127.0.0.1/y",
                                L"createview:http://127.0.0.1/new",
                                L"title:Title",
                                L"url:http://127.0.0.1/z",
                                L"alert:careful",
                                L"finish:http://127.0.0.1/ok,0,-",
                                L"finish:http://127.0.0.1/bad,1,refused",
                            }));
}

TEST_F(WkeWebkit, RemovingTheControlReleasesTheView) {
    ASSERT_NO_FATAL_FAILURE(Bind());
    HWND child = StubWindow(stub, view->GetWebView());
    ASSERT_TRUE(IsWindow(child));
    const size_t mark = StubLog(stub).size();
    auto* pages = w.Find<CTabLayoutUI>(L"pages", L"TabLayout");
    ASSERT_NE(pages, nullptr);
    // Removing the control from its tab layout must destroy the engine view at once: the log gains
    // exactly "destroy" and the child window is gone.
    ASSERT_TRUE(pages->Remove(view));
    EXPECT_EQ(LogSince(mark), "destroy\n");
    EXPECT_FALSE(IsWindow(child));
}

// The browser dialogs' skins name the web view "WkeWebkit2"; a window that
// makes no control of that name gets the library's web view.
TEST(WkeWebkit2, WithoutACallbackBuildsTheWebView) {
    duitest::UseTestSkins();
    TestWindow w(L"webview2.xml");
    ASSERT_TRUE(w.Open());
    auto* view = w.Find<CWkeWebkitUI>(L"ie", L"WkeWebkit");
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->GetClass(), L"WkeWebkit");
}

}  // namespace
