/*
 * Implements the two referral dialogs and the reading of the stored referrer code.
 * CReferralActiveDlg takes the invite code from a copy of the session and shows or hides the gift
 * parts by ActivityBind, and a click copies the code. CBandReferralDlg locks its input when the
 * session registry key already holds a code. Otherwise it sends the typed code to the account
 * service and stores it only after the service accepts it.
 */
#include "app/online/ReferralDialogs.h"

#include "app/ui/Clipboard.h"
#include "app/ui/MessageBoxes.h"
#include "core/AppConfig.h"
#include "core/LangFile.h"
#include "core/LangFormat.h"
#include "core/Log.h"
#include "core/MessageKeys.h"
#include "core/RegistryText.h"
#include "services/AccountApi.h"
#include "services/SessionRegistry.h"
#include "services/UserSession.h"

using DuiLib::CControlUI;

namespace {

constexpr wchar_t kReferralValue[] = L"MyReferralCode";
// The check mark drawn into the code's control once it is on the clipboard.
constexpr wchar_t kCopiedMark[] = L"file='control/menu_check.png' dest='75,5,87,17'";

}  // namespace

// Gives false when the value is missing, and then code holds nothing the caller should use.
bool ReadMyReferralCode(std::wstring& code) {
    return ReadRegistryText(HKEY_CURRENT_USER, kSessionRegistryKey, kReferralValue, code);
}

// --- CReferralActiveDlg -------------------------------------------------------------------

CReferralActiveDlg::CReferralActiveDlg() : MyBaseWindow(L"CReferralActiveDlg", WindowOwner::kWindow) {}

void CReferralActiveDlg::InitWindow(DuiLib::TNotifyUI&) {
    if (CControlUI* code = m_pm.FindControl(L"RecommenderCode")) code->SetText(CopyUserSession().inviteCode);
    // Below 1 the registration gift is hidden. At 1 or more the title text gets ActivityBindDay as
    // its one argument, so 7 fills its slot with 7. The title gift shows for any nonzero value,
    // negative ones included.
    const int32_t bind = ActivityBind;
    if (bind < 1) {
        if (CControlUI* gift = m_pm.FindControl(L"layRegisterGift")) gift->SetVisible(false);
    } else if (CControlUI* title = m_pm.FindControl(L"txtReferralTitle")) {
        title->SetText(FormatLangText(GetLangString(L"ReferralDayText", L"UI"), {static_cast<int>(ActivityBindDay)}));
    }
    if (CControlUI* titleGift = m_pm.FindControl(L"layTitleGift")) titleGift->SetVisible(bind != 0);
}

void CReferralActiveDlg::OnClickControl(DuiLib::TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose") Close(1);
    else if (name == L"RecommenderCode") CopyCode(msg.pSender);
}

void CReferralActiveDlg::CopyCode(CControlUI* code) {
    // The check mark appears only when the clipboard took the text, so it tells the user the copy
    // really happened.
    if (CopyTextToClipboard(GetHWND(), code->GetText())) code->SetBkImage(kCopiedMark);
}

// --- CBandReferralDlg ---------------------------------------------------------------------

CBandReferralDlg::CBandReferralDlg() : MyBaseWindow(L"CBandReferralDlg", WindowOwner::kWindow) {}

void CBandReferralDlg::InitWindow(DuiLib::TNotifyUI&) {
    std::wstring code;
    // With no stored code, the edit and the set button stay enabled for a first bind.
    if (!ReadMyReferralCode(code)) return;
    // A code is bound once per machine user.
    CControlUI* edit = m_pm.FindControl(L"Refferraler");
    // A stored code is shown read-only together with the disabled set button, so a second bind
    // cannot be sent from here.
    if (edit) {
        edit->SetText(code);
        edit->SetEnabled(false);
    }
    if (CControlUI* set = m_pm.FindControl(L"btnSet")) set->SetEnabled(false);
}

void CBandReferralDlg::OnClickControl(DuiLib::TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose") Close(1);
    else if (name == L"btnSet") SubmitCode();
}

void CBandReferralDlg::SubmitCode() {
    CControlUI* edit = m_pm.FindControl(L"Refferraler");
    // A missing edit control counts as empty input and gets the same empty-code box.
    const std::wstring code = edit ? edit->GetText() : std::wstring();
    const HWND wnd = GetHWND();
    if (code.empty()) {
        LangErrorBoxB64(MsgKeyRCodeIsEmpty, wnd);
        return;
    }
    std::wstring message;
    bool bound = false;
    {
        // The wait cursor lives only for the blocking service call; the braces end it before any
        // box appears.
        DuiLib::CWaitCursor wait;
        bound = BindReferrerCode(code, message);
    }
    if (bound) {
        // A failed store is only logged. The service accepted the bind, so the dialog still
        // reports success and closes.
        if (!WriteSessionText(kReferralValue, code)) WriteLogLine(L"the referrer code could not be stored");
        LangMessageBoxB64(MsgKeyRepeatBindSuccess, wnd, MB_ICONINFORMATION);
        Close(1);
    } else if (!message.empty()) {
        ShowMessageDlg(wnd, message, GetLangString(L"Error", L"Message"), MB_ICONERROR, false);
    } else {
        // The service's own text is shown when it sent any; an empty message falls back to the
        // network-lost box.
        LangErrorBoxB64(MsgKeyErrNetworkLost, wnd);
    }
}
