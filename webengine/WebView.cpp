/*
 * Implements a web view as a child window that shows a PageView and reports to the embedder's
 * callbacks. Every action and every callback goes through queue_ as an Event: Queue posts one
 * registered wake message, and on that wake HandleMessage takes any outcome the running load's
 * worker left, then Dispatch runs the events in order. A navigation asks the navigation callback,
 * ends the running load, and StartLoad runs RunTransfer on a worker thread; Deliver turns the
 * outcome into Commit, Title, Ready, script call and Finish events tagged with the load's id.
 * Callbacks may destroy the view, so destroyed_ and dispatching_ put off the delete until Dispatch
 * returns.
 */
#include "webengine/WebView.h"

#include "webengine/Engine.h"
#include "webengine/EngineLog.h"

#include "core/GdiHandles.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

using webengine::CookieJar;
using webengine::LoadJob;
using webengine::LoadLimits;
using webengine::LoadOutcome;
using webengine::LoadRequest;
using webengine::LogFailure;
using webengine::PageContent;
using webengine::ProxySettings;

namespace {

// Posted by a worker when its outcome is ready, and by the queue when it
// has an event. Registered, so that a window that took over a dead view's
// handle never mistakes it for one of its own messages.
std::atomic<UINT> g_wakeMessage{0};

// The largest minimumFontSize that SetDebugConfig accepts.
constexpr int kMaxMinimumFontSize = 1000;
constexpr wchar_t kUnsupportedReason[] = L"Unsupported protocol";
constexpr wchar_t kNoWorkerReason[] = L"Out of memory";

bool IsHttpUrl(const std::wstring& url) {
    const auto startsWith = [&url](std::wstring_view prefix) {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(),
                          [](wchar_t p, wchar_t c) { return p == (c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c); });
    };
    return startsWith(L"http://") || startsWith(L"https://");
}

