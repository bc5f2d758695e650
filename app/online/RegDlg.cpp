/*
 * Runs the login dialog's three ways in: the phone number with an SMS code, the QR page in the
 * embedded web view, and the QQ page in a modal browser dialog. Each login that is accepted leads
 * to StartCompletion, which runs QueryUserInfo on a thread of its own. That thread reports back
 * through the shared post slot, opened when the window is created and closed when it is destroyed,
 * and tells the owner directly with WM_LOGIN_CHANGED. A one-second timer keeps the send-code
 * button disabled for 120 ticks after an SMS goes out. reloadsInARow caps the reloads of the QR
 * page for replies that cannot be parsed.
 */
#include "app/online/RegDlg.h"

#include "app/online/WebBrowserDlg.h"
#include "app/ui/AppMessages.h"
#include "app/ui/HandlerGuard.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/PostSlot.h"
#include "app/ui/WebPages.h"
#include "core/base/Log.h"
#include "core/base/OneShotThreads.h"
#include "core/config/AppContext.h"
#include "core/config/LangFile.h"
#include "core/config/LangFormat.h"
#include "core/config/MessageKeys.h"
#include "duilib/WkeBinding.h"
#include "services/AccountApi.h"
#include "services/ServerUrls.h"
#include "services/ServiceReply.h"
#include "services/UserSession.h"

#include <memory>

using DuiLib::CControlUI;
using DuiLib::CWkeWebkitUI;

namespace {

// The countdown ticks once a second for 120 ticks: the button shows 120 down to 1 and becomes
// usable again after the tick that shows 1.
constexpr UINT_PTR kCountdownTimer = 100;
constexpr UINT kCountdownPeriod = 1000;
constexpr int32_t kCountdownSeconds = 120;
// A number is accepted by its length alone, exactly 11 characters; its characters are not checked.
constexpr size_t kPhoneLength = 11;
// From this main-monitor DPI on, the QR page is zoomed to the DPI.
constexpr int kZoomFromDpi = 168;
// The QQ page's window: visible, overlapped, window edge.
constexpr DWORD kQqPageStyle = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
static_assert(kQqPageStyle == 0x10CF0000, "the QQ page's window style");
constexpr DWORD kQqPageExStyle = WS_EX_WINDOWEDGE;
static_assert(kQqPageExStyle == 0x100, "the QQ page's extended style");
// Reloads of the QR page in a row for replies that cannot be read: a page
// that only ever hands back such replies must not reload for ever.
constexpr int kMaxReloadsInARow = 3;

// The two windows the completion thread reports to.
struct CompletionWindows {
    // Shared with the dialog, so the slot outlives the dialog object. The owner is a plain handle
    // that the thread checks with IsWindow before using it.
    std::shared_ptr<CPostSlot> dialog;
    HWND owner;
};

// A page login address (QR or QQ) for this machine and install.
std::wstring PageLoginUrl(const std::wstring& pattern) {
    // Fills the pattern's slots in order with the ad id, the machine code, the partner id and the
    // product id as text.
    const UserSession session = CopyUserSession();
    return FillTemplate(pattern, {session.adId, session.machineCode, session.partnerId,
                                  std::to_wstring(session.productId)});
}

// Null for a missing control or for one that is not a tab layout, so callers only need to test the
// result.
DuiLib::CTabLayoutUI* TabOf(CControlUI* control) {
    return control ? static_cast<DuiLib::CTabLayoutUI*>(control->GetInterface(L"TabLayout")) : nullptr;
}

}  // namespace

CRegDlg::CRegDlg(HWND owner)
    : MyBaseWindow(L"CRegDlg", WindowOwner::kWindow), CGuardedWebCallback(L"CRegDlg"), owner(owner),
      countdown(kCountdownSeconds) {}

// A completion thread still running is left to finish on its own: it holds
// no pointer to the dialog.
CRegDlg::~CRegDlg() = default;

LRESULT CRegDlg::OnCreateWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    const LRESULT result = MyBaseWindow::OnCreateWindow(msg, wParam, lParam, handled);
    // The post slot opens only when the base creation succeeded (0), so a completion never posts
    // to a window that failed to come up.
    if (result == 0) posts->Open(GetHWND());
    return result;
}

