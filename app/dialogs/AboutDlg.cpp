/*
 * Fills the about dialog from the product name, the update version and the OEM config, and handles
 * its close and site buttons.
 */
#include "app/dialogs/AboutDlg.h"

#include "app/ui/WebPages.h"
#include "core/AppContext.h"
#include "core/OemConfig.h"
#include "services/Update.h"

using DuiLib::TNotifyUI;

CAboutDlg::CAboutDlg() : MyBaseWindow(L"CAboutDlg", WindowOwner::kWindow) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::InitWindow(TNotifyUI&) {
    (void)SetDlgItemTextW(L"ProductName", AppProductName);
    (void)SetDlgItemTextW(L"LabelVersion", g_Update.GetVersion());
    // Each OEM value replaces the skin's image or text only when non-empty.
    if (!OemConfig.aboutLogo.empty()) (void)SetControlBkImage(L"AboutLogo", OemConfig.aboutLogo);
    if (!OemConfig.officialSite.empty()) (void)SetDlgItemTextW(L"buttonSite", OemConfig.officialSite);
    if (!OemConfig.companyName.empty()) (void)SetDlgItemTextW(L"CompanyName", OemConfig.companyName);
    if (!OemConfig.dlgBgImage.empty()) (void)SetControlBkImage(L"DlgFrame", OemConfig.dlgBgImage);
    (void)ShowWindow(L"LayCompanyInfo", OemConfig.showOfficial);
}

void CAboutDlg::OnClickControl(TNotifyUI& msg) {
    // The site button opens its own displayed text, so the OEM site set in InitWindow, or
    // otherwise the skin's text, is what opens.
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose") Close(1);
    else if (name == L"buttonSite") OpenUrl(msg.pSender->GetText(), GetHWND());
}
