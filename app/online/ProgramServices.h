// The program's online services behind OnlineServices(): the start-up puts
// one in place before the first window. Every entry is the program's own;
// each group of entries lives in its own file (ProgramServicesAccount.cpp,
// ProgramServicesLogin.cpp, ProgramServicesUpdate.cpp).
#pragma once

#include "app/OnlineServices.h"

class CProgramServices final : public IOnlineServices {
public:
    // Session, account, remote configuration and statistics.
    int QueryUserInfo(std::wstring& message) override;
    void ClearUserSession() override;
    SessionSnapshot SessionCopy() override;
    void LoadSavedSession() override;
    void StartRemoteConfig() override;
    void InitStatReporterFields() override;
    void SendEventLog() override;
    void SendActionReport(int typeId, bool async) override;
    bool StartErrorFileUpload(const std::wstring& path, bool async) override;

    // Login, user panel and referral.
    void EnsureLogin(HWND owner) override;
    bool ShowUserPanel(DuiLib::CControlUI* owner, POINT screenPoint) override;
    void ShowReferralActiveDlg(HWND owner) override;
    void ShowBandReferralDlg(HWND owner) override;

    // Update and toolbox.
    void CheckForUpdate(HWND owner, HICON icon) override;
    bool ShowUpdateDlg(HWND owner) override;
    bool HasPendingInstaller() override;
    bool AskRunInstaller(HWND owner) override;
    bool IsUpdateChecking() override;
    void StartDailyCheck(HWND mainWindow) override;
    int GetExcepRunAuto() override;
    bool IsToolboxReady() override;
    std::unique_ptr<IToolbox> CreateToolbox() override;
};
