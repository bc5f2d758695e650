/*
 * Keeps the current services in one atomic pointer that starts at a static placeholder object, so
 * OnlineServices() always has an object to return.
 */
#include "app/OnlineServices.h"

#include "services/UserSession.h"

#include <atomic>

namespace {

// A toolbox that ignores both calls; CreateToolbox returns one, so the caller always gets an
// object.
class PlaceholderToolbox final : public IToolbox {
public:
    void CheckDaily(const std::wstring&, HWND, UINT) override {}
    void ShowAt(POINT) override {}
};

class PlaceholderServices final : public IOnlineServices {
public:
    int QueryUserInfo(std::wstring& message) override {
        // 0 with a non-empty message marks a refusal, not an unreachable service.
        message = L"The account service is not available in this build.";
        return 0;
    }
    void ClearUserSession() override {
        g_UserSession.loggedIn = false;
        g_UserSession.token.clear();
        g_UserSession.id.clear();
        g_UserSession.user.clear();
        g_UserSession.userType = 0;
    }
    SessionSnapshot SessionCopy() override {
        return {g_UserSession.loggedIn, g_UserSession.userType, g_UserSession.id, g_UserSession.user,
                g_UserSession.token};
    }
    void EnsureLogin(HWND) override {}
    bool ShowUserPanel(HWND, POINT) override { return false; }
    void ShowReferralActiveDlg(HWND) override {}
    void ShowBandReferralDlg(HWND) override {}
    void CheckForUpdate(HWND, HICON) override {}
    bool ShowUpdateDlg(HWND) override { return false; }
    bool IsToolboxReady() override { return false; }
    std::unique_ptr<IToolbox> CreateToolbox() override { return std::make_unique<PlaceholderToolbox>(); }
};

PlaceholderServices placeholders;
std::atomic<IOnlineServices*> current{&placeholders};

}  // namespace

IOnlineServices& OnlineServices() { return *current.load(); }

IOnlineServices* SetOnlineServices(IOnlineServices* services) {
    // Null is replaced by the placeholders, so the pointer is never null; the previous object is
    // returned for the caller to restore.
    return current.exchange(services ? services : &placeholders);
}
