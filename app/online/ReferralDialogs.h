// The referral activity's two modal dialogs, both over the main window and
// deleting themselves with their windows (WindowOwner::kWindow):
// CReferralActiveDlg shows the user's own invite code (a click copies it)
// and the activity from the remote configuration; CBandReferralDlg binds
// the code of the person who referred the user, once per machine user
// (HKCU "Software\Snipvera" "MyReferralCode" remembers it).
#pragma once

#include "app/ui/MyBaseWindow.h"

#include <string>

class CReferralActiveDlg : public MyBaseWindow {
public:
    CReferralActiveDlg();
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_referral.xml"; }

protected:
    void OnClickControl(DuiLib::TNotifyUI& msg) override;
    void InitWindow(DuiLib::TNotifyUI& msg) override;

private:
    void CopyCode(DuiLib::CControlUI* code);
};

class CBandReferralDlg : public MyBaseWindow {
public:
    CBandReferralDlg();
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_bandreferral.xml"; }

protected:
    void OnClickControl(DuiLib::TNotifyUI& msg) override;
    void InitWindow(DuiLib::TNotifyUI& msg) override;

private:
    void SubmitCode();
};

// The referrer code bound from this machine user; false when none is stored.
[[nodiscard]] bool ReadMyReferralCode(std::wstring& code);
