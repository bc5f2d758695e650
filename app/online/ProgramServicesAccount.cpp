#include "app/online/ProgramServices.h"

#include "services/AccountApi.h"
#include "services/UserSession.h"

int CProgramServices::QueryUserInfo(std::wstring& message) { return ::QueryUserInfo(message) ? 1 : 0; }

void CProgramServices::ClearUserSession() { ::ClearUserSession(); }

SessionSnapshot CProgramServices::SessionCopy() {
    const UserSession session = CopyUserSession();
    return {session.loggedIn, session.userType, session.id, session.user, session.token};
}

void CProgramServices::LoadSavedSession() { ::LoadSavedSession(); }

void CProgramServices::StartRemoteConfig() {}

void CProgramServices::InitStatReporterFields() {}

void CProgramServices::SendEventLog() {}

void CProgramServices::SendActionReport(int, bool) {}

bool CProgramServices::StartErrorFileUpload(const std::wstring&, bool) { return false; }
