// The caption's menu and account area: the main menu and its commands, the
// login button, the user panel, logout, copying the user id, and the query
// of the user's data (on a thread of its own at start-up).
#include "app/mainframe/MainFrame.h"

#include "app/dialogs/AboutDlg.h"
#include "app/dialogs/SettingDlg.h"
#include "app/ui/AppMessages.h"
#include "app/ui/Clipboard.h"
#include "app/ui/Folders.h"
#include "app/ui/HandlerGuard.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/PostSlot.h"
#include "app/ui/SystemCalls.h"
#include "app/ui/WebPages.h"
#include "core/base/GdiHandles.h"
#include "core/base/Handles.h"
#include "core/base/Log.h"
#include "core/base/OneShotThreads.h"
#include "core/base/Utilities.h"
#include "core/config/LangFile.h"
#include "core/config/MessageKeys.h"
#include "services/ServerUrls.h"

#include <shlobj.h>

#include <cwchar>

using DuiLib::CControlUI;

namespace {

constexpr int kProgramIcon = 205;
// The menu opens this far right of and below the menu button's bottom-left corner.
constexpr int kMenuOffset = 15;
// The user panel opens this far below the login button (96 DPI).
constexpr int kUserPanelGap = 5;

// Width of the login button's name area (96 DPI) logged out, and what the
// icon, the gap and the arrow add to a name logged in.
constexpr int kLoggedOutNameWidth = 80;
constexpr int kNameExtra = 45;
constexpr int kNameMargin = 8;
constexpr int kSupportWidth = 80;
// Names of QQ and official-account users are cut to this many characters.
constexpr size_t kShortNameLength = 8;

struct LoginLook {
    const wchar_t* image;
    bool shortName;
};

LoginLook LookOf(const SessionSnapshot& session) {
    if (!session.loggedIn) return {L"button/btn_login.png", false};
    if (session.userType == 2) return {L"button/btn_login_qq.png", true};
    if (session.userType == 1) return {L"button/btn_login_wechat.png", true};
    return {L"button/btn_login_tel.png", false};
}

std::wstring CellImage(const wchar_t* file, int cell) {
    const int left = cell * 28;
    return L"file='" + std::wstring(file) + L"' source='" + std::to_wstring(left) + L",0," +
           std::to_wstring(left + 28) + L",28' dest='0,10,28,38'";
}

// A name from the account service inside the button's markup: every "{"
// doubled, so that it shows as written and never opens a tag ("{i ...}"
// would read a picture the name chooses).
std::wstring AsMarkupText(const std::wstring& text) {
    std::wstring marked;
    marked.reserve(text.size());
    for (const wchar_t c : text) {
        if (c == L'{') marked += L'{';
        marked += c;
    }
    return marked;
}

// Releases the record a menu window sent.
struct MenuCmdRelease {
    void operator()(DuiLib::MenuCmd* cmd) const noexcept { DuiLib::CPaintManagerUI::DeletePtr(cmd); }
};

}  // namespace

// --- main menu -------------------------------------------------------------------------

void CMainFrame::ShowMainMenu() {
    menu_.reset();
    CControlUI* button = Find(L"btnMenu");
    if (!button) return;
    menu_ = std::make_unique<DuiLib::CMenuWnd>();
    DuiLib::CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(&menuChecks_);
    const RECT& rc = button->GetPos();
    POINT at{rc.left + kMenuOffset, rc.bottom + kMenuOffset};
    ClientToScreen(GetHWND(), &at);
    if (!menu_->Init(L"main_menu.xml", at, &m_pm, DuiLib::eMenuAlignment_Left | DuiLib::eMenuAlignment_Top)) {
        WriteLogLine(L"the main menu could not be opened");
    }
}

