/*
 * Runs the page dialog declared beside it. OnSkinBuilt starts the engine, finds the skin's
 * controls and loads the start address into the "ie" view, by GET or as a POST split at the first
 * "?"; "ieNewTab" takes the windows that pages open. After that the engine's callbacks steer the
 * dialog: navigations may be blocked or sent to the system browser, finished loads switch the
 * "step" tab, and script calls run a small set of commands. OpenBrowserDialog builds, shows and
 * frees one dialog.
 */
#include "app/online/WebBrowserDlg.h"

#include "app/ui/MessageBoxes.h"
#include "app/ui/WebPages.h"
#include "core/LangFile.h"
#include "core/Log.h"
#include "duilib/WkeBinding.h"

#include <cwchar>
#include <memory>

using DuiLib::CControlUI;
using DuiLib::CWkeWebkitUI;

namespace {

// The dialog's style for pages: a visible overlapped window with a frame the
// skin replaces; the window-edge extended style.
constexpr DWORD kBrowserStyle = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
static_assert(kBrowserStyle == 0x10CF0000, "the page dialog's window style");
constexpr DWORD kBrowserExStyle = WS_EX_WINDOWEDGE;
static_assert(kBrowserExStyle == 0x100, "the page dialog's extended style");
constexpr UINT kResizeFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
static_assert(kResizeFlags == 22, "the flags of a resize asked by the page");

// A null text from the engine becomes an empty string, so the callbacks can pass it on without
// checks.
std::wstring TextOf(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

}  // namespace

CWebBrowserDlg::CWebBrowserDlg(std::wstring url, bool postMode)
    : MyBaseWindow(L"CWebBrowserDlg"), CGuardedWebCallback(L"CWebBrowserDlg"), startUrl(std::move(url)),
      postMode(postMode) {}

CWebBrowserDlg::~CWebBrowserDlg() = default;

// Only "WkeWebkit2" is made here; null lets the builder make every other class.
CControlUI* CWebBrowserDlg::MakeControl(const wchar_t* className) {
    if (!className || wcscmp(className, L"WkeWebkit2") != 0) return nullptr;
    return new CWkeWebkitUI;
}

void CWebBrowserDlg::SetCaption(const wchar_t* text) noexcept {
    if (!text) return;
    // Runs through RunHandler, so a throw from the skin lookup is logged under this name and does
    // not leave this noexcept method.
    RunHandler(L"CWebBrowserDlg::SetCaption", [&] {
        if (CControlUI* caption = m_pm.FindControl(L"caption")) caption->SetText(text);
    });
}

void CWebBrowserDlg::OnSkinBuilt() {
    CenterWindow();
    // Without the engine nothing can be shown, so the dialog closes with 1 right after the error
    // box.
    if (!DuiLib::wkeInitializeEx(nullptr)) {
        LangErrorBox(L"InitNodeDllFailed", GetHWND());
        Close(1);
        return;
    }
    const auto view = [this](const wchar_t* name) {
        CControlUI* c = m_pm.FindControl(name);
        return c ? static_cast<CWkeWebkitUI*>(c->GetInterface(L"WkeWebkit")) : nullptr;
    };
    if (CControlUI* c = m_pm.FindControl(L"step")) stepTab = static_cast<DuiLib::CTabLayoutUI*>(c->GetInterface(L"TabLayout"));
    urlEdit = m_pm.FindControl(L"urlEdit");
    statusBar = m_pm.FindControl(L"statusbar");
    webView = view(L"ie");
    if (webView) {
        // The callback is set before the first navigation.
        webView->SetWkeCallback(this);
        if (!startUrl.empty()) {
            if (postMode) {
                const size_t query = startUrl.find(L'?');
                // A post without a body to send loads nothing at all.
                if (query == std::wstring::npos) return;
                postData = startUrl.substr(query + 1);
                startUrl.erase(query);
                webView->PostUrl(startUrl, postData, static_cast<int>(postData.size()));
            } else {
                webView->Navigate(startUrl);
            }
            // The zoom is only applied when a start address was loaded.
            ApplyDpiZoom(webView);
        }
    }
    newTabView = view(L"ieNewTab");
    if (newTabView) {
        newTabView->SetWkeCallback(this);
        ApplyDpiZoom(newTabView);
    }
    ApplyProxy(L"");
}

// At 144 DPI the factor is 144 / 96 = 1.5; at 96 DPI or below the engine's own zoom is left as it
// is. The engine's exports are checked because they may be null.
void CWebBrowserDlg::ApplyDpiZoom(CWkeWebkitUI* view) noexcept {
    const int dpi = m_pm.GetDPIObj()->GetDPI();
    if (!view || !DuiLib::wkeSetZoomFactor || dpi <= 96) return;
    if (wkeWebView engineView = view->GetWebView()) {
        DuiLib::wkeSetZoomFactor(engineView, static_cast<float>(dpi) / 96.0f);
    }
}

void CWebBrowserDlg::ApplyProxy(const wchar_t* url) noexcept {
    // The url is only checked for null; the same setting is applied for every address.
    if (!url || !DuiLib::wkeConfigure) return;
    // Pages always go direct: the engine must not pick up a proxy of the
    // system or the environment.
    wkeSettings settings{};
    settings.mask = WKE_SETTING_PROXY;
    settings.proxy.type = WKE_PROXY_NONE;
    DuiLib::wkeConfigure(&settings);
}

// The step is added to each view's current factor, so +0.1 on 1.5 gives 1.6. Only the main view
// gets the smallest text size.
void CWebBrowserDlg::AdjustZoom(float step) noexcept {
    if (!DuiLib::wkeGetZoomFactor || !DuiLib::wkeSetZoomFactor) return;
    for (CWkeWebkitUI* view : {webView, newTabView}) {
        if (!view) continue;
        if (wkeWebView engineView = view->GetWebView()) {
            DuiLib::wkeSetZoomFactor(engineView, DuiLib::wkeGetZoomFactor(engineView) + step);
        }
    }
    if (webView && DuiLib::wkeSetDebugConfig) {
        if (wkeWebView engineView = webView->GetWebView()) {
            DuiLib::wkeSetDebugConfig(engineView, "minimumFontSize", "8");
        }
    }
}

void CWebBrowserDlg::OnNotify(DuiLib::TNotifyUI& msg) {
    // Enter in the address field acts like "btnGo"; the base class still sees every notification.
    if (msg.sType == DuiLib::DUI_MSGTYPE_RETURN && msg.pSender && msg.pSender->GetName() == L"urlEdit") {
        NavigateToAddressBar();
    }
    MyBaseWindow::OnNotify(msg);
}

void CWebBrowserDlg::OnClickControl(DuiLib::TNotifyUI& msg) {
    const std::wstring name = msg.pSender ? msg.pSender->GetName() : std::wstring();
    // "btnClose" returns at once. The other buttons are matched by name one after another, and the
    // web view buttons do nothing while there is no view.
    if (name == L"btnClose") {
        Close(1);
        return;
    }
    if (name == L"btnBack" && webView) webView->Back();
    if (name == L"btnforward" && webView) webView->Forward();
    if (name == L"btnGo") NavigateToAddressBar();
    if (name == L"btnRefresh" && webView) webView->Reload();
}

void CWebBrowserDlg::NavigateToAddressBar() {
    if (urlEdit && webView) webView->Navigate(urlEdit->GetText());
}

void CWebBrowserDlg::OnPageUrl(CWkeWebkitUI*, const wchar_t* url) { ApplyProxy(url); }

void CWebBrowserDlg::ShowAlert(const wchar_t* message) {
    ShowMessageDlg(GetHWND(), TextOf(message), GetLangString(L"Error", L"Message"), MB_ICONERROR, false);
}

void CWebBrowserDlg::OnPageAlert(CWkeWebkitUI*, const wchar_t* message) { ShowAlert(message); }

// Returning false stops the navigation. A null address is let through, and "about:blank" is always
// stopped. The address is compared with the start address without regard to case.
bool CWebBrowserDlg::OnPageNavigation(CWkeWebkitUI*, wkeNavigationType, const wchar_t* url) {
    if (!url) return true;
    if (wcscmp(url, L"about:blank") == 0) return false;
    if (openLinksOutside && _wcsicmp(url, startUrl.c_str()) != 0) {
        OpenUrl(url, GetHWND());
        return false;
    }
    DebugTrace(L"Navigat to %s\n", url);
    ApplyProxy(url);
    return true;
}

wkeWebView CWebBrowserDlg::OnPageNewView(CWkeWebkitUI*, const wkeNewViewInfo* info) {
    if (!info || !DuiLib::wkeGetStringW || !newTabView) return nullptr;
    const wchar_t* url = DuiLib::wkeGetStringW(info->url);
    if (!url) return nullptr;
    // Resetting the flag makes the first successful load after this show tab 2 in OnPageLoaded.
    loadSettled = 0;
    newTabView->Navigate(url);
    // The page's new window shows in "ieNewTab"; the engine makes none.
    return nullptr;
}

// A failed load selects tab 1. A successful load selects tab 2 only while loadSettled is 0, which
// is after OnPageNewView. After every load the flag goes back to 1, so later loads leave the tab
// as it is.
void CWebBrowserDlg::OnPageLoaded(CWkeWebkitUI*, const wchar_t*, wkeLoadingResult result, const wchar_t*) {
    if (stepTab) {
        if (result == WKE_LOADING_FAILED) (void)stepTab->SelectItem(1);
        else if (result == WKE_LOADING_SUCCEEDED && loadSettled == 0) (void)stepTab->SelectItem(2);
    }
    loadSettled = 1;
}

std::wstring CWebBrowserDlg::OnPageScriptCall(CWkeWebkitUI*, const wchar_t* method, const wchar_t* content,
                                              wkeJsListener) {
    // The raw method text is kept before the command runs, so a JSON reply stays readable after
    // the WM_CLOSE it triggers.
    lastScriptCall = TextOf(method);
    RunScriptCommand(lastScriptCall, TextOf(content));
    return {};
}

void CWebBrowserDlg::RunScriptCommand(const std::wstring& method, const std::wstring& content) {
    // A method starting with "{" is a reply and not a command. The close is posted, so the dialog
    // closes after this callback has returned.
    if (!method.empty() && method[0] == L'{') {
        // A page login's reply: the opener reads it from lastScriptCall.
        PostMessageW(GetHWND(), WM_CLOSE, 0, 0);
    } else if (method == L"SetWindowSize") {
        wchar_t* end = nullptr;
        const long width = wcstol(content.c_str(), &end, 10);
        // The height starts after the one character that ended the width.
        const wchar_t* height = (end && *end) ? end + 1 : end;
        ResizeClientDpi(static_cast<int>(width), static_cast<int>(wcstol(height, nullptr, 10)), kResizeFlags);
        CenterWindow();
    } else if (method == L"alert") {
        ShowAlert(content.c_str());
    } else if (method == L"CloseWindow") {
        PostMessageW(GetHWND(), WM_CLOSE, 0, 0);
    } else if (method == L"OpenURL") {
        OpenUrl(content, GetHWND());
    }
}

// The unique_ptr frees the dialog when Create fails and again after ShowModal returns, so no
// caller keeps it.
void OpenBrowserDialog(HWND owner, const std::wstring& url, const std::wstring& title) {
    auto dialog = std::make_unique<CWebBrowserDlg>(url, false);
    if (!dialog->Create(owner, title.c_str(), kBrowserStyle, kBrowserExStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT)) {
        return;
    }
    dialog->SetCaption(title.c_str());
    dialog->ShowModal();
}