LRESULT CRegDlg::OnDestroyWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    ::KillTimer(GetHWND(), kCountdownTimer);
    posts->Close();  // a completion that ends from here on reports to nobody
    return MyBaseWindow::OnDestroyWindow(msg, wParam, lParam, handled);
}

void CRegDlg::InitWindow(DuiLib::TNotifyUI&) {
    sendCodeButton = m_pm.FindControl(L"btnSendVeryfyCode");
    if (CControlUI* view = m_pm.FindControl(L"ie")) webView = static_cast<CWkeWebkitUI*>(view->GetInterface(L"WkeWebkit"));
    // Without the web engine the QR page cannot show: an error box appears, then a posted close
    // ends the dialog once the init has returned.
    if (!DuiLib::wkeInitializeEx(nullptr)) {
        LangErrorBox(L"InitNodeDllFailed", GetHWND());
        PostMessageW(GetHWND(), WM_CLOSE, 0, 0);
        return;
    }
    if (!webView) return;
    wkeWebView view = webView->GetWebView();
    // The cookie-jar and zoom exports are function pointers that are tested before each call; the
    // cookies go to the user data folder.
    if (view && DuiLib::wkeSetCookieJarPath) DuiLib::wkeSetCookieJarPath(view, UserDataFolder.c_str());
    webView->SetWkeCallback(this);
    const int dpi = mainMonitorDpi();
    // The zoom is dpi/96. At 168 DPI the page gets 1.75; below 168, for example at 144, it is not
    // zoomed at all.
    if (view && DuiLib::wkeSetZoomFactor && dpi >= kZoomFromDpi) {
        DuiLib::wkeSetZoomFactor(view, static_cast<float>(dpi / 96.0));
    }
    webView->Navigate(PageLoginUrl(ServerUrls.QrLoginUrl));
}

void CRegDlg::OnClickControl(DuiLib::TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose") Close(1);
    else if (name == L"btnMobileLogin") LoginBySms();
    else if (name == L"btnQQ") OpenQqLogin();
    else if (name == L"btnSendVeryfyCode") SendSmsCode();
    else if (name == L"btnRefresh") RefreshQrLogin();
    else if (name == L"btnWechat") SelectLoginTab(1, L"tabStep");
    else if (name == L"btnPhone") SelectLoginTab(0, L"tabStep");
    else if (name == L"btnServiceAgreement") OpenUrl(ServerUrls.AgreementPageUrl, GetHWND());
    else if (name == L"btnPrivacyAgreement") OpenUrl(ServerUrls.PrivacyPageUrl, GetHWND());
}

void CRegDlg::SelectLoginTab(int page, const wchar_t* tabName) {
    DuiLib::CTabLayoutUI* tab = TabOf(m_pm.FindControl(tabName));
    if (!tab) return;
    // Only tabStep swaps the two switch buttons, each of which offers the other page: page 0
    // (phone) shows btnWechat, and page 1 shows btnPhone.
    if (wcscmp(tabName, L"tabStep") == 0 && (page == 0 || page == 1)) {
        if (CControlUI* phone = m_pm.FindControl(L"btnPhone")) phone->SetVisible(page == 1);
        if (CControlUI* wechat = m_pm.FindControl(L"btnWechat")) wechat->SetVisible(page == 0);
    }
    (void)tab->SelectItem(page);
}

void CRegDlg::ShowQrLogin() {
    // Goes back to item 0 of tabQCode before loading. A failed load selects item 1, and a script
    // reply from the page selects item 2.
    if (DuiLib::CTabLayoutUI* tab = TabOf(m_pm.FindControl(L"tabQCode"))) (void)tab->SelectItem(0);
    if (webView) webView->Navigate(PageLoginUrl(ServerUrls.QrLoginUrl));
}

void CRegDlg::RefreshQrLogin() {
    // Clearing the counter gives the page its three reloads again after the user's own refresh.
    reloadsInARow = 0;
    ShowQrLogin();
}

void CRegDlg::ShowFailure(const std::wstring& message) {
    // An empty text stands for a reply without a message and shows the network-lost box instead.
    if (message.empty()) LangErrorBoxB64(MsgKeyErrNetworkLost, GetHWND());
    else ShowMessageDlg(GetHWND(), message, GetLangString(L"Error", L"Message"), MB_ICONERROR, false);
}

