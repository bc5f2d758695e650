/*
 * Provides the services used when no other implementation is set: a toolbox that does nothing, a
 * session clear and a session copy. A process-wide atomic pointer holds the current services, and
 * it never holds null.
 */
#include "app/ui/OnlineServices.h"

#include "services/UserSession.h"

#include <atomic>

namespace {

class PlaceholderToolbox final : public IToolbox {
public:
    void CheckDaily(const std::wstring&, HWND, UINT) override {}
    void ShowAt(POINT) override {}
};

CPlaceholderServices placeholders;
// Starts at the placeholders, so OnlineServices can be called before anything is set.
std::atomic<IOnlineServices*> current{&placeholders};

}  // namespace

int CPlaceholderServices::QueryUserInfo(std::wstring& message) {
    // Always reports 0, with a message saying why.
    message = L"The account service is not available in this build.";
    return 0;
}

void CPlaceholderServices::ClearUserSession() {
    const auto lock = LockUserSession();
    g_UserSession.loggedIn = false;
    g_UserSession.token.clear();
    g_UserSession.id.clear();
    g_UserSession.user.clear();
    g_UserSession.userType = 0;
}

SessionSnapshot CPlaceholderServices::SessionCopy() {
    const UserSession session = CopyUserSession();
    return {session.loggedIn, session.userType, session.id, session.user, session.token};
}

std::unique_ptr<IToolbox> CPlaceholderServices::CreateToolbox() { return std::make_unique<PlaceholderToolbox>(); }

IOnlineServices& OnlineServices() { return *current.load(); }

IOnlineServices* SetOnlineServices(IOnlineServices* services) {
    // Null puts the placeholders back. The previous services are returned so that a caller can
    // restore them.
    return current.exchange(services ? services : &placeholders);
}
