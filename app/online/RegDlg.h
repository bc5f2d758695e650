// CRegDlg: the modal login dialog ("dlg_reg.xml"). Three ways in: the phone
// number with an SMS code, the official-account QR page shown in its web
// view ("ie"), and the QQ page in the web browser dialog. A login that
// yields a token starts the completion thread, which fetches the user's
// data; on success the owner hears WM_LOGIN_CHANGED and the dialog closes.
//
// The completion thread knows only the dialog's post slot and the owner's
// window handle, never the dialog object: the dialog may close (and delete
// itself) while a slow request runs, and the thread's late result then goes
// nowhere.
// Created and run by EnsureLogin; deletes itself with its window
// (WindowOwner::kWindow).
#pragma once

#include "app/ui/GuardedWebCallback.h"
#include "app/ui/MyBaseWindow.h"
#include "app/ui/PostSlot.h"
#include "core/base/Handles.h"

#include <memory>
#include <string>

class CRegDlg : public MyBaseWindow, public CGuardedWebCallback {
public:
    explicit CRegDlg(HWND owner);
    ~CRegDlg() override;
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_reg.xml"; }

    // The main monitor's DPI, which decides the QR page's zoom (tests put
    // another value here; the prefix's screen is 96).
    static inline int (*mainMonitorDpi)() noexcept = &DuiLib::CDPI::GetMainMonitorDPI;

protected:
    LRESULT OnCreateWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnDestroyWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnTimerTick(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void OnClickControl(DuiLib::TNotifyUI& msg) override;
    void InitWindow(DuiLib::TNotifyUI& msg) override;

    void OnPageLoaded(DuiLib::CWkeWebkitUI* webView, const wchar_t* url, wkeLoadingResult result,
                      const wchar_t* failedReason) override;
    std::wstring OnPageScriptCall(DuiLib::CWkeWebkitUI* webView, const wchar_t* method, const wchar_t* content,
                                  wkeJsListener listener) override;

private:
    void SelectLoginTab(int page, const wchar_t* tabName);
    void ShowQrLogin();
    // The user's refresh: reloads the QR page and lets unreadable replies
    // reload it again.
    void RefreshQrLogin();
    // The phone number typed; false, after an error box that puts the focus
    // back there, when it does not have the number's length.
    [[nodiscard]] bool ReadPhone(std::wstring& phone);
    void SendSmsCode();
    void LoginBySms();
    void OpenQqLogin();
    void StartCompletion();
    void ShowFailure(const std::wstring& message);
    static DWORD WINAPI CompletionThreadProc(void* windows) noexcept;

    DuiLib::CWkeWebkitUI* webView = nullptr;
    HWND owner;
    // What the completion thread posts to the dialog through: opened by
    // OnCreate, closed by OnDestroy.
    const std::shared_ptr<CPostSlot> posts = std::make_shared<CPostSlot>();
    core::UniqueHandle completionThread;
    DuiLib::CControlUI* sendCodeButton = nullptr;
    int32_t countdown;
    int reloadsInARow = 0;  // of the QR page, for replies that could not be read
};
