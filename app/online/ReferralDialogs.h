// The referral activity's two modal dialogs, both owned by the main window
// and deleting themselves with their windows:
// CReferralActiveDlg shows the user's own invite code (a click copies it)
// and the activity from the remote configuration; CBandReferralDlg binds
// the code of the person who referred the user, once per machine user
// (HKCU "Software\Snipvera" "MyReferralCode" remembers it).
#pragma once

#include "app/ui/MyBaseWindow.h"

#include <string>

class CReferralActiveDlg : public MyBaseWindow {
public:
    void OnFinalMessage(HWND wnd) noexcept override;
    void OnClick(DuiLib::TNotifyUI& msg) noexcept override;
    std::wstring GetSkinFile() noexcept override;
    void InitWindow(DuiLib::TNotifyUI& msg) noexcept override;
    void Notify(DuiLib::TNotifyUI& msg) noexcept override;

private:
    void FillActivity();
    void CopyCode(DuiLib::CControlUI* code);
};

class CBandReferralDlg : public MyBaseWindow {
public:
    void OnFinalMessage(HWND wnd) noexcept override;
    void OnClick(DuiLib::TNotifyUI& msg) noexcept override;
    std::wstring GetSkinFile() noexcept override;
    void InitWindow(DuiLib::TNotifyUI& msg) noexcept override;
    void Notify(DuiLib::TNotifyUI& msg) noexcept override;

private:
    void ShowStoredCode();
    void SubmitCode();
};

// The referrer code bound from this machine user; false when none is stored.
[[nodiscard]] bool ReadMyReferralCode(std::wstring& code);
