// A stand-in for node.dll in the web view tests. It offers the engine
// contract, makes each view a plain child window (so tests can check where
// it is and whether it shows), records every call as a line of text, and
// lets the test raise the engine's callbacks. Built twice: whole, and with
// WKE_STUB_WITHOUT_DEBUG_CONFIG lacking wkeSetDebugConfig. Its functions are
// noexcept as the contract's types are; the static_asserts below check them.
#include "duilib/WkeApi.h"

#include <cstdio>
#include <string>
#include <type_traits>

#define STUB_EXPORT extern "C" __declspec(dllexport)

// Per-view state handed out as wkeWebView: the child window plus, for each engine event, the
// callback and user pointer last registered. wkeStubFire raises events from these pairs, and a
// null callback means the event is unregistered.
struct wkeWebViewImpl {
    HWND wnd = nullptr;
    wkeTitleChangedCallback title = nullptr;
    void* titleParam = nullptr;
    wkeURLChangedCallback url = nullptr;
    void* urlParam = nullptr;
    wkeAlertBoxCallback alert = nullptr;
    void* alertParam = nullptr;
    wkeNavigationCallback navigation = nullptr;
    void* navigationParam = nullptr;
    wkeCreateViewCallback createView = nullptr;
    void* createViewParam = nullptr;
    wkeDocumentReadyCallback ready = nullptr;
    void* readyParam = nullptr;
    wkeLoadingFinishCallback finish = nullptr;
    void* finishParam = nullptr;
    wkeJsCallCallback js = nullptr;
    void* jsParam = nullptr;
    wkeDownloadCallback download = nullptr;
    void* downloadParam = nullptr;
};

// Backing for wkeString values: wkeGetStringW returns the c_str of text, so that pointer lives
// only while the object lives and its text is not reassigned.
struct wkeStringImpl {
    std::wstring text;
};

namespace {

// Every Record line in call order, never cleared, so it holds the whole process's history; tests
// take its length as a mark and compare only what follows.
std::string g_log;

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

void Record(const std::string& line) { g_log += line + "\n"; }

}  // namespace

#ifndef WKE_STUB_WITHOUT_INITIALIZE
// Left out when WKE_STUB_WITHOUT_INITIALIZE is defined, giving an engine without this entry point.
// With settings it logs mask and proxy type as decimal numbers; a null pointer logs "init none".
STUB_EXPORT void WKE_CALL wkeInitializeEx(const wkeSettings* settings) noexcept {
    Record(settings ? "init mask=" + std::to_string(settings->mask) + " proxy=" + std::to_string(settings->proxy.type)
                    : "init none");
}
#endif

STUB_EXPORT void WKE_CALL wkeConfigure(const wkeSettings* settings) noexcept {
    if (!settings) return;
    Record("configure mask=" + std::to_string(settings->mask) + " proxy=" + std::to_string(settings->proxy.type));
}

// The view is a visible STATIC child of parent at the given rectangle, so tests can read its
// parent, position and visibility with ordinary window calls. If CreateWindowExW fails, wnd stays
// null and the view is still returned and logged.
STUB_EXPORT wkeWebView WKE_CALL wkeCreateWebWindow(HWND parent, int x, int y, int width, int height) noexcept {
    auto* view = new wkeWebViewImpl;
    view->wnd = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr,
                                nullptr, nullptr);
    Record("create");
    return view;
}

STUB_EXPORT void WKE_CALL wkeDestroyWebWindow(wkeWebView view) noexcept {
    // IsWindow skips a child already destroyed along with its parent; the line is recorded after
    // the view is freed.
    if (IsWindow(view->wnd)) DestroyWindow(view->wnd);
    delete view;
    Record("destroy");
}

STUB_EXPORT void WKE_CALL wkeMoveWindow(wkeWebView view, int x, int y, int width, int height) noexcept {
    MoveWindow(view->wnd, x, y, width, height, TRUE);
}

STUB_EXPORT void WKE_CALL wkeShowWindow(wkeWebView view, bool show) noexcept {
    ShowWindow(view->wnd, show ? SW_SHOW : SW_HIDE);
}

STUB_EXPORT void WKE_CALL wkeLoadURLW(wkeWebView, const wchar_t* url) noexcept { Record("load " + Narrow(url)); }

// Logs the body as two uppercase hex digits per byte, read as unsigned so high bytes print as e.g.
// C3: "a=1" with length 3 gives "613D31". A length of zero or less reads no data, so the line ends
// with a space.
STUB_EXPORT void WKE_CALL wkePostURLW(wkeWebView, const wchar_t* url, const char* data, int length) noexcept {
    std::string hex;
    for (int i = 0; i < length; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(data[i]));
        hex += byte;
    }
    Record("post " + Narrow(url) + " " + hex);
}

STUB_EXPORT void WKE_CALL wkeReload(wkeWebView) noexcept { Record("reload"); }

