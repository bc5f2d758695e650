#include "app/dialogs/AboutDlg.h"

#include "app/ui/HandlerGuard.h"
#include "app/ui/WebPages.h"
#include "core/AppContext.h"
#include "core/OemConfig.h"
#include "services/Update.h"

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;

CAboutDlg::CAboutDlg() = default;

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::OnFinalMessage(HWND wnd) noexcept {
    MyBaseWindow::OnFinalMessage(wnd);
    delete this;
}

std::wstring CAboutDlg::GetSkinFile() noexcept {
    return RunHandler(L"CAboutDlg::GetSkinFile", std::wstring(), [] { return std::wstring(L"dlg_about") + L".xml"; });
}

void CAboutDlg::Notify(TNotifyUI& msg) noexcept {
    MyBaseWindow::Notify(msg);
    if (msg.sType == DuiLib::DUI_MSGTYPE_CLICK) OnClick(msg);
}

void CAboutDlg::InitWindow(TNotifyUI&) noexcept {
    RunHandler(L"CAboutDlg::InitWindow", [&] { FillControls(); });
}

void CAboutDlg::FillControls() {
    (void)SetDlgItemTextW(L"ProductName", AppProductName);
    (void)SetDlgItemTextW(L"LabelVersion", g_Update.GetVersion());
    if (!OemConfig.aboutLogo.empty()) (void)SetControlBkImage(L"AboutLogo", OemConfig.aboutLogo);
    if (!OemConfig.officialSite.empty()) (void)SetDlgItemTextW(L"buttonSite", OemConfig.officialSite);
    if (!OemConfig.companyName.empty()) (void)SetDlgItemTextW(L"CompanyName", OemConfig.companyName);
    if (!OemConfig.dlgBgImage.empty()) (void)SetControlBkImage(L"DlgFrame", OemConfig.dlgBgImage);
    (void)ShowWindow(L"LayCompanyInfo", OemConfig.showOfficial);
}

void CAboutDlg::OnClick(TNotifyUI& msg) noexcept {
    RunHandler(L"CAboutDlg::OnClick", [&] {
        const std::wstring& name = msg.pSender->GetName();
        if (name == L"btnClose") Close(1);
        else if (name == L"buttonSite") OpenUrl(msg.pSender->GetText(), GetHWND());
    });
}