bool CRegDlg::ReadPhone(std::wstring& phone) {
    // On a wrong length the focus goes back to the number's edit after the error box.
    phone = GetDlgItemTextW(L"edtMobile");
    if (phone.size() == kPhoneLength) return true;
    LangErrorBoxB64(MsgKeyInvalidMobile, GetHWND());
    (void)SetFocus(L"edtMobile");
    return false;
}

void CRegDlg::SendSmsCode() {
    std::wstring phone;
    if (!ReadPhone(phone)) return;
    std::wstring message;
    // The request runs on the UI thread. On failure the button stays enabled and no countdown
    // starts.
    if (!::SendSmsCode(phone, message)) {
        ShowFailure(message);
        return;
    }
    LangMessageBoxB64(MsgKeyVerifySendByPhone, GetHWND(), MB_ICONINFORMATION);
    if (sendCodeButton) sendCodeButton->SetEnabled(false);
    if (!::SetTimer(GetHWND(), kCountdownTimer, kCountdownPeriod, nullptr)) WriteLogLine(L"the SMS countdown could not start");
}

LRESULT CRegDlg::OnTimerTick(UINT, WPARAM wParam, LPARAM, bool& handled) {
    // Timers other than the countdown are passed on as unhandled.
    if (wParam != kCountdownTimer) {
        handled = false;
        return 0;
    }
    if (sendCodeButton) sendCodeButton->SetText(FormatLangText(GetLangString(L"CpatchaValidTime", L"UI"), {countdown}));
    // For example, the tick that shows 1 takes the count to 0. That stops the timer, resets the
    // count to 120 and brings back the send button with its send-again text.
    if (--countdown > 0) return 0;
    ::KillTimer(GetHWND(), kCountdownTimer);
    countdown = kCountdownSeconds;
    if (sendCodeButton) {
        sendCodeButton->SetEnabled(true);
        sendCodeButton->SetText(GetLangString(L"SendCpatchaAgain", L"UI"));
    }
    return 0;
}

// The number first: without one, a code cannot be right either.
void CRegDlg::LoginBySms() {
    // The number is checked before the code, so an empty code with a bad number reports the
    // number.
    std::wstring phone;
    if (!ReadPhone(phone)) return;
    const std::wstring code = GetDlgItemTextW(L"edtCaptcha");
    if (code.empty()) {
        LangErrorBoxB64(MsgKeyInvalidVerifyCode, GetHWND());
        (void)SetFocus(L"edtCaptcha");
        return;
    }
    std::wstring message;
    // A rejected login shows the service's text, or the network-lost box when the service gave
    // none.
    if (SmsLogin(phone, code, message)) StartCompletion();
    else ShowFailure(message);
}

void CRegDlg::OpenQqLogin() {
    // The QQ login's own redirects must stay inside the dialog.
    auto page = std::make_unique<CWebBrowserDlg>(PageLoginUrl(ServerUrls.QqLoginUrl), false);
    // The page is created with the dialog as its parent, and a window that fails to create ends
    // the QQ path without a message.
    page->SetOpenLinksOutside(false);
    if (!page->Create(GetHWND(), L"QQ", kQqPageStyle, kQqPageExStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT)) {
        return;
    }
    page->SetCaption(GetLangString(L"QQLogin", L"UI").c_str());
    // ShowModal blocks until the page closes. The page's last script call carries the login reply,
    // which is parsed the same way as the QR page's reply.
    page->ShowModal();
    std::wstring message;
    if (ParseLoginReply(page->lastScriptCall, message)) StartCompletion();
    else LangErrorBoxB64(MsgKeyAuthorizationFailed, GetHWND());
}

LRESULT CRegDlg::OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (msg) {
    case WM_RELOAD_QR_LOGIN:
        ShowQrLogin();
        return 0;
    case WM_LOGIN_COMPLETED:
        Close(1);
        return 0;
    case WM_LOGIN_FAILED: {
        // Takes ownership of the string the thread posted; a null result still shows the generic
        // failure box.
        const std::unique_ptr<std::wstring> message = TakePosted<std::wstring>(wParam);
        RunHandler(L"CRegDlg::ShowFailure", [&] { ShowFailure(message ? *message : std::wstring()); });
        return 0;
    }
    case WM_NCDESTROY:
        // Drops any WM_LOGIN_FAILED strings still queued for this window, so the memory they own
        // is freed with it.
        DropPosted<std::wstring>(GetHWND(), WM_LOGIN_FAILED);
        [[fallthrough]];
    default:
        return MyBaseWindow::OnOtherMessage(msg, wParam, lParam, handled);
    }
}

