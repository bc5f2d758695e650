/*
 * Implements the message box dialog. InitWindow fills the caption and the text from the fields
 * given at construction, grows the window when the text runs past its area, shows one icon chosen
 * from the type flags and sets up the buttons. The fields openPathMode, closeText and
 * showNoShowAgain are read there, so they change the box only if they are set before it runs. A
 * click on a button sets result and closes the window.
 */
#include "app/ui/MessageDlg.h"

using DuiLib::CControlUI;

CMessageDlg::CMessageDlg(std::wstring text, std::wstring caption, uint32_t type, bool htmlText)
    : MyBaseWindow(L"CMessageDlg"), text(std::move(text)), caption(std::move(caption)), type(type),
      htmlText(htmlText) {}

CMessageDlg::~CMessageDlg() = default;

void CMessageDlg::InitWindow(DuiLib::TNotifyUI&) {
    if (CControlUI* c = m_pm.FindControl(L"caption")) c->SetText(caption);
    if (CControlUI* c = m_pm.FindControl(L"context")) {
        if (auto* label = static_cast<DuiLib::CLabelUI*>(c->GetInterface(L"Label"))) label->SetShowHtml(htmlText);
        c->SetText(text);
        FitText(c);
    }
    const wchar_t* icon = L"infoLogo";
    // The information flag is tested first, so a type with 0x40 and 0x10 both set shows infoLogo.
    // With none of the three flags set, infoLogo is shown. For example, 0x14 (error plus yes/no)
    // shows errorLogo.
    if (type & 0x40) icon = L"infoLogo";
    else if (type & 0x10) icon = L"errorLogo";
    else if (type & 0x20) icon = L"warnLogo";
    if (CControlUI* c = m_pm.FindControl(icon)) c->SetVisible(true);

    CControlUI* yes = m_pm.FindControl(L"btnYes");
    CControlUI* close = m_pm.FindControl(L"btnClose");
    CControlUI* noShow = m_pm.FindControl(L"optNoShowAgain");
    // Open-path mode returns early. optNoShowAgain stays hidden whatever showNoShowAgain says, and
    // btnClose is shown even without the 0x04 flag.
    if (openPathMode) {
        if (CControlUI* open = m_pm.FindControl(L"btnOpenPath")) open->SetVisible(true);
        if (yes) yes->SetVisible(false);
        if (close) {
            close->SetVisible(true);
            if (!closeText.empty()) close->SetText(closeText);
        }
        if (noShow) noShow->SetVisible(false);
        return;
    }
    // The buttons are touched only when both exist. btnClose shows only with the yes/no bit, so
    // type 0x40 alone leaves btnYes as the single button.
    if (yes && close) {
        close->SetVisible((type & 0x04) != 0);
        if (!closeText.empty()) close->SetText(closeText);
    }
    if (noShow) noShow->SetVisible(showNoShowAgain);
}

void CMessageDlg::FitText(CControlUI* context) {
    // A long text (some languages need five lines and more) makes the box
    // taller instead of being cut off.
    m_pm.UpdateLayout();
    const CControlUI* area = context->GetParent();
    if (!area) return;
    const int overflow = context->GetPos().bottom - area->GetPos().bottom;
    if (overflow <= 0) return;
    RECT rc;
    GetWindowRect(GetHWND(), &rc);
    SetWindowPos(GetHWND(), nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top + overflow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
}

void CMessageDlg::OnClickControl(DuiLib::TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    // A sender with any other name leaves result at its initial 7.
    if (name == L"btnClose") {
        result = 7;
        Close();
    } else if (name == L"btnYes" || name == L"btnOpenPath") {
        result = 6;
        Close();
    }
}

bool CMessageDlg::IsNoShowAgain() {
    CControlUI* c = m_pm.FindControl(L"optNoShowAgain");
    // Null, and so false, when the control exists but does not answer to the Option interface.
    auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(L"Option")) : nullptr;
    return option && option->IsSelected();
}
