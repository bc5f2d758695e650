// CRegDlg: the modal login dialog ("dlg_reg.xml"). Three ways in: the phone
// number with an SMS code, the official-account QR page shown in its web
// view ("ie"), and the QQ page in the web browser dialog. A login that
// yields a token starts the completion thread, which fetches the user's
// data; on success the owner hears WM_LOGIN_CHANGED and the dialog closes.
//
// The completion thread knows only the dialog's and the owner's window
// handles, never the dialog object: the dialog may close (and delete itself)
// while a slow request runs, and the thread's late result then goes nowhere.
// Created and run by EnsureLogin; deletes itself in OnFinalMessage.
#pragma once

#include "app/ui/MyBaseWindow.h"
#include "core/Handles.h"
#include "duilib/WkeWebkitUI.h"

#include <string>

class CRegDlg : public MyBaseWindow, public DuiLib::IWkeCallback {
public:
    explicit CRegDlg(HWND owner);
    ~CRegDlg() override;

    void OnFinalMessage(HWND wnd) noexcept override;
    LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept override;
    LRESULT OnTimer(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept override;
    void OnClick(DuiLib::TNotifyUI& msg) noexcept override;
    std::wstring GetSkinFile() noexcept override;
    void InitWindow(DuiLib::TNotifyUI& msg) noexcept override;
    void Notify(DuiLib::TNotifyUI& msg) noexcept override;

    void OnWkeTitleChange(DuiLib::CWkeWebkitUI* webView, const wchar_t* title) noexcept override;
    void OnWkeUrlChange(DuiLib::CWkeWebkitUI* webView, const wchar_t* url) noexcept override;
    void OnWkeAlertBox(DuiLib::CWkeWebkitUI* webView, const wchar_t* message) noexcept override;
    bool OnWkeNavigation(DuiLib::CWkeWebkitUI* webView, wkeNavigationType type, const wchar_t* url) noexcept override;
    wkeWebView OnWkeCreateView(DuiLib::CWkeWebkitUI* webView, const wkeNewViewInfo* info) noexcept override;
    void OnWkeLoadingFinish(DuiLib::CWkeWebkitUI* webView, const wchar_t* url, wkeLoadingResult result,
                            const wchar_t* failedReason) noexcept override;
    std::wstring OnWkeJsCall(DuiLib::CWkeWebkitUI* webView, const wchar_t* method, const wchar_t* content,
                             wkeJsListener listener) noexcept override;

    // The main monitor's DPI, which decides the QR page's zoom (tests put
    // another value here; the prefix's screen is 96).
    static inline int (*mainMonitorDpi)() noexcept = &DuiLib::CDPI::GetMainMonitorDPI;

private:
    void Start();
    void SelectLoginTab(int page, const wchar_t* tabName);
    void ShowQrLogin();
    // The user's refresh: reloads the QR page and lets unreadable replies
    // reload it again.
    void RefreshQrLogin();
    // The phone number typed; false, after an error box that puts the focus
    // back there, when it does not have the number's length.
    [[nodiscard]] bool ReadPhone(std::wstring& phone);
    void SendSmsCode();
    void Tick();
    void LoginBySms();
    void OpenQqLogin();
    void StartCompletion();
    void ShowFailure(const std::wstring& message);
    static DWORD WINAPI CompletionThreadProc(void* windows) noexcept;

    DuiLib::CWkeWebkitUI* webView = nullptr;
    HWND owner;
    core::UniqueHandle completionThread;
    DuiLib::CControlUI* sendCodeButton = nullptr;
    int32_t countdown;
    int reloadsInARow = 0;  // of the QR page, for replies that could not be read
};
