#include "app/online/ProgramServices.h"

int CProgramServices::QueryUserInfo(std::wstring& message) { return CPlaceholderServices::QueryUserInfo(message); }

void CProgramServices::ClearUserSession() { CPlaceholderServices::ClearUserSession(); }

SessionSnapshot CProgramServices::SessionCopy() { return CPlaceholderServices::SessionCopy(); }

void CProgramServices::LoadSavedSession() {}

void CProgramServices::StartRemoteConfig() {}

void CProgramServices::InitStatReporterFields() {}

void CProgramServices::SendEventLog() {}

void CProgramServices::SendActionReport(int, bool) {}

bool CProgramServices::StartErrorFileUpload(const std::wstring&, bool) { return false; }
