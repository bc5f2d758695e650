// A web view of the engine (the contract's wkeWebView): one page in one
// child window, owned by whoever called wkeCreateWebWindow.
//
// Everything a view reports goes through its event queue, and only its
// window's message processing takes events from it, one at a time: a
// navigation asks the navigation callback, then starts a load on a worker;
// the worker's outcome arrives as a posted message and becomes the events
// of the reply (URL, title, document ready, script calls, loading finish).
// While a callback runs (a message box inside it pumps messages), the next
// event waits for it to return. A view destroyed inside its own callback
// is freed once that callback returns, and nothing more of it runs.
#pragma once

#include "webengine/PageView.h"
#include "webengine/Transfer.h"

#include "duilib/WkeApi.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct wkeStringImpl {
    std::wstring text;
};

// What the page waits on during a script call; the engine answers from the
// callback's result, so it holds nothing.
struct wkeJsListenerImpl {};

namespace webengine {

// The window class of the views, registered once when the engine starts.
[[nodiscard]] bool RegisterViewClass() noexcept;
extern const wchar_t kViewClassName[];

}  // namespace webengine

struct wkeWebViewImpl {
public:
    // A visible child window of `parent`; null when `parent` is no window or
    // the window cannot be made.
    static wkeWebViewImpl* Create(HWND parent, int x, int y, int width, int height) noexcept;
    // Stops its loads and frees it, at once or, inside one of its callbacks,
    // when that returns.
    void Destroy() noexcept;

    void Move(int x, int y, int width, int height) noexcept;
    void Show(bool show) noexcept;

    // Queues a navigation; the navigation callback decides when it comes up.
    void Navigate(webengine::LoadRequest request, wkeNavigationType type) noexcept;
    void Reload() noexcept;
    [[nodiscard]] bool GoBack() noexcept;
    [[nodiscard]] bool GoForward() noexcept;

    void SetZoom(float zoom) noexcept;
    [[nodiscard]] float Zoom() const noexcept { return page_.Zoom(); }
    void SetDebugConfig(const char* name, const char* value) noexcept;
    void SetCookieFolder(const wchar_t* folder) noexcept;

    template <typename Callback>
    struct Slot {
        Callback function = nullptr;
        void* param = nullptr;
    };
    struct Callbacks {
        Slot<wkeTitleChangedCallback> title;
        Slot<wkeURLChangedCallback> url;
        Slot<wkeAlertBoxCallback> alert;
        Slot<wkeNavigationCallback> navigation;
        Slot<wkeCreateViewCallback> createView;
        Slot<wkeDocumentReadyCallback> ready;
        Slot<wkeLoadingFinishCallback> finish;
        Slot<wkeJsCallCallback> jsCall;
        Slot<wkeDownloadCallback> download;
    } callbacks;

    // As a page would: queued like the events of a load.
    void RaiseScriptCall(const wchar_t* method, const wchar_t* content) noexcept;
    void RaiseAlert(const wchar_t* message) noexcept;
    void RaiseNewWindow(const wchar_t* url) noexcept;
    void RaiseDownload(const wchar_t* url) noexcept;

    [[nodiscard]] const webengine::PageView& Page() const noexcept { return page_; }
    [[nodiscard]] const std::wstring& ScriptAnswer() const noexcept { return scriptAnswer_; }

private:
    friend bool webengine::RegisterViewClass() noexcept;

    struct Event {
        enum class Kind { Navigate, Commit, Title, Ready, ScriptCall, Finish, Alert, NewWindow, Download };
        explicit Event(Kind k, uint64_t l = 0, std::wstring t = {}, std::wstring d = {})
            : kind(k), load(l), text(std::move(t)), detail(std::move(d)) {}
        Kind kind;
        uint64_t load = 0;          // the load it belongs to; 0: none
        std::wstring text;          // URL, title, message or method
        std::wstring detail;        // script content or failure reason
        wkeNavigationType type = WKE_NAVIGATION_TYPE_OTHER;
        webengine::LoadRequest request;
        int historyIndex = -1;      // of a back or forward navigation
        wkeLoadingResult result = WKE_LOADING_SUCCEEDED;
        std::shared_ptr<webengine::PageContent> page;  // shown by a commit or a failure
    };
    struct RunningLoad {
        uint64_t id = 0;
        webengine::LoadRequest request;
        wkeNavigationType type = WKE_NAVIGATION_TYPE_OTHER;
        int historyIndex = -1;
        std::shared_ptr<webengine::LoadJob> job;  // null once its outcome came (or it needs no transfer)
        bool redirected = false;
    };

    // A load's worker with its job. One that ended is joined when the next
    // load starts; the rest are stopped and joined when the view goes, so
    // that no worker outlives its view.
    struct Worker {
        std::thread thread;
        std::shared_ptr<webengine::LoadJob> job;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    wkeWebViewImpl() = default;
    ~wkeWebViewImpl();

    static LRESULT CALLBACK WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void Queue(Event event);
    void TakeOutcome();
    void Dispatch() noexcept;
    void Run(Event& event);
    void RunNavigate(Event& event);
    void RunCommit(Event& event);
    void RunFinish(Event& event);
    void RunScriptCall(Event& event);
    void RunNewWindow(Event& event);
    void EndRunningLoad();
    void StartLoad(const webengine::LoadRequest& request, wkeNavigationType type, int historyIndex);
    // Queues the events of how the load ended.
    void Deliver(uint64_t load, const std::wstring& url, webengine::LoadOutcome outcome);
    void Show(std::shared_ptr<webengine::PageContent> page);
    void Remember(const RunningLoad& load, const std::wstring& finalUrl);
    void WindowGone() noexcept;

    HWND wnd_ = nullptr;  // owned; null once destroyed (with its parent, or by Destroy)
    std::deque<Event> queue_;
    bool wakePosted_ = false;  // a wake for the queue is on its way to the window
    bool dispatching_ = false;
    bool destroyed_ = false;
    uint64_t loads_ = 0;
    std::optional<RunningLoad> running_;
    std::vector<Worker> workers_;
    std::vector<webengine::LoadRequest> history_;
    int historyIndex_ = -1;
    std::optional<webengine::LoadRequest> shown_;  // what the page shows now: reloaded by Reload
    webengine::LoadLimits limits_;
    std::shared_ptr<webengine::CookieJar> cookies_ = std::make_shared<webengine::CookieJar>();
    webengine::PageView page_;
    std::wstring scriptAnswer_;
};
