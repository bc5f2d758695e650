/*
 * Forwards the session, account, remote-configuration and statistics entries to the free functions
 * and the global stat reporter that do the work; no entry keeps state of its own.
 */
#include "app/online/ProgramServices.h"

#include "core/config/AppConfig.h"
#include "services/AccountApi.h"
#include "services/RemoteConfig.h"
#include "services/StatReporter.h"
#include "services/UserSession.h"

// Turns the free function's boolean into the interface's 1 or 0; message keeps whatever text that
// function wrote into it.
int CProgramServices::QueryUserInfo(std::wstring& message) { return ::QueryUserInfo(message) ? 1 : 0; }

void CProgramServices::ClearUserSession() { ::ClearUserSession(); }

SessionSnapshot CProgramServices::SessionCopy() {
    // The session is copied once, so the five fields handed back all come from the same state.
    const UserSession session = CopyUserSession();
    return {session.loggedIn, session.userType, session.id, session.user, session.token};
}

void CProgramServices::LoadSavedSession() { ::LoadSavedSession(); }

void CProgramServices::StartRemoteConfig() { ::StartRemoteConfig(AppConfig); }

void CProgramServices::InitStatReporterFields() { ::InitStatReporterFields(); }

// The event log always goes out synchronously from here, and the reporter's result is dropped.
void CProgramServices::SendEventLog() { (void)g_StatReporter.SendEventLog(false); }

void CProgramServices::SendActionReport(int typeId, bool async) {
    (void)g_StatReporter.SendActionReport(typeId, async);
}

bool CProgramServices::StartErrorFileUpload(const std::wstring& path, bool async) {
    return g_StatReporter.StartErrorFileUpload(path, async);
}