void CMainFrame::OnMenuCommand(WPARAM wParam) {
    std::wstring name;
    {
        const std::unique_ptr<DuiLib::MenuCmd, MenuCmdRelease> cmd(reinterpret_cast<DuiLib::MenuCmd*>(wParam));
        if (!cmd) return;
        name = cmd->name;
    }
    const HWND wnd = GetHWND();
    const auto is = [&name](const wchar_t* item) { return _wcsicmp(name.c_str(), item) == 0; };
    if (is(L"menuLogout")) {
        Logout();
    } else if (is(L"menuUpdate")) {
        OnlineServices().CheckForUpdate(wnd, LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon)));
    } else if (is(L"menuFeedback")) {
        ShowFeedbackPage(wnd);
    } else if (is(L"menuExportLog")) {
        ExportLog();
    } else if (is(L"menuAbout")) {
        RunSelfDeletingDialog(std::make_unique<CAboutDlg>(), wnd);
    } else if (is(L"menuPrivacy")) {
        OpenUrl(ServerUrls.PrivacyPageUrl, wnd);
    } else if (is(L"menuSetting")) {
        auto settings = std::make_unique<CSettingDlg>();
        if (!settings->Create(wnd, L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
        settings->CenterWindow();
        settings->ShowModal();
    }
}

void CMainFrame::ExportLog() {
    std::wstring folder = BrowseForFolder(GetHWND());
    if (folder.empty()) return;
    folder += GetLangString(L"LogFile", L"UI");
    (void)SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    const std::wstring target = folder + L"//LOG_" + std::to_wstring(GetTimeMicros()) + L".dat";
    if (!CopyFileW(GetLogFilePath(), target.c_str(), FALSE)) WriteLogLine(L"the log could not be copied");
    SystemCalls.shellExecute(GetHWND(), L"open", L"Explorer.exe", folder.c_str(), nullptr, SW_SHOWDEFAULT);
}

// --- account ---------------------------------------------------------------------------

void CMainFrame::ShowUserPanel(CControlUI* button) {
    const HWND wnd = GetHWND();
    if (!OnlineServices().SessionCopy().loggedIn) {
        OnlineServices().EnsureLogin(wnd);
        return;
    }
    const RECT& rc = button->GetPos();
    POINT at{rc.left, rc.bottom + Scaled(kUserPanelGap)};
    ClientToScreen(wnd, &at);
    // The panel takes the activation; the main window keeps its active look.
    if (OnlineServices().ShowUserPanel(button, at)) {
        SendMessageW(GetAncestor(wnd, GA_ROOTOWNER), WM_NCACTIVATE, TRUE, 0);
    }
}

void CMainFrame::Logout() {
    if (LangMessageBoxB64(MsgKeySureLogout, GetHWND(), MB_YESNO) == IDNO) return;
    OnlineServices().ClearUserSession();
    UpdateLoginButton();
}

void CMainFrame::CopyUserId() {
    if (CopyTextToClipboard(GetHWND(), OnlineServices().SessionCopy().id)) {
        LangMessageBoxB64(MsgKeyCopyClipboard, GetHWND(), MB_ICONINFORMATION);
    }
}

void CMainFrame::UpdateLoginButton() {
    CControlUI* button = Find(L"btnLogin");
    if (!button) return;
    const SessionSnapshot session = OnlineServices().SessionCopy();
    const LoginLook look = LookOf(session);
    auto* images = static_cast<DuiLib::CButtonUI*>(button->GetInterface(L"Button"));
    if (images) {
        images->SetNormalImage(CellImage(look.image, 0));
        images->SetHotImage(CellImage(look.image, 1));
        images->SetPushedImage(CellImage(look.image, 2));
    }
    std::wstring name = session.loggedIn ? session.user : GetLangString(L"NotLogin", L"UI");
    if (look.shortName && name.size() > kShortNameLength) name = name.substr(0, kShortNameLength) + L"...";
    int width = kLoggedOutNameWidth;
    if (session.loggedIn) {
        button->SetText(L"{f 5}" + AsMarkupText(name) + L"{/f}{x 6}{i icon/arrow.png}");
        SIZE extent{};
        HDC dc = m_pm.GetPaintDC();
        core::SelectedObject font(dc, m_pm.GetFont(5));
        const bool measured = dc && GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &extent);
        width = (measured ? m_pm.GetDPIObj()->ScaleBack(extent.cx) + kNameExtra : kLoggedOutNameWidth) + kNameMargin;
    } else {
        button->SetText(L"{f 5}" + AsMarkupText(name) + L"{/f}");
    }
    if (CControlUI* area = Find(L"LayoutNameAndKefu")) area->SetFixedWidth(width + kSupportWidth);
    if (CControlUI* nickname = Find(L"LayoutNickname")) nickname->SetFixedWidth(width);
}

// --- user info -------------------------------------------------------------------------

void CMainFrame::RefreshUserInfo() {
    int result = 0;
    std::wstring message;
    {
        DuiLib::CWaitCursor wait;
        result = OnlineServices().QueryUserInfo(message);
    }
    OnUserInfoOutcome(result, message);
}

void CMainFrame::OnUserInfoOutcome(int result, const std::wstring& message) {
    const HWND wnd = GetHWND();
    if (result == 1) {
        SendMessageW(wnd, WM_LOGIN_CHANGED, 0, 0);
    } else if (message.empty()) {
        LangErrorBoxB64(MsgKeyErrNetworkLost, wnd);
    } else {
        OnlineServices().ClearUserSession();  // the service refused the token
    }
}

void CMainFrame::StartUserInfoThread() {
    ++userInfoThreads_;
    auto posts = std::make_unique<std::shared_ptr<CPostSlot>>(posts_);
    core::UniqueHandle thread(CreateThread(nullptr, 0, &CMainFrame::UserInfoThreadProc, posts.get(), 0, nullptr));
    if (!thread) {
        --userInfoThreads_;
        WriteLogLine(L"the user-info thread could not be started");
        return;
    }
    (void)posts.release();  // the thread's now
    // It reads the session until it posts its outcome: the exit wait waits
    // for it.
    core::TrackOneShotThread(thread.get());
}

DWORD WINAPI CMainFrame::UserInfoThreadProc(void* posts) noexcept {
    // The frame may be gone by the time the service answers: the thread
    // knows only the window's slot, and a closed slot drops the post.
    const std::unique_ptr<std::shared_ptr<CPostSlot>> slot(static_cast<std::shared_ptr<CPostSlot>*>(posts));
    RunHandler(L"CMainFrame::UserInfoThreadProc", [&] {
        auto outcome = std::make_unique<UserInfoOutcome>();
        outcome->result = OnlineServices().QueryUserInfo(outcome->message);
        (void)(*slot)->Post(WM_USERINFO_DONE, std::move(outcome));
    });
    --userInfoThreads_;
    return 0;
}
