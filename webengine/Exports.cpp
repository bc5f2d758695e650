// The functions node.dll exports: the engine contract of duilib/WkeApi.h, the
// log hook beside it, and the test entries of webengine/EngineTest.h. Each is extern "C" under its
// plain name, checked against its type, and lets nothing escape it.
#include "webengine/Engine.h"
#include "webengine/EngineLog.h"
#include "webengine/EngineTest.h"
#include "webengine/WebView.h"

#include <type_traits>

// extern "C" keeps each name unmangled, so callers find it under its plain name with
// GetProcAddress.
#define NODE_EXPORT extern "C" __declspec(dllexport)

using webengine::LoadRequest;

// The result is dropped. A failed start leaves EngineStarted false, and the next call tries the
// start again.
NODE_EXPORT void WKE_CALL wkeInitializeEx(const wkeSettings* settings) noexcept {
    (void)webengine::StartEngine(settings);
}

// LogFailure writes nothing until a file has been named here, so failures caught before this call
// are not logged.
NODE_EXPORT void WKE_CALL wkeSetLogFile(const wchar_t* path) noexcept { webengine::SetLogFile(path); }

// Applies the settings without starting the engine. Loads begun afterwards see the new proxy
// through CurrentProxy.
NODE_EXPORT void WKE_CALL wkeConfigure(const wkeSettings* settings) noexcept { webengine::ApplySettings(settings); }

NODE_EXPORT wkeWebView WKE_CALL wkeCreateWebWindow(HWND parent, int x, int y, int width, int height) noexcept {
    return wkeWebViewImpl::Create(parent, x, y, width, height);
}

// A null view is ignored here, as in every entry that takes a view.
NODE_EXPORT void WKE_CALL wkeDestroyWebWindow(wkeWebView view) noexcept {
    if (view) view->Destroy();
}

NODE_EXPORT void WKE_CALL wkeMoveWindow(wkeWebView view, int x, int y, int width, int height) noexcept {
    if (view) view->Move(x, y, width, height);
}

NODE_EXPORT void WKE_CALL wkeShowWindow(wkeWebView view, bool show) noexcept {
    if (view) view->Show(show);
}

// Building the request and navigating can throw, and an exception must not cross the C boundary.
// So it is logged, and the call does nothing more.
NODE_EXPORT void WKE_CALL wkeLoadURLW(wkeWebView view, const wchar_t* url) noexcept try {
    if (view && url) view->Navigate(LoadRequest::Get(url), WKE_NAVIGATION_TYPE_OTHER);
} catch (...) {
    webengine::LogFailure(L"wkeLoadURLW");
}

// A body is copied only for non-null data with a positive length. Otherwise the POST goes out with
// an empty body; for example, length -1 sends nothing.
NODE_EXPORT void WKE_CALL wkePostURLW(wkeWebView view, const wchar_t* url, const char* data, int length) noexcept try {
    if (!view || !url) return;
    std::string body;
    if (data && length > 0) body.assign(data, static_cast<size_t>(length));
    view->Navigate(LoadRequest::Post(url, std::move(body)), WKE_NAVIGATION_TYPE_OTHER);
} catch (...) {
    webengine::LogFailure(L"wkePostURLW");
}

NODE_EXPORT void WKE_CALL wkeReload(wkeWebView view) noexcept {
    if (view) view->Reload();
}

// The && means a null view answers false without any call.
NODE_EXPORT bool WKE_CALL wkeGoBack(wkeWebView view) noexcept { return view && view->GoBack(); }

NODE_EXPORT bool WKE_CALL wkeGoForward(wkeWebView view) noexcept { return view && view->GoForward(); }

NODE_EXPORT void WKE_CALL wkeSetZoomFactor(wkeWebView view, float factor) noexcept {
    if (view) view->SetZoom(factor);
}

// A null view answers 0.
NODE_EXPORT float WKE_CALL wkeGetZoomFactor(wkeWebView view) noexcept { return view ? view->Zoom() : 0.0f; }

NODE_EXPORT void WKE_CALL wkeSetDebugConfig(wkeWebView view, const char* name, const char* value) noexcept {
    if (view) view->SetDebugConfig(name, value);
}

NODE_EXPORT void WKE_CALL wkeSetCookieJarPath(wkeWebView view, const wchar_t* path) noexcept {
    if (view) view->SetCookieFolder(path);
}

// The pointer refers to the string object's own storage, so it lives only as long as that object's
// text does.
NODE_EXPORT const wchar_t* WKE_CALL wkeGetStringW(wkeString string) noexcept {
    return string ? string->text.c_str() : nullptr;
}

// Each On entry replaces the view's one callback of that kind with the function and param pair. A
// null callback is stored as given.
NODE_EXPORT void WKE_CALL wkeOnTitleChanged(wkeWebView view, wkeTitleChangedCallback callback, void* param) noexcept {
    if (view) view->callbacks.title = {callback, param};
}

NODE_EXPORT void WKE_CALL wkeOnURLChanged(wkeWebView view, wkeURLChangedCallback callback, void* param) noexcept {
    if (view) view->callbacks.url = {callback, param};
}

NODE_EXPORT void WKE_CALL wkeOnAlertBox(wkeWebView view, wkeAlertBoxCallback callback, void* param) noexcept {
    if (view) view->callbacks.alert = {callback, param};
}

NODE_EXPORT void WKE_CALL wkeOnNavigation(wkeWebView view, wkeNavigationCallback callback, void* param) noexcept {
    if (view) view->callbacks.navigation = {callback, param};
}

