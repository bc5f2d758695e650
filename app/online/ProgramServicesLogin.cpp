#include "app/online/ProgramServices.h"

void CProgramServices::EnsureLogin(HWND) {}

bool CProgramServices::ShowUserPanel(HWND, POINT) { return false; }

void CProgramServices::ShowReferralActiveDlg(HWND) {}

void CProgramServices::ShowBandReferralDlg(HWND) {}