// Back and forward always report success; no history is kept.
STUB_EXPORT bool WKE_CALL wkeGoBack(wkeWebView) noexcept {
    Record("back");
    return true;
}

STUB_EXPORT bool WKE_CALL wkeGoForward(wkeWebView) noexcept {
    Record("forward");
    return true;
}

// Logs the factor as a truncated whole percent: 1.5 gives "zoom 150". Nothing is stored, so
// wkeGetZoomFactor stays at 1.0.
STUB_EXPORT void WKE_CALL wkeSetZoomFactor(wkeWebView, float factor) noexcept {
    Record("zoom " + std::to_string(static_cast<int>(factor * 100)));
}

STUB_EXPORT float WKE_CALL wkeGetZoomFactor(wkeWebView) noexcept { return 1.0f; }

#ifndef WKE_STUB_WITHOUT_DEBUG_CONFIG
// Absent when WKE_STUB_WITHOUT_DEBUG_CONFIG is defined, so tests can check how the binding reports
// one missing export.
STUB_EXPORT void WKE_CALL wkeSetDebugConfig(wkeWebView, const char* name, const char* value) noexcept {
    Record(std::string("debugconfig ") + name + "=" + value);
}
#endif

STUB_EXPORT void WKE_CALL wkeSetCookieJarPath(wkeWebView, const wchar_t* path) noexcept {
    Record("cookiejar " + Narrow(path));
}

STUB_EXPORT const wchar_t* WKE_CALL wkeGetStringW(wkeString string) noexcept { return string->text.c_str(); }

// Each registration replaces that event's previous callback and parameter for this view; a null
// callback makes wkeStubFire answer "unregistered" again. The eight registrations below follow the
// same pattern.
STUB_EXPORT void WKE_CALL wkeOnTitleChanged(wkeWebView view, wkeTitleChangedCallback callback, void* param) noexcept {
    view->title = callback;
    view->titleParam = param;
}

STUB_EXPORT void WKE_CALL wkeOnURLChanged(wkeWebView view, wkeURLChangedCallback callback, void* param) noexcept {
    view->url = callback;
    view->urlParam = param;
}

STUB_EXPORT void WKE_CALL wkeOnAlertBox(wkeWebView view, wkeAlertBoxCallback callback, void* param) noexcept {
    view->alert = callback;
    view->alertParam = param;
}

STUB_EXPORT void WKE_CALL wkeOnNavigation(wkeWebView view, wkeNavigationCallback callback, void* param) noexcept {
    view->navigation = callback;
    view->navigationParam = param;
}

STUB_EXPORT void WKE_CALL wkeOnCreateView(wkeWebView view, wkeCreateViewCallback callback, void* param) noexcept {
    view->createView = callback;
    view->createViewParam = param;
}

STUB_EXPORT void WKE_CALL wkeOnDocumentReady(wkeWebView view, wkeDocumentReadyCallback callback, void* param) noexcept {
    view->ready = callback;
    view->readyParam = param;
}

STUB_EXPORT void WKE_CALL wkeOnLoadingFinish(wkeWebView view, wkeLoadingFinishCallback callback, void* param) noexcept {
    view->finish = callback;
    view->finishParam = param;
}

STUB_EXPORT void WKE_CALL wkeOnJsCall(wkeWebView view, wkeJsCallCallback callback, void* param) noexcept {
    view->js = callback;
    view->jsParam = param;
}

STUB_EXPORT void WKE_CALL wkeOnDownload(wkeWebView view, wkeDownloadCallback callback, void* param) noexcept {
    view->download = callback;
    view->downloadParam = param;
}

