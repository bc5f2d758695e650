// CWebBrowserDlg: a modal dialog showing one web page in the web engine
// (node.dll, through DuiLib::CWkeWebkitUI), for the feedback page and the QQ
// login page. The page talks to the program through script calls; the
// dialog answers a fixed set of commands (its size, an alert, closing,
// opening an address in the system browser) and keeps the last call's
// method text for its opener: a page login hands its JSON reply back by
// calling with that reply, which also closes the dialog.
//
// Shown as: construct, SetCaption, SetOpenLinksOutside, Create, ShowModal,
// read lastScriptCall, delete (the opener owns the object).
#pragma once

#include "app/ui/GuardedWebCallback.h"
#include "app/ui/MyBaseWindow.h"

#include <string>

class CWebBrowserDlg : public MyBaseWindow, public CGuardedWebCallback {
public:
    // `postMode` loads the part of `url` before the first "?" with a POST
    // of the part after it.
    CWebBrowserDlg(std::wstring url, bool postMode);
    ~CWebBrowserDlg() override;
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_webbrowser.xml"; }

    // The text of the control "caption"; null changes nothing.
    void SetCaption(const wchar_t* text) noexcept;
    // Navigations away from the start address go to the system browser.
    void SetOpenLinksOutside(bool outside) noexcept { openLinksOutside = outside; }
    // Changes the zoom of both views by `step`, with a smallest text size.
    void AdjustZoom(float step) noexcept;

    // The method text of the page's last script call (the opener reads it
    // after the dialog has closed).
    std::wstring lastScriptCall;

protected:
    // "WkeWebkit2" is the skin's web view; the builder makes the rest.
    DuiLib::CControlUI* MakeControl(const wchar_t* className) override;
    void OnSkinBuilt() override;
    void OnNotify(DuiLib::TNotifyUI& msg) override;
    void OnClickControl(DuiLib::TNotifyUI& msg) override;

    void OnPageUrl(DuiLib::CWkeWebkitUI* webView, const wchar_t* url) override;
    void OnPageAlert(DuiLib::CWkeWebkitUI* webView, const wchar_t* message) override;
    bool OnPageNavigation(DuiLib::CWkeWebkitUI* webView, wkeNavigationType type, const wchar_t* url) override;
    wkeWebView OnPageNewView(DuiLib::CWkeWebkitUI* webView, const wkeNewViewInfo* info) override;
    void OnPageLoaded(DuiLib::CWkeWebkitUI* webView, const wchar_t* url, wkeLoadingResult result,
                      const wchar_t* failedReason) override;
    std::wstring OnPageScriptCall(DuiLib::CWkeWebkitUI* webView, const wchar_t* method, const wchar_t* content,
                                  wkeJsListener listener) override;

private:
    void ApplyDpiZoom(DuiLib::CWkeWebkitUI* view) noexcept;
    void ApplyProxy(const wchar_t* url) noexcept;
    void ShowAlert(const wchar_t* message);
    void RunScriptCommand(const std::wstring& method, const std::wstring& content);
    void NavigateToAddressBar();

    int loadSettled = 1;  // 0 while a new window's page loads in "ieNewTab"
    bool openLinksOutside = false;
    std::wstring startUrl;
    std::wstring postData;
    DuiLib::CTabLayoutUI* stepTab = nullptr;
    DuiLib::CWkeWebkitUI* webView = nullptr;
    DuiLib::CWkeWebkitUI* newTabView = nullptr;
    DuiLib::CControlUI* urlEdit = nullptr;
    DuiLib::CControlUI* statusBar = nullptr;
    bool postMode;
};

// The opener of app/ui/WebPages.h: the page in a modal browser dialog over
// `owner` with `title` as window text and caption. The start-up installs it
// once with SetBrowserDialogOpener.
void OpenBrowserDialog(HWND owner, const std::wstring& url, const std::wstring& title);
