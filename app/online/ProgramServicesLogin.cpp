// Login, user panel and referral entries of the program's services: each
// opens its window. The login dialog, the panel and the referral dialogs
// delete themselves with their windows, so nothing here touches one after
// its window can have gone; one whose Create fails is freed here.
#include "app/online/ProgramServices.h"

#include "app/AppMessages.h"
#include "app/online/FloatWnd.h"
#include "app/online/ReferralDialogs.h"
#include "app/online/RegDlg.h"
#include "services/UserSession.h"

#include <memory>

namespace {

constexpr DWORD kPanelStyle = WS_POPUP;
static_assert(kPanelStyle == 0x80000000, "the user panel's window style");
constexpr DWORD kPanelExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;

}  // namespace

void CProgramServices::EnsureLogin(HWND owner) {
    if (CopyUserSession().loggedIn) return;
    RunSelfDeletingDialog(std::make_unique<CRegDlg>(owner), owner);
    if (owner && CopyUserSession().loggedIn) PostMessageW(owner, WM_LOGIN_CHANGED, 0, 0);
}

bool CProgramServices::ShowUserPanel(DuiLib::CControlUI* owner, POINT screenPoint) {
    DuiLib::CPaintManagerUI* manager = owner ? owner->GetManager() : nullptr;
    const HWND parent = manager ? manager->GetPaintWindow() : nullptr;
    if (!parent) return false;
    auto panel = std::make_unique<CFloatWnd>();
    panel->ownerControl = owner;
    panel->anchorX = screenPoint.x;
    panel->anchorY = screenPoint.y;
    if (!panel->Create(parent, L"", kPanelStyle, kPanelExStyle, screenPoint.x, screenPoint.y, 0, 0)) return false;
    panel.release()->ShowWindow(true);  // the window deletes it from here on
    return true;
}

void CProgramServices::ShowReferralActiveDlg(HWND owner) {
    RunSelfDeletingDialog(std::make_unique<CReferralActiveDlg>(), owner);
}

void CProgramServices::ShowBandReferralDlg(HWND owner) {
    RunSelfDeletingDialog(std::make_unique<CBandReferralDlg>(), owner);
}