// The definitions above have the contract's types.
#ifndef WKE_STUB_WITHOUT_INITIALIZE
static_assert(std::is_same_v<decltype(&wkeInitializeEx), wkeInitializeExProc>);
#endif
#ifndef WKE_STUB_WITHOUT_DEBUG_CONFIG
static_assert(std::is_same_v<decltype(&wkeSetDebugConfig), wkeSetDebugConfigProc>);
#endif
// Each assert compares the whole function type, calling convention and noexcept included, with the
// contract's pointer type, so a mismatch fails the build instead of a call through a bound pointer
// going wrong at run time.
static_assert(std::is_same_v<decltype(&wkeConfigure), wkeConfigureProc>);
static_assert(std::is_same_v<decltype(&wkeCreateWebWindow), wkeCreateWebWindowProc>);
static_assert(std::is_same_v<decltype(&wkeDestroyWebWindow), wkeDestroyWebWindowProc>);
static_assert(std::is_same_v<decltype(&wkeMoveWindow), wkeMoveWindowProc>);
static_assert(std::is_same_v<decltype(&wkeShowWindow), wkeShowWindowProc>);
static_assert(std::is_same_v<decltype(&wkeLoadURLW), wkeLoadURLWProc>);
static_assert(std::is_same_v<decltype(&wkePostURLW), wkePostURLWProc>);
static_assert(std::is_same_v<decltype(&wkeReload), wkeReloadProc>);
static_assert(std::is_same_v<decltype(&wkeGoBack), wkeGoBackProc>);
static_assert(std::is_same_v<decltype(&wkeGoForward), wkeGoForwardProc>);
static_assert(std::is_same_v<decltype(&wkeSetZoomFactor), wkeSetZoomFactorProc>);
static_assert(std::is_same_v<decltype(&wkeGetZoomFactor), wkeGetZoomFactorProc>);
static_assert(std::is_same_v<decltype(&wkeSetCookieJarPath), wkeSetCookieJarPathProc>);
static_assert(std::is_same_v<decltype(&wkeGetStringW), wkeGetStringWProc>);
static_assert(std::is_same_v<decltype(&wkeOnTitleChanged), wkeOnTitleChangedProc>);
static_assert(std::is_same_v<decltype(&wkeOnURLChanged), wkeOnURLChangedProc>);
static_assert(std::is_same_v<decltype(&wkeOnAlertBox), wkeOnAlertBoxProc>);
static_assert(std::is_same_v<decltype(&wkeOnNavigation), wkeOnNavigationProc>);
static_assert(std::is_same_v<decltype(&wkeOnCreateView), wkeOnCreateViewProc>);
static_assert(std::is_same_v<decltype(&wkeOnDocumentReady), wkeOnDocumentReadyProc>);
static_assert(std::is_same_v<decltype(&wkeOnLoadingFinish), wkeOnLoadingFinishProc>);
static_assert(std::is_same_v<decltype(&wkeOnJsCall), wkeOnJsCallProc>);
static_assert(std::is_same_v<decltype(&wkeOnDownload), wkeOnDownloadProc>);

// Test side.

// Every call so far, one line each.
STUB_EXPORT const char* wkeStubLog() { return g_log.c_str(); }

// The child window of a view.
STUB_EXPORT HWND wkeStubWindow(wkeWebView view) { return view ? view->wnd : nullptr; }

// Raises one callback of `view` as the page would; the answer is the
// callback's result as text ("1"/"0" for a navigation, "view"/"none" for a
// new window, the page's answer for a script call), empty for the others.
// Without a registered callback the answer is "unregistered".
STUB_EXPORT const wchar_t* wkeStubFire(wkeWebView view, const char* event, const wchar_t* a, const wchar_t* b) {
    // answer is static so the returned pointer stays valid after return, until the next call
    // overwrites it; newUrl and newTarget are static because the createview callback receives
    // pointers to them.
    static std::wstring answer;
    static wkeStringImpl newUrl;
    static wkeStringImpl newTarget;
    const std::string e = event;
    // Cleared first, so events without a result, and an event name no branch matches, return an
    // empty string.
    answer.clear();
    if (e == "title") {
        if (!view->title) return L"unregistered";
        view->title(view, view->titleParam, a);
    } else if (e == "url") {
        if (!view->url) return L"unregistered";
        view->url(view, view->urlParam, a);
    } else if (e == "alert") {
        if (!view->alert) return L"unregistered";
        view->alert(view, view->alertParam, a);
    } else if (e == "navigation") {
        if (!view->navigation) return L"unregistered";
        // The navigation type is always link click; the callback's bool becomes "1" or "0".
        answer = view->navigation(view, view->navigationParam, WKE_NAVIGATION_TYPE_LINKCLICK, a) ? L"1" : L"0";
    } else if (e == "createview") {
        if (!view->createView) return L"unregistered";
        newUrl.text = a;
        newTarget.text = L"_blank";
        // Only url and target come from the test; the type is link click and the remaining fields
        // are the fixed numbers 0, 0, 640 and 480.
        const wkeNewViewInfo info{WKE_NAVIGATION_TYPE_LINKCLICK, &newUrl, &newTarget, 0, 0, 640, 480};
        answer = view->createView(view, view->createViewParam, &info) ? L"view" : L"none";
    } else if (e == "ready") {
        if (!view->ready) return L"unregistered";
        view->ready(view, view->readyParam);
    } else if (e == "finish") {
        if (!view->finish) return L"unregistered";
        // A null b reports success with a null reason; any b reports failure with b as the reason,
        // so Fire(view, "finish", url, L"refused") raises a failed load.
        view->finish(view, view->finishParam, a, b ? WKE_LOADING_FAILED : WKE_LOADING_SUCCEEDED, b);
    } else if (e == "js") {
        if (!view->js) return L"unregistered";
        // a is passed as the method and b as the content, with a null last argument; the
        // callback's returned text becomes the answer.
        answer = view->js(view, view->jsParam, a, b, nullptr);
    } else if (e == "download") {
        if (!view->download) return L"unregistered";
        view->download(view, view->downloadParam, a);
    }
    return answer.c_str();
}
