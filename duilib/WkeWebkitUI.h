// CWkeWebkitUI: a web page inside a skinned window. The page itself is a
// child window of the web engine node.dll (duilib/WkeApi.h), made once the
// engine is bound (wkeInitializeEx, duilib/WkeBinding.h) and the control has
// a window; the control keeps that child window over its own place and
// visibility and hands the engine's callbacks to the IWkeCallback set on it.
// Without the engine every operation does nothing. Skins name it "WkeWebkit".
#pragma once

#include "duilib/ControlUI.h"
#include "duilib/WkeApi.h"

namespace DuiLib {

class CWkeWebkitUI;

// What a window learns from its web views, on the views' thread. `webView` is
// the control that reports (not owned).
class DUILIB_API IWkeCallback {
public:
    virtual void OnWkeTitleChange(CWkeWebkitUI* webView, const wchar_t* title) noexcept = 0;
    virtual void OnWkeUrlChange(CWkeWebkitUI* webView, const wchar_t* url) noexcept = 0;
    virtual void OnWkeAlertBox(CWkeWebkitUI* webView, const wchar_t* message) noexcept = 0;
    // True lets the engine load `url`.
    virtual bool OnWkeNavigation(CWkeWebkitUI* webView, wkeNavigationType type, const wchar_t* url) noexcept = 0;
    // The engine view that shows a new window the page asked for; null for none.
    virtual wkeWebView OnWkeCreateView(CWkeWebkitUI* webView, const wkeNewViewInfo* info) noexcept = 0;
    virtual void OnWkeDocumentReady(CWkeWebkitUI* webView) noexcept;
    virtual void OnWkeLoadingFinish(CWkeWebkitUI* webView, const wchar_t* url, wkeLoadingResult result,
                                    const wchar_t* failedReason) noexcept = 0;
    // A page's call into the program; the result is the page's answer.
    virtual std::wstring OnWkeJsCall(CWkeWebkitUI* webView, const wchar_t* method, const wchar_t* content,
                                     wkeJsListener listener) noexcept = 0;
    virtual void OnWkeDownload(CWkeWebkitUI* webView, const wchar_t* url) noexcept;

protected:
    ~IWkeCallback() = default;
};

class DUILIB_API CWkeWebkitUI : public CControlUI {
public:
    CWkeWebkitUI() noexcept;
    ~CWkeWebkitUI() override;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    void Navigate(const std::wstring& url) noexcept;
    // POSTs the first `length` characters of `data`, sent as UTF-8.
    void PostUrl(const std::wstring& url, const std::wstring& data, int length) noexcept;
    void Reload() noexcept;
    void Back() noexcept;
    void Forward() noexcept;
    // `callback` is not owned and must outlive the control or be replaced.
    void SetWkeCallback(IWkeCallback* callback) noexcept { callback_ = callback; }
    // The engine view (owned by the control), made on first use; null while
    // the engine is unbound or the control has no window.
    wkeWebView GetWebView() noexcept;

    void SetPos(RECT rc) noexcept override;
    void SetVisible(bool visible = true) noexcept override;
    void SetInternVisible(bool visible = true) noexcept override;

private:
    void CreateView() noexcept;
    void ShowView() noexcept;

    static void WKE_CALL TitleChanged(wkeWebView, void* param, const wchar_t* title) noexcept;
    static void WKE_CALL UrlChanged(wkeWebView, void* param, const wchar_t* url) noexcept;
    static void WKE_CALL AlertBox(wkeWebView, void* param, const wchar_t* message) noexcept;
    static bool WKE_CALL Navigation(wkeWebView, void* param, wkeNavigationType type, const wchar_t* url) noexcept;
    static wkeWebView WKE_CALL CreateViewRequest(wkeWebView, void* param, const wkeNewViewInfo* info) noexcept;
    static void WKE_CALL DocumentReady(wkeWebView, void* param) noexcept;
    static void WKE_CALL LoadingFinish(wkeWebView, void* param, const wchar_t* url, wkeLoadingResult result,
                                       const wchar_t* failedReason) noexcept;
    static const wchar_t* WKE_CALL JsCall(wkeWebView, void* param, const wchar_t* method, const wchar_t* content,
                                          wkeJsListener listener) noexcept;
    static void WKE_CALL Download(wkeWebView, void* param, const wchar_t* url) noexcept;

    wkeWebView view_ = nullptr;       // owned
    IWkeCallback* callback_ = nullptr;  // not owned
    std::wstring jsAnswer_;           // the last answer handed to the engine
};

}  // namespace DuiLib
