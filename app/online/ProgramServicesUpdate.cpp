#include "app/online/ProgramServices.h"

void CProgramServices::CheckForUpdate(HWND, HICON) {}

bool CProgramServices::ShowUpdateDlg(HWND) { return false; }

bool CProgramServices::HasPendingInstaller() { return false; }

bool CProgramServices::AskRunInstaller(HWND) { return false; }

bool CProgramServices::IsUpdateChecking() { return false; }

void CProgramServices::StartDailyCheck(HWND) {}

int CProgramServices::GetExcepRunAuto() { return 0; }

bool CProgramServices::IsToolboxReady() { return false; }

std::unique_ptr<IToolbox> CProgramServices::CreateToolbox() { return CPlaceholderServices::CreateToolbox(); }
