/*
 * Forwards each IWkeCallback notification from a web view to its protected On* virtual inside
 * RunHandler, and logs a throw under this listener's name and that virtual. Each virtual's body
 * here is the do-nothing default. Callbacks that return a value give RunHandler the value to use
 * when the virtual throws: false, a null view or an empty string.
 */
#include "app/ui/GuardedWebCallback.h"

using DuiLib::CWkeWebkitUI;

void CGuardedWebCallback::OnWkeTitleChange(CWkeWebkitUI* webView, const wchar_t* title) noexcept {
    RunHandler(HandlerName{name_, L"OnPageTitle"}, [&] { OnPageTitle(webView, title); });
}

void CGuardedWebCallback::OnWkeUrlChange(CWkeWebkitUI* webView, const wchar_t* url) noexcept {
    RunHandler(HandlerName{name_, L"OnPageUrl"}, [&] { OnPageUrl(webView, url); });
}

void CGuardedWebCallback::OnWkeAlertBox(CWkeWebkitUI* webView, const wchar_t* message) noexcept {
    RunHandler(HandlerName{name_, L"OnPageAlert"}, [&] { OnPageAlert(webView, message); });
}

bool CGuardedWebCallback::OnWkeNavigation(CWkeWebkitUI* webView, wkeNavigationType type, const wchar_t* url) noexcept {
    // On a throw the answer is false, so an address that no handler finished judging is not
    // loaded.
    return RunHandler(HandlerName{name_, L"OnPageNavigation"}, false,
                      [&] { return OnPageNavigation(webView, type, url); });
}

wkeWebView CGuardedWebCallback::OnWkeCreateView(CWkeWebkitUI* webView, const wkeNewViewInfo* info) noexcept {
    // The cast gives RunHandler's Result the type wkeWebView. A bare nullptr would deduce
    // std::nullptr_t, and the body's wkeWebView could not be returned as that.
    return RunHandler(HandlerName{name_, L"OnPageNewView"}, static_cast<wkeWebView>(nullptr),
                      [&] { return OnPageNewView(webView, info); });
}

void CGuardedWebCallback::OnWkeLoadingFinish(CWkeWebkitUI* webView, const wchar_t* url, wkeLoadingResult result,
                                             const wchar_t* failedReason) noexcept {
    RunHandler(HandlerName{name_, L"OnPageLoaded"}, [&] { OnPageLoaded(webView, url, result, failedReason); });
}

std::wstring CGuardedWebCallback::OnWkeJsCall(CWkeWebkitUI* webView, const wchar_t* method, const wchar_t* content,
                                              wkeJsListener listener) noexcept {
    // std::wstring() fixes Result as std::wstring, whose move constructor does not throw, as
    // RunHandler's static_assert requires.
    return RunHandler(HandlerName{name_, L"OnPageScriptCall"}, std::wstring(),
                      [&] { return OnPageScriptCall(webView, method, content, listener); });
}

void CGuardedWebCallback::OnPageTitle(CWkeWebkitUI*, const wchar_t*) {}

void CGuardedWebCallback::OnPageUrl(CWkeWebkitUI*, const wchar_t*) {}

void CGuardedWebCallback::OnPageAlert(CWkeWebkitUI*, const wchar_t*) {}

bool CGuardedWebCallback::OnPageNavigation(CWkeWebkitUI*, wkeNavigationType, const wchar_t*) { return true; }

wkeWebView CGuardedWebCallback::OnPageNewView(CWkeWebkitUI*, const wkeNewViewInfo*) { return nullptr; }

void CGuardedWebCallback::OnPageLoaded(CWkeWebkitUI*, const wchar_t*, wkeLoadingResult, const wchar_t*) {}

std::wstring CGuardedWebCallback::OnPageScriptCall(CWkeWebkitUI*, const wchar_t*, const wchar_t*, wkeJsListener) {
    return {};
}
