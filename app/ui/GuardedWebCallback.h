// CGuardedWebCallback: the base of the program's listeners to its web views
// (DuiLib::IWkeCallback). It implements each callback once, through
// RunHandler, around a protected virtual that may throw:
//
//   OnWkeTitleChange    OnPageTitle
//   OnWkeUrlChange      OnPageUrl
//   OnWkeAlertBox       OnPageAlert
//   OnWkeNavigation     OnPageNavigation   true lets the view load the address
//   OnWkeCreateView     OnPageNewView      the view for a new window; null for none
//   OnWkeLoadingFinish  OnPageLoaded
//   OnWkeJsCall         OnPageScriptCall   the page's answer
//
// Unless overridden, a virtual ignores what it hears, lets every address load
// and makes no new view. A throw is logged once as "<name>::<virtual>
// failed: <text>"; the callback then refuses the navigation, makes no view
// and answers the page with an empty text.
#pragma once

#include "app/ui/HandlerGuard.h"
#include "duilib/WkeWebkitUI.h"

#include <string>

class CGuardedWebCallback : public DuiLib::IWkeCallback {
public:
    // `name`: the deriving class's name for the log (a literal).
    explicit CGuardedWebCallback(const wchar_t* name) noexcept : name_(name) {}

    void OnWkeTitleChange(DuiLib::CWkeWebkitUI* webView, const wchar_t* title) noexcept final;
    void OnWkeUrlChange(DuiLib::CWkeWebkitUI* webView, const wchar_t* url) noexcept final;
    void OnWkeAlertBox(DuiLib::CWkeWebkitUI* webView, const wchar_t* message) noexcept final;
    bool OnWkeNavigation(DuiLib::CWkeWebkitUI* webView, wkeNavigationType type, const wchar_t* url) noexcept final;
    wkeWebView OnWkeCreateView(DuiLib::CWkeWebkitUI* webView, const wkeNewViewInfo* info) noexcept final;
    void OnWkeLoadingFinish(DuiLib::CWkeWebkitUI* webView, const wchar_t* url, wkeLoadingResult result,
                            const wchar_t* failedReason) noexcept final;
    std::wstring OnWkeJsCall(DuiLib::CWkeWebkitUI* webView, const wchar_t* method, const wchar_t* content,
                             wkeJsListener listener) noexcept final;

protected:
    ~CGuardedWebCallback() = default;

    virtual void OnPageTitle(DuiLib::CWkeWebkitUI* webView, const wchar_t* title);
    virtual void OnPageUrl(DuiLib::CWkeWebkitUI* webView, const wchar_t* url);
    virtual void OnPageAlert(DuiLib::CWkeWebkitUI* webView, const wchar_t* message);
    virtual bool OnPageNavigation(DuiLib::CWkeWebkitUI* webView, wkeNavigationType type, const wchar_t* url);
    virtual wkeWebView OnPageNewView(DuiLib::CWkeWebkitUI* webView, const wkeNewViewInfo* info);
    virtual void OnPageLoaded(DuiLib::CWkeWebkitUI* webView, const wchar_t* url, wkeLoadingResult result,
                              const wchar_t* failedReason);
    virtual std::wstring OnPageScriptCall(DuiLib::CWkeWebkitUI* webView, const wchar_t* method,
                                          const wchar_t* content, wkeJsListener listener);

private:
    const wchar_t* name_;
};
