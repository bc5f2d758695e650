// Login, user panel and referral entries of the program's services: each
// opens its window. The login dialog, the panel and the referral dialogs
// delete themselves with their windows, so nothing here touches one after
// its window is gone.
#include "app/online/ProgramServices.h"

#include "app/AppMessages.h"
#include "app/online/FloatWnd.h"
#include "app/online/ReferralDialogs.h"
#include "app/online/RegDlg.h"
#include "services/UserSession.h"

namespace {

// WS_POPUP
constexpr DWORD kPanelStyle = 0x80000000;
constexpr DWORD kPanelExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;

// Runs a self-deleting dialog modally over `owner`. A window that could not
// be made has deleted its object already.
void RunModal(MyBaseWindow* dialog, HWND owner) {
    if (!dialog->Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
    dialog->CenterWindow();
    dialog->ShowModal();
}

}  // namespace

void CProgramServices::EnsureLogin(HWND owner) {
    if (CopyUserSession().loggedIn) return;
    RunModal(new CRegDlg(owner), owner);
    if (owner && CopyUserSession().loggedIn) PostMessageW(owner, WM_LOGIN_CHANGED, 0, 0);
}

bool CProgramServices::ShowUserPanel(DuiLib::CControlUI* owner, POINT screenPoint) {
    DuiLib::CPaintManagerUI* manager = owner ? owner->GetManager() : nullptr;
    const HWND parent = manager ? manager->GetPaintWindow() : nullptr;
    if (!parent) return false;
    auto* panel = new CFloatWnd;
    panel->ownerControl = owner;
    panel->anchorX = screenPoint.x;
    panel->anchorY = screenPoint.y;
    if (!panel->Create(parent, L"", kPanelStyle, kPanelExStyle, screenPoint.x, screenPoint.y, 0, 0)) return false;
    panel->ShowWindow(true);
    return true;
}

void CProgramServices::ShowReferralActiveDlg(HWND owner) { RunModal(new CReferralActiveDlg, owner); }

void CProgramServices::ShowBandReferralDlg(HWND owner) { RunModal(new CBandReferralDlg, owner); }