NODE_EXPORT void WKE_CALL wkeOnCreateView(wkeWebView view, wkeCreateViewCallback callback, void* param) noexcept {
    if (view) view->callbacks.createView = {callback, param};
}

NODE_EXPORT void WKE_CALL wkeOnDocumentReady(wkeWebView view, wkeDocumentReadyCallback callback,
                                             void* param) noexcept {
    if (view) view->callbacks.ready = {callback, param};
}

NODE_EXPORT void WKE_CALL wkeOnLoadingFinish(wkeWebView view, wkeLoadingFinishCallback callback,
                                             void* param) noexcept {
    if (view) view->callbacks.finish = {callback, param};
}

NODE_EXPORT void WKE_CALL wkeOnJsCall(wkeWebView view, wkeJsCallCallback callback, void* param) noexcept {
    if (view) view->callbacks.jsCall = {callback, param};
}

NODE_EXPORT void WKE_CALL wkeOnDownload(wkeWebView view, wkeDownloadCallback callback, void* param) noexcept {
    if (view) view->callbacks.download = {callback, param};
}

// Test entries.

NODE_EXPORT void WKE_CALL wkeTestRaiseScriptCall(wkeWebView view, const wchar_t* method,
                                                 const wchar_t* content) noexcept {
    // Each test entry forwards to the view, which delivers what it raises through the same
    // callbacks as a load's events.
    if (view) view->RaiseScriptCall(method, content);
}

NODE_EXPORT void WKE_CALL wkeTestRaiseAlert(wkeWebView view, const wchar_t* message) noexcept {
    if (view) view->RaiseAlert(message);
}

NODE_EXPORT void WKE_CALL wkeTestRaiseNewWindow(wkeWebView view, const wchar_t* url) noexcept {
    if (view) view->RaiseNewWindow(url);
}

NODE_EXPORT void WKE_CALL wkeTestRaiseDownload(wkeWebView view, const wchar_t* url) noexcept {
    if (view) view->RaiseDownload(url);
}

NODE_EXPORT const wchar_t* WKE_CALL wkeTestGetTitle(wkeWebView view) noexcept {
    // Returns the c_str() of the page content's own title, so the pointer depends on that string
    // and not on a copy.
    return view ? view->Page().Content().title.c_str() : nullptr;
}

NODE_EXPORT int WKE_CALL wkeTestGetLineCount(wkeWebView view) noexcept {
    return view ? static_cast<int>(view->Page().Content().lines.size()) : 0;
}

NODE_EXPORT const wchar_t* WKE_CALL wkeTestGetLine(wkeWebView view, int index) noexcept {
    // A negative index is turned away before the cast to size_t, where it would wrap to a huge
    // value.
    if (!view || index < 0) return nullptr;
    const std::vector<std::wstring>& lines = view->Page().Content().lines;
    return static_cast<size_t>(index) < lines.size() ? lines[static_cast<size_t>(index)].c_str() : nullptr;
}

NODE_EXPORT int WKE_CALL wkeTestGetStatus(wkeWebView view) noexcept {
    // A null view answers 0, like a page that has no status.
    return view ? static_cast<int>(view->Page().Content().status) : 0;
}

NODE_EXPORT int WKE_CALL wkeTestGetTextHeight(wkeWebView view) noexcept {
    // The height comes from the page's own layout, so it reflects the view's current zoom.
    return view ? view->Page().TextHeight() : 0;
}

NODE_EXPORT const wchar_t* WKE_CALL wkeTestGetScriptAnswer(wkeWebView view) noexcept {
    // Points into the view's stored answer, which the next script call replaces.
    return view ? view->ScriptAnswer().c_str() : nullptr;
}

// The definitions above have the contract's types.
static_assert(std::is_same_v<decltype(&wkeInitializeEx), wkeInitializeExProc>);
// Each assertion fails the build if an export's type differs from the contract's pointer type. The
// type includes its parameters, its result and its noexcept.
static_assert(std::is_same_v<decltype(&wkeConfigure), wkeConfigureProc>);
static_assert(std::is_same_v<decltype(&wkeSetLogFile), wkeSetLogFileProc>);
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
static_assert(std::is_same_v<decltype(&wkeSetDebugConfig), wkeSetDebugConfigProc>);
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
// The test entries are checked in the same way against the types tests use with GetProcAddress.
static_assert(std::is_same_v<decltype(&wkeTestRaiseScriptCall), wkeTestRaiseScriptCallProc>);
static_assert(std::is_same_v<decltype(&wkeTestRaiseAlert), wkeTestRaiseAlertProc>);
static_assert(std::is_same_v<decltype(&wkeTestRaiseNewWindow), wkeTestRaiseNewWindowProc>);
static_assert(std::is_same_v<decltype(&wkeTestRaiseDownload), wkeTestRaiseDownloadProc>);
static_assert(std::is_same_v<decltype(&wkeTestGetTitle), wkeTestGetTitleProc>);
static_assert(std::is_same_v<decltype(&wkeTestGetLineCount), wkeTestGetLineCountProc>);
static_assert(std::is_same_v<decltype(&wkeTestGetLine), wkeTestGetLineProc>);
static_assert(std::is_same_v<decltype(&wkeTestGetStatus), wkeTestGetStatusProc>);
static_assert(std::is_same_v<decltype(&wkeTestGetTextHeight), wkeTestGetTextHeightProc>);
static_assert(std::is_same_v<decltype(&wkeTestGetScriptAnswer), wkeTestGetScriptAnswerProc>);