// A zero-timeout wait tells a running thread (WAIT_TIMEOUT) from a finished one, and a second
// login while the first is still completing is ignored.
void CRegDlg::StartCompletion() {
    // One login completes at a time; the running one uses the token just saved.
    if (completionThread && WaitForSingleObject(completionThread.get(), 0) == WAIT_TIMEOUT) return;
    // The thread gets copies of the slot and the owner handle and never a pointer to the dialog,
    // so the dialog can delete itself while the request runs.
    auto windows = std::make_unique<CompletionWindows>(CompletionWindows{posts, owner});
    core::UniqueHandle thread(CreateThread(nullptr, 0, &CRegDlg::CompletionThreadProc, windows.get(), 0, nullptr));
    if (!thread) {
        WriteLogLine(L"the login's completion thread could not be started");
        ShowFailure({});
        return;
    }
    (void)windows.release();  // the thread owns it now
    // The block is released only after the thread exists; if CreateThread fails, the unique_ptr
    // frees it.
    core::TrackOneShotThread(thread.get());
    completionThread = std::move(thread);
}

DWORD WINAPI CRegDlg::CompletionThreadProc(void* param) noexcept {
    RunHandler(L"CRegDlg::CompletionThreadProc", [&] {
        // Taking ownership first frees the block however the lambda ends, a throw included.
        const std::unique_ptr<CompletionWindows> windows(static_cast<CompletionWindows*>(param));
        // On failure the message moves into the slot's post. On success the owner is told with
        // SendMessage, which waits until the owner's login button is updated before the dialog is
        // signalled to close.
        auto message = std::make_unique<std::wstring>();
        if (!QueryUserInfo(*message)) {
            (void)windows->dialog->Post(WM_LOGIN_FAILED, std::move(message));
            return;
        }
        // The owner updates its login button while the dialog still shows.
        if (windows->owner && IsWindow(windows->owner)) SendMessageW(windows->owner, WM_LOGIN_CHANGED, 0, 0);
        (void)windows->dialog->PostSignal(WM_LOGIN_COMPLETED);
    });
    return 0;
}

void CRegDlg::OnPageLoaded(CWkeWebkitUI*, const wchar_t*, wkeLoadingResult result, const wchar_t*) {
    // A failed load switches to the failure page (item 1); a successful one only makes the web
    // view visible.
    if (result == WKE_LOADING_FAILED) {
        if (DuiLib::CTabLayoutUI* tab = TabOf(m_pm.FindControl(L"tabQCode"))) (void)tab->SelectItem(1);
    } else if (result == WKE_LOADING_SUCCEEDED && webView) {
        webView->SetVisible(true);
    }
}

std::wstring CRegDlg::OnPageScriptCall(CWkeWebkitUI*, const wchar_t* method, const wchar_t*, wkeJsListener) {
    // Only a method text starting with '{' is a login reply. Any other call is ignored, and every
    // call returns empty text to the page.
    if (!method || method[0] != L'{') return {};
    DuiLib::CTabLayoutUI* tab = TabOf(m_pm.FindControl(L"tabQCode"));
    if (tab) (void)tab->SelectItem(2);
    std::wstring message;
    if (ParseLoginReply(method, message)) {
        reloadsInARow = 0;
        StartCompletion();
    } else if (reloadsInARow < kMaxReloadsInARow) {
        // Unreadable replies reload the page up to three times in a row: counts 0, 1 and 2 each
        // post a reload, and the fourth reply sees 3 and shows the failure page.
        ++reloadsInARow;
        // Posted rather than called, so the new navigation starts only after this script callback
        // has returned.
        PostMessageW(GetHWND(), WM_RELOAD_QR_LOGIN, 0, 0);
    } else if (tab) {
        (void)tab->SelectItem(1);  // the failure page: its refresh button tries again
    }
    return {};
}