// Up to nine decimal digits and nothing else; none for anything else.
std::optional<long> ParseDecimal(const char* text) {
    // Nine digits keep the value below 10^9, within any long, so strtol cannot overflow; signs,
    // blanks and an empty text are refused.
    const size_t length = std::strlen(text);
    if (length == 0 || length > 9 || !std::all_of(text, text + length, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::strtol(text, nullptr, 10);
}

// Takes its own copies and shared owners, so the job and the jar outlive a view destroyed
// meanwhile. The job always gets an outcome and the window a wake; ended is set last, so StartLoad
// can join the thread without waiting.
void RunWorker(LoadRequest request, ProxySettings proxy, LoadLimits limits, std::shared_ptr<CookieJar> cookies,
               std::shared_ptr<LoadJob> job, HWND wnd, std::shared_ptr<std::atomic<bool>> ended) noexcept {
    try {
        job->Complete(webengine::RunTransfer(request, proxy, limits, *cookies, *job));
    } catch (...) {
        LogFailure(L"load worker");
        LoadOutcome failed;
        failed.failed = true;
        try {
            failed.reason = kNoWorkerReason;
        } catch (...) {
            LogFailure(L"load worker's reason");  // the failure goes without it
        }
        job->Complete(std::move(failed));
    }
    PostMessageW(wnd, g_wakeMessage, 0, 0);
    *ended = true;
}

}  // namespace

namespace webengine {

const wchar_t kViewClassName[] = L"NodeWebView";

// A class already registered, as on a second call, counts as success; a wake message of 0 fails
// the registration.
bool RegisterViewClass() noexcept {
    g_wakeMessage = RegisterWindowMessageW(L"NodeWebViewWake");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &wkeWebViewImpl::WindowProc;
    wc.hInstance = EngineModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kViewClassName;
    return g_wakeMessage != 0 &&
           (RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
}

}  // namespace webengine

// The view is the creation parameter that WindowProc stores at WM_NCCREATE. Returns null for an
// invalid parent, an engine not started, no memory or no window.
wkeWebViewImpl* wkeWebViewImpl::Create(HWND parent, int x, int y, int width, int height) noexcept {
    if (!IsWindow(parent) || !webengine::EngineStarted()) return nullptr;
    wkeWebViewImpl* view = nullptr;
    try {
        view = new wkeWebViewImpl;
    } catch (...) {
        LogFailure(L"wkeWebViewImpl::Create");
        return nullptr;
    }
    // WM_NCCREATE ties the window to the view.
    if (!CreateWindowExW(0, webengine::kViewClassName, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPSIBLINGS, x,
                         y, width, height, parent, nullptr, webengine::EngineModule(), view)) {
        delete view;
        return nullptr;
    }
    try {
        view->page_.Layout(view->wnd_);
    } catch (...) {
        LogFailure(L"wkeWebViewImpl::Create layout");  // the empty page waits for the next layout
    }
    return view;
}

// Every job is cancelled before any join, so the transfers stop together rather than one after
// another.
wkeWebViewImpl::~wkeWebViewImpl() {
    for (Worker& worker : workers_) {
        if (worker.job) worker.job->Cancel();
    }
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}

// The window's pointer to the view is cleared before DestroyWindow, so its last messages get the
// default handling and never reach the view. Inside Dispatch the delete waits until Dispatch
// returns; otherwise it happens here, and the destructor joins the workers.
void wkeWebViewImpl::Destroy() noexcept {
    destroyed_ = true;
    if (running_ && running_->job) running_->job->Cancel();
    running_.reset();
    queue_.clear();
    if (HWND wnd = std::exchange(wnd_, nullptr)) {
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        DestroyWindow(wnd);
    }
    if (!dispatching_) delete this;
}

void wkeWebViewImpl::Move(int x, int y, int width, int height) noexcept {
    if (wnd_) MoveWindow(wnd_, x, y, width, height, TRUE);
}

void wkeWebViewImpl::Show(bool show) noexcept {
    // SW_SHOWNA shows the window without activating it.
    if (wnd_) ShowWindow(wnd_, show ? SW_SHOWNA : SW_HIDE);
}

// The navigation runs later from the queue, after the navigation callback.
void wkeWebViewImpl::Navigate(LoadRequest request, wkeNavigationType type) noexcept try {
    Event event{Event::Kind::Navigate};
    event.type = type;
    event.request = std::move(request);
    Queue(std::move(event));
} catch (...) {
    LogFailure(L"wkeWebViewImpl::Navigate");  // the navigation is lost, as if refused
}

// Before any page was shown there is nothing to reload.
void wkeWebViewImpl::Reload() noexcept try {
    if (shown_) Navigate(*shown_, WKE_NAVIGATION_TYPE_RELOAD);
} catch (...) {
    LogFailure(L"wkeWebViewImpl::Reload");
}

// Only queues the move; historyIndex_ changes when the page commits, in Remember. With three
// entries at index 2, GoBack asks for entry 1.
bool wkeWebViewImpl::GoBack() noexcept try {
    if (historyIndex_ <= 0) return false;
    Event event{Event::Kind::Navigate};
    event.type = WKE_NAVIGATION_TYPE_BACKFORWARD;
    event.historyIndex = historyIndex_ - 1;
    event.request = history_[static_cast<size_t>(event.historyIndex)];
    Queue(std::move(event));
    return true;
} catch (...) {
    LogFailure(L"wkeWebViewImpl::GoBack");
    return false;
}

bool wkeWebViewImpl::GoForward() noexcept try {
    if (historyIndex_ + 1 >= static_cast<int>(history_.size())) return false;
    Event event{Event::Kind::Navigate};
    event.type = WKE_NAVIGATION_TYPE_BACKFORWARD;
    event.historyIndex = historyIndex_ + 1;
    event.request = history_[static_cast<size_t>(event.historyIndex)];
    Queue(std::move(event));
    return true;
} catch (...) {
    LogFailure(L"wkeWebViewImpl::GoForward");
    return false;
}

void wkeWebViewImpl::SetZoom(float zoom) noexcept try {
    page_.SetZoom(zoom);
    if (wnd_) page_.Layout(wnd_);
} catch (...) {
    LogFailure(L"wkeWebViewImpl::SetZoom");
}

void wkeWebViewImpl::SetDebugConfig(const char* name, const char* value) noexcept try {
    if (!name || !value) return;
    // Only decimal numbers count; other values and unknown names are ignored.
    const std::optional<long> number = ParseDecimal(value);
    if (!number) return;
    if (std::strcmp(name, "minimumFontSize") == 0) {
        // A new minimum of 0 to 1000 pixels lays the page out again.
        if (*number > kMaxMinimumFontSize) return;
        page_.SetMinimumFontSize(static_cast<int>(*number));
        if (wnd_) page_.Layout(wnd_);
    } else if (std::strcmp(name, "connectTimeoutMs") == 0 && *number > 0) {
        // Timeouts must be above 0 and apply to loads started later, each of which copies limits_.
        limits_.connectMs = *number;
    } else if (std::strcmp(name, "totalTimeoutMs") == 0 && *number > 0) {
        limits_.totalMs = *number;
    }
} catch (...) {
    LogFailure(L"wkeWebViewImpl::SetDebugConfig");
}

void wkeWebViewImpl::SetCookieFolder(const wchar_t* folder) noexcept try {
    cookies_->SetFolder(folder ? folder : L"");
} catch (...) {
    LogFailure(L"wkeWebViewImpl::SetCookieFolder");
}

// The raise methods turn null texts into empty ones and only queue, so the callbacks run from the
// message loop.
void wkeWebViewImpl::RaiseScriptCall(const wchar_t* method, const wchar_t* content) noexcept try {
    Event event{Event::Kind::ScriptCall};
    event.text = method ? method : L"";
    event.detail = content ? content : L"";
    Queue(std::move(event));
} catch (...) {
    LogFailure(L"wkeWebViewImpl::RaiseScriptCall");
}

void wkeWebViewImpl::RaiseAlert(const wchar_t* message) noexcept try {
    Event event{Event::Kind::Alert};
    event.text = message ? message : L"";
    Queue(std::move(event));
} catch (...) {
    LogFailure(L"wkeWebViewImpl::RaiseAlert");
}

void wkeWebViewImpl::RaiseNewWindow(const wchar_t* url) noexcept try {
    Event event{Event::Kind::NewWindow};
    event.text = url ? url : L"";
    Queue(std::move(event));
} catch (...) {
    LogFailure(L"wkeWebViewImpl::RaiseNewWindow");
}

void wkeWebViewImpl::RaiseDownload(const wchar_t* url) noexcept try {
    Event event{Event::Kind::Download};
    event.text = url ? url : L"";
    Queue(std::move(event));
} catch (...) {
    LogFailure(L"wkeWebViewImpl::RaiseDownload");
}

// The view is bound at WM_NCCREATE, before CreateWindowExW returns, so messages during creation
// reach HandleMessage; messages before it, or after the pointer is cleared, get the default
// handling. No exception leaves the window procedure.
LRESULT CALLBACK wkeWebViewImpl::WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* view = static_cast<wkeWebViewImpl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
        view->wnd_ = wnd;
    }
    auto* view = reinterpret_cast<wkeWebViewImpl*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!view) return DefWindowProcW(wnd, message, wParam, lParam);
    try {
        return view->HandleMessage(message, wParam, lParam);  // may free the view
    } catch (...) {
        LogFailure(L"wkeWebViewImpl::WindowProc");
        return DefWindowProcW(wnd, message, wParam, lParam);
    }
}

