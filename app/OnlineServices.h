// What the main window asks of the online services: the session and the
// account, the login and the user panel, the referral dialogs, the update
// and the toolbox. The window calls them only through OnlineServices(),
// one replaceable object, so that tests can answer for the services.
//
// The start-up reaches the same object for its service steps: the saved
// session, the remote configuration, the reporter's fields and reports,
// the pending installer and the daily update check, and the crash filter
// for the restart switch.
//
// Until OnlineServices() is given the program's services (the start-up
// does that), its entries are placeholders with a fixed answer:
// QueryUserInfo refuses (0 with a message, so the window clears the session
// and shows nothing), ClearUserSession and SessionCopy work on
// g_UserSession, the dialogs and the user panel show nothing (the panel
// reports that none was shown), the update finds nothing, the toolbox is
// never ready and does nothing, the start-up steps do nothing and answer
// false or 0.
//
// QueryUserInfo runs on a thread of its own (the user-info query of the
// main window) and GetExcepRunAuto on a crashing thread; every other entry
// is called on the UI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace DuiLib {
class CControlUI;
}

// The fields of the session the main window shows, copied at one moment.
struct SessionSnapshot {
    bool loggedIn = false;
    uint32_t userType = 0;  // 1 official-account QR code, 2 QQ, others phone
    std::wstring id;
    std::wstring user;
    std::wstring token;
};

// The toolbox window, owned by the main window.
class IToolbox {
public:
    virtual ~IToolbox() = default;
    // Looks once a day for new tools; posts `message` to `window` when the
    // toolbox's content is ready.
    virtual void CheckDaily(const std::wstring& toolId, HWND window, UINT message) = 0;
    // Shows the toolbox with its top-left corner at a screen point.
    virtual void ShowAt(POINT screenPoint) = 0;
};

class IOnlineServices {
public:
    virtual ~IOnlineServices() = default;

    // Session and account.
    // Asks the account service for the user's data with the session's
    // token: 1 when the session holds them now; otherwise `message` tells
    // why the service refused, or stays empty when it could not be reached.
    virtual int QueryUserInfo(std::wstring& message) = 0;
    // Forgets the user: logged out, no token, id, name or kind.
    virtual void ClearUserSession() = 0;
    virtual SessionSnapshot SessionCopy() = 0;
    // The login kept from the last run, read into g_UserSession.
    virtual void LoadSavedSession() = 0;

    // Remote configuration and statistics.
    // Starts fetching the configuration on a thread of its own.
    virtual void StartRemoteConfig() = 0;
    // Fills the reporter's fields: machine code, channel, version, system.
    virtual void InitStatReporterFields() = 0;
    // Sends the log of this run's events, on the calling thread.
    virtual void SendEventLog() = 0;
    // Sends an action report of `typeId` (2 uninstall, 3 start); `async`
    // sends it on the reporter's thread, otherwise on the calling one.
    virtual void SendActionReport(int typeId, bool async) = 0;
    // Starts uploading the file at `path`; true when the upload started.
    virtual bool StartErrorFileUpload(const std::wstring& path, bool async) = 0;

    // Login, user panel and referral.
    // Opens the login unless the user is logged in.
    virtual void EnsureLogin(HWND owner) = 0;
    // Shows the user panel with its top-left corner at a screen point, as a
    // popup of the window of `owner` (the button that opens it), whose
    // paint manager then hears the panel's clicks; true when a panel was
    // shown.
    virtual bool ShowUserPanel(DuiLib::CControlUI* owner, POINT screenPoint) = 0;
    virtual void ShowReferralActiveDlg(HWND owner) = 0;
    virtual void ShowBandReferralDlg(HWND owner) = 0;

    // Update and toolbox.
    // Looks for an update now, on the user's request.
    virtual void CheckForUpdate(HWND owner, HICON icon) = 0;
    // Offers the update that was downloaded; true when the user wants it
    // installed now.
    virtual bool ShowUpdateDlg(HWND owner) = 0;
    // An installer downloaded by an earlier run waits to be run.
    virtual bool HasPendingInstaller() = 0;
    // Offers the pending installer; true when it was started (the program
    // then ends).
    virtual bool AskRunInstaller(HWND owner) = 0;
    virtual bool IsUpdateChecking() = 0;
    // Starts the once-a-day update check; its result goes to `mainWindow`.
    virtual void StartDailyCheck(HWND mainWindow) = 0;
    // The configuration's restart switch after a crash (1 restarts).
    virtual int GetExcepRunAuto() = 0;
    virtual bool IsToolboxReady() = 0;
    // A new toolbox window; null when there is none.
    virtual std::unique_ptr<IToolbox> CreateToolbox() = 0;
};

// The fixed answers described above: the services in use before the
// start-up puts the program's in place, and the base of the tests' stand-ins.
class CPlaceholderServices : public IOnlineServices {
public:
    int QueryUserInfo(std::wstring& message) override;
    void ClearUserSession() override;
    SessionSnapshot SessionCopy() override;
    void LoadSavedSession() override {}
    void StartRemoteConfig() override {}
    void InitStatReporterFields() override {}
    void SendEventLog() override {}
    void SendActionReport(int, bool) override {}
    bool StartErrorFileUpload(const std::wstring&, bool) override { return false; }
    void EnsureLogin(HWND) override {}
    bool ShowUserPanel(DuiLib::CControlUI*, POINT) override { return false; }
    void ShowReferralActiveDlg(HWND) override {}
    void ShowBandReferralDlg(HWND) override {}
    void CheckForUpdate(HWND, HICON) override {}
    bool ShowUpdateDlg(HWND) override { return false; }
    bool HasPendingInstaller() override { return false; }
    bool AskRunInstaller(HWND) override { return false; }
    bool IsUpdateChecking() override { return false; }
    void StartDailyCheck(HWND) override {}
    int GetExcepRunAuto() override { return 0; }
    bool IsToolboxReady() override { return false; }
    std::unique_ptr<IToolbox> CreateToolbox() override;
};

// The services in use (any thread).
IOnlineServices& OnlineServices();

// Puts `services` (not owned; it must outlive its use, threads included) in
// place of the current ones and returns those, to be put back later; null
// puts the placeholders back.
IOnlineServices* SetOnlineServices(IOnlineServices* services);
