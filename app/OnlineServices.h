// What the main window asks of the online services: the session and the
// account, the login and the user panel, the referral dialogs, the update
// and the toolbox. The window calls them only through OnlineServices(),
// one replaceable object, so that tests answer for the services and the
// services can be built behind it one by one.
//
// Until a service is built its entries are placeholders with a fixed
// answer: QueryUserInfo refuses (0 with a message, so the window clears the
// session and shows nothing), ClearUserSession and SessionCopy work on
// g_UserSession, the dialogs and the user panel show nothing (the panel
// reports that none was shown), the update finds nothing, and the toolbox
// is never ready and does nothing.
//
// QueryUserInfo runs on a thread of its own (the user-info query of the
// main window); every other entry is called on the UI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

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

    // Login, user panel and referral.
    // Opens the login unless the user is logged in.
    virtual void EnsureLogin(HWND owner) = 0;
    // Shows the user panel with its top-left corner at a screen point, as a
    // child of `parent` (the window of the button it belongs to); true when
    // a panel was shown.
    virtual bool ShowUserPanel(HWND parent, POINT screenPoint) = 0;
    virtual void ShowReferralActiveDlg(HWND owner) = 0;
    virtual void ShowBandReferralDlg(HWND owner) = 0;

    // Update and toolbox.
    // Looks for an update now, on the user's request.
    virtual void CheckForUpdate(HWND owner, HICON icon) = 0;
    // Offers the update that was downloaded; true when the user wants it
    // installed now.
    virtual bool ShowUpdateDlg(HWND owner) = 0;
    virtual bool IsToolboxReady() = 0;
    // A new toolbox window; null when there is none.
    virtual std::unique_ptr<IToolbox> CreateToolbox() = 0;
};

// The services in use (any thread).
IOnlineServices& OnlineServices();

// Puts `services` (not owned; it must outlive its use, threads included) in
// place of the current ones and returns those, to be put back later; null
// puts the placeholders back.
IOnlineServices* SetOnlineServices(IOnlineServices* services);