LRESULT wkeWebViewImpl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Kept in a local because WM_NCDESTROY clears wnd_ through WindowGone, and the default
    // handling below still needs the handle.
    HWND wnd = wnd_;
    // The nonzero test keeps WM_NULL from counting as a wake when registration gave 0.
    if (message == g_wakeMessage && message != 0) {
        // Cleared before dispatching, so an event queued meanwhile posts a new wake.
        wakePosted_ = false;
        TakeOutcome();
        Dispatch();  // may free the view: nothing of it is used after this
        return 0;
    }
    switch (message) {
        case WM_PAINT: {
            const core::PaintDc paint(wnd);
            if (paint.get()) page_.Paint(wnd, paint.get());
            return 0;
        }
        case WM_PRINTCLIENT:
            page_.Paint(wnd, reinterpret_cast<HDC>(wParam));
            return 0;
        // Paint fills the whole client area itself.
        case WM_ERASEBKGND: return 1;
        case WM_SIZE:
            page_.Layout(wnd);
            return 0;
        case WM_VSCROLL:
            page_.OnVScroll(wnd, LOWORD(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            page_.OnMouseWheel(wnd, GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(wnd);  // for the wheel
            return 0;
        // Reached only when the window dies without Destroy, which clears the pointer first; the
        // parent's destruction is one such case.
        case WM_NCDESTROY:
            WindowGone();
            break;
        default: break;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

// The view stays for its owner's later Destroy, but with no window it neither queues nor
// dispatches.
void wkeWebViewImpl::WindowGone() noexcept {
    SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
    wnd_ = nullptr;
    // Nothing can show or report any more: the transfer stops.
    if (running_ && running_->job) running_->job->Cancel();
    running_.reset();
    queue_.clear();
}

void wkeWebViewImpl::Queue(Event event) {
    // Events need the window's wake message.
    if (!wnd_) return;
    queue_.push_back(std::move(event));
    // One wake takes every event queued before it is handled.
    if (!wakePosted_) wakePosted_ = PostMessageW(wnd_, g_wakeMessage, 0, 0) != 0;
}

// The running load's outcome is taken once, and dropping the job keeps later wakes from asking
// again; the worker holds its own reference.
void wkeWebViewImpl::TakeOutcome() {
    if (!running_ || !running_->job) return;
    std::optional<LoadOutcome> outcome = running_->job->Take();
    if (!outcome) return;
    running_->job.reset();
    Deliver(running_->id, running_->request.url, std::move(*outcome));
}

// Each event leaves the queue before it runs, so a callback may queue more or clear the queue. A
// callback that runs a message loop, as for a modal dialog, can deliver another wake, and that
// nested call returns at once. A destroyed view is deleted only here, after its last callback
// returned.
void wkeWebViewImpl::Dispatch() noexcept {
    if (dispatching_) return;  // inside a callback: the loop below takes the event when it returns
    dispatching_ = true;
    while (!destroyed_ && wnd_ && !queue_.empty()) {
        Event event = std::move(queue_.front());
        queue_.pop_front();
        try {
            Run(event);
        } catch (...) {
            LogFailure(L"wkeWebViewImpl::Dispatch");  // the event is lost, the view goes on
        }
    }
    dispatching_ = false;
    if (destroyed_) delete this;
}

void wkeWebViewImpl::Run(Event& event) {
    switch (event.kind) {
        case Event::Kind::Navigate: RunNavigate(event); break;
        case Event::Kind::Commit: RunCommit(event); break;
        case Event::Kind::Finish: RunFinish(event); break;
        case Event::Kind::ScriptCall: RunScriptCall(event); break;
        case Event::Kind::NewWindow: RunNewWindow(event); break;
        case Event::Kind::Title:
            if (callbacks.title.function) callbacks.title.function(this, callbacks.title.param, event.text.c_str());
            break;
        case Event::Kind::Ready:
            if (callbacks.ready.function) callbacks.ready.function(this, callbacks.ready.param);
            break;
        case Event::Kind::Alert:
            if (callbacks.alert.function) callbacks.alert.function(this, callbacks.alert.param, event.text.c_str());
            break;
        case Event::Kind::Download:
            if (callbacks.download.function) {
                callbacks.download.function(this, callbacks.download.param, event.text.c_str());
            }
            break;
    }
}

// The callback may refuse the navigation or destroy the view; ending the running load fires the
// finish callback, which can do the same.
void wkeWebViewImpl::RunNavigate(Event& event) {
    if (callbacks.navigation.function) {
        const bool allowed = callbacks.navigation.function(this, callbacks.navigation.param, event.type,
                                                           event.request.url.c_str());
        if (!allowed || destroyed_) return;
    }
    if (running_) {
        EndRunningLoad();
        if (destroyed_ || !wnd_) return;
    }
    StartLoad(event.request, event.type, event.historyIndex);
}

// running_ is emptied before the callback, which then sees no running load. Dropping the ended
// load's queued events means its commit or finish never runs; it is reported as cancelled under
// the requested address.
void wkeWebViewImpl::EndRunningLoad() {
    const RunningLoad ended = std::move(*running_);
    running_.reset();
    if (ended.job) ended.job->Cancel();
    std::erase_if(queue_, [&ended](const Event& e) { return e.load == ended.id; });
    if (callbacks.finish.function) {
        callbacks.finish.function(this, callbacks.finish.param, ended.request.url.c_str(), WKE_LOADING_CANCELED,
                                  nullptr);
    }
}

// Each load gets a new id from loads_, so events of a replaced load are told apart. about:blank
// and other addresses than http or https finish at once without a worker.
void wkeWebViewImpl::StartLoad(const LoadRequest& request, wkeNavigationType type, int historyIndex) {
    RunningLoad& load = running_.emplace();
    load.id = ++loads_;
    load.request = request;
    load.type = type;
    load.historyIndex = historyIndex;
    if (request.url == L"about:blank") {
        LoadOutcome blank;
        blank.finalUrl = request.url;
        Deliver(load.id, request.url, std::move(blank));
        return;
    }
    if (!IsHttpUrl(request.url)) {
        Deliver(load.id, request.url, webengine::FailedLoad(request.url, kUnsupportedReason));
        return;
    }
    load.job = std::make_shared<webengine::LoadJob>();
    try {
        // Workers whose thread ended are joined and dropped; those still running stay.
        std::erase_if(workers_, [](Worker& worker) {
            if (worker.ended && !*worker.ended) return false;
            if (worker.thread.joinable()) worker.thread.join();
            return true;
        });
        auto ended = std::make_shared<std::atomic<bool>>(false);
        workers_.reserve(workers_.size() + 1);  // the worker, once started, is always kept
        std::thread thread(RunWorker, request, webengine::CurrentProxy(), limits_, cookies_, load.job, wnd_, ended);
        // With room reserved this push_back does not reallocate, so a started thread is never
        // destroyed while joinable, which would call std::terminate.
        workers_.push_back({std::move(thread), load.job, std::move(ended)});
    } catch (...) {
        // Any failure here, such as a thread that cannot start, fails the load with no worker.
        LogFailure(L"wkeWebViewImpl::StartLoad");
        load.job.reset();
        Deliver(load.id, request.url, webengine::FailedLoad(request.url, kNoWorkerReason));
    }
}

// A failure becomes one Finish with the reason in detail and the failure page; a success becomes
// Commit, Title, Ready, one ScriptCall per native call, then Finish. The title is the page's own,
// or the final address. Events are only queued, so this runs inside StartLoad as well as from
// TakeOutcome.
void wkeWebViewImpl::Deliver(uint64_t load, const std::wstring& url, LoadOutcome outcome) {
    auto page = std::make_shared<PageContent>(std::move(outcome.page));
    if (outcome.failed) {
        Event finish{Event::Kind::Finish, load, url, outcome.reason};
        finish.result = WKE_LOADING_FAILED;
        finish.page = std::move(page);
        Queue(std::move(finish));
        return;
    }
    // Remember needs to know of a redirect; a stale load's outcome changes nothing here.
    if (running_ && running_->id == load) running_->redirected = outcome.redirected;
    const std::wstring title = page->title.empty() ? outcome.finalUrl : page->title;
    Event commit{Event::Kind::Commit, load, outcome.finalUrl};
    commit.page = std::move(page);
    Queue(std::move(commit));
    Queue(Event{Event::Kind::Title, load, title});
    Queue(Event{Event::Kind::Ready, load});
    for (webengine::NativeCall& call : outcome.calls) {
        Queue(Event{Event::Kind::ScriptCall, load, std::move(call.method), std::move(call.content)});
    }
    Queue(Event{Event::Kind::Finish, load, outcome.finalUrl});
}

void wkeWebViewImpl::Show(std::shared_ptr<PageContent> page) {
    if (!page) return;
    page_.SetContent(std::move(*page));
    if (wnd_) page_.Layout(wnd_);
}

// Records the committed load in history and as shown_, the request Reload repeats.
void wkeWebViewImpl::Remember(const RunningLoad& load, const std::wstring& finalUrl) {
    // After a redirect the entry is the page's own address, fetched anew.
    LoadRequest entry = load.redirected ? LoadRequest::Get(finalUrl) : load.request;
    shown_ = entry;
    const auto at = [this](int index) -> LoadRequest* {
        return index >= 0 && index < static_cast<int>(history_.size()) ? &history_[static_cast<size_t>(index)]
                                                                          : nullptr;
    };
    // A back or forward load whose entry still holds its request moves the index there; if the
    // history changed meanwhile, it counts as a new page.
    if (load.type == WKE_NAVIGATION_TYPE_BACKFORWARD && at(load.historyIndex) &&
        *at(load.historyIndex) == load.request) {
        historyIndex_ = load.historyIndex;
        *at(historyIndex_) = std::move(entry);
        return;
    }
    if (load.type == WKE_NAVIGATION_TYPE_RELOAD && at(historyIndex_) && *at(historyIndex_) == load.request) {
        *at(historyIndex_) = std::move(entry);
        return;
    }
    // History [A, B, C] at index 0, then page D, gives [A, D] at index 1.
    history_.resize(static_cast<size_t>(historyIndex_ + 1));  // a new page drops the entries ahead
    history_.push_back(std::move(entry));
    historyIndex_ = static_cast<int>(history_.size()) - 1;
}

// The page shows even for a stale load, but only the running load enters history.
void wkeWebViewImpl::RunCommit(Event& event) {
    Show(std::move(event.page));
    if (running_ && running_->id == event.load) Remember(*running_, event.text);
    if (callbacks.url.function) callbacks.url.function(this, callbacks.url.param, event.text.c_str());
}

// A failure shows its error page and makes the failed request the shown one, so Reload tries it
// again.
void wkeWebViewImpl::RunFinish(Event& event) {
    std::optional<LoadRequest> request;
    if (running_ && running_->id == event.load) {
        request = std::move(running_->request);
        running_.reset();
    }
    const bool failed = event.result == WKE_LOADING_FAILED;
    if (failed) {
        Show(std::move(event.page));
        if (request) shown_ = std::move(request);
    }
    if (callbacks.finish.function) {
        callbacks.finish.function(this, callbacks.finish.param, event.text.c_str(), event.result,
                                  failed ? event.detail.c_str() : nullptr);
    }
}

void wkeWebViewImpl::RunScriptCall(Event& event) {
    if (!callbacks.jsCall.function) return;
    // The listener lives only for the call.
    wkeJsListenerImpl listener;
    const wchar_t* answer =
        callbacks.jsCall.function(this, callbacks.jsCall.param, event.text.c_str(), event.detail.c_str(), &listener);
    if (destroyed_) return;  // the answer may have gone with the callback's owner
    scriptAnswer_ = answer ? answer : L"";
}

// The createView callback is offered the address as a link click with an empty target; a view it
// returns navigates there with a GET.
void wkeWebViewImpl::RunNewWindow(Event& event) {
    if (!callbacks.createView.function) return;
    wkeStringImpl url{event.text};
    wkeStringImpl target;
    const wkeNewViewInfo info{WKE_NAVIGATION_TYPE_LINKCLICK, &url, &target, 0, 0, 0, 0};
    wkeWebView shown = callbacks.createView.function(this, callbacks.createView.param, &info);
    if (destroyed_ || !shown) return;
    shown->Navigate(LoadRequest::Get(event.text), WKE_NAVIGATION_TYPE_OTHER);
}
