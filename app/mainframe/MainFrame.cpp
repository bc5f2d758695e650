/*
 * Runs the main window's own messages. Creation opens the post slot and makes the canvas child
 * window, and destruction takes the canvas down before closing the slot. Resizing fits the canvas
 * to the client area, and a double-click on the caption is told apart from the buttons so the home
 * page keeps its size. Clicks, library notifications and messages posted by other threads go to
 * their handlers. A key filter keeps the Ctrl, Z and Y state for undo and redo, and page changes
 * go through SelectTool. The shared state is `currentPage_`, `jobKind_`, `maximisedByUser_`,
 * `keyState_` and `captionDoubleClick_`.
 */
#include "app/mainframe/MainFrame.h"

#include "app/mainframe/PageControls.h"
#include "app/ui/AppMessages.h"
#include "app/ui/HandlerGuard.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/PostOwned.h"
#include "app/ui/SystemCalls.h"
#include "app/ui/WebPages.h"
#include "core/base/Log.h"
#include "core/config/AppContext.h"
#include "core/config/LangFile.h"
#include "core/config/MessageKeys.h"
#include "core/config/OemConfig.h"

#include <imm.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;

// OnOtherMessage catches the menu's choice under WM_MENU_COMMAND, so the two values must stay
// equal.
static_assert(WM_MENU_COMMAND == DuiLib::WM_MENUCLICK, "the menu reports its choice with the library's message");

namespace {

// System commands as the caption and the window buttons give them. A
// double-click on the caption gives SC_MAXIMIZE or SC_RESTORE with HTCAPTION
// in the low bits on Windows.
constexpr UINT kCaptionMaximize = SC_MAXIMIZE | HTCAPTION;
static_assert(kCaptionMaximize == 0xF032, "a double-click on the caption that maximizes");
// OnSystemCommand compares against these combined values, so a caption double-click is told apart
// from the buttons, which send plain SC_MAXIMIZE or SC_RESTORE.
constexpr UINT kCaptionRestore = SC_RESTORE | HTCAPTION;
static_assert(kCaptionRestore == 0xF122, "a double-click on the caption that restores");

// Where the canvas lies in the client area (96 DPI): 35 from the left, 110
// from the top, 490 narrower and 220 lower than the client area.
constexpr int kCanvasLeft = 35;
constexpr int kCanvasTop = 110;
// For example, at 96 DPI a 1000x700 client area puts the canvas at (35,110) with size 510x480. A
// client area narrower than 490 gives a width of 0 through `std::max` in OnSizeWindow, never a
// negative one.
constexpr int kCanvasMarginWidth = 490;
constexpr int kCanvasMarginHeight = 220;

// The key filter's range of virtual keys: Ctrl (17) to the IME's key (229).
constexpr UINT kFirstKey = VK_CONTROL;
// Space (32), Z and Y lie inside this range, so a single range check in FilterMessage admits every
// key OnKey handles.
constexpr UINT kLastKey = VK_PROCESSKEY;

}  // namespace

// `posts_` is declared before `worker_`, so the slot exists when the worker is built; the lambda
// dereferences it each time the worker asks.
CMainFrame::CMainFrame()
    : MyBaseWindow(L"CMainFrame", WindowOwner::kWindow), worker_([this]() -> CPostSlot& { return *posts_; }) {}

CMainFrame::~CMainFrame() {
    // The loader ends while the worker's destructor waits for the worker.
    thumbnails_.RequestStop();
    // The menu and toolbox windows are released here, before the other members are destroyed in
    // reverse order of declaration.
    menu_.reset();
    toolbox_.reset();
    // Ends the program's message loop, since this is the main window.
    PostQuitMessage(0);
}

// Class names in the skin that the library does not know are built by CreatePageControl against
// this window's paint manager.
CControlUI* CMainFrame::MakeControl(const wchar_t* className) { return CreatePageControl(className, &m_pm); }

// --- lifecycle -------------------------------------------------------------------

LRESULT CMainFrame::OnCreateWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    const LRESULT result = MyBaseWindow::OnCreateWindow(msg, wParam, lParam, handled);
    // A nonzero result from the base means creation failed, so the slot stays closed and no canvas
    // is made.
    if (result != 0) return result;
    // From here on, the worker and the user-info thread can post their results to this window.
    posts_->Open(GetHWND());
    // OnSize places it; without it the window goes on, and every use asks.
    if (!canvas_.Create(GetHWND(), RECT{}, WS_CHILD)) WriteLogLine(L"the canvas window could not be made");
    return 0;
}

LRESULT CMainFrame::OnDestroyWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // The canvas goes before the slot closes and before the base tears down the rest.
    if (CanvasExists()) DestroyWindow(canvas_.GetHWND());  // its tool window goes with it
    posts_->Close();  // every result posted from here on fails, and the sender frees it
    return MyBaseWindow::OnDestroyWindow(msg, wParam, lParam, handled);
}

LRESULT CMainFrame::OnSizeWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    const LRESULT result = MyBaseWindow::OnSizeWindow(msg, wParam, lParam, handled);
    // A minimized window reports a 0x0 size, so the canvas keeps its last size rather than
    // shrinking to nothing.
    if (wParam == SIZE_MINIMIZED || !CanvasExists()) return result;
    const int width = LOWORD(lParam);
    const int height = HIWORD(lParam);
    MoveWindow(canvas_.GetHWND(), Scaled(kCanvasLeft), Scaled(kCanvasTop),
               std::max(0, width - Scaled(kCanvasMarginWidth)), std::max(0, height - Scaled(kCanvasMarginHeight)),
               TRUE);
    // The tool window follows the canvas on every resize; WM_MOVE does the same for moves.
    PlaceToolWindow();
    return result;
}

void CMainFrame::PlaceToolWindow() noexcept {
    // The tool window shows only on the single-picture page; EnterPage hides it on the way home.
    if (currentPage_ == kPageSingle && CanvasExists()) canvas_.ShowToolWindow(true);
}

LRESULT CMainFrame::RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_NCLBUTTONDBLCLK) return MyBaseWindow::RouteMessage(msg, wParam, lParam);
    // Wine turns a double-click on the caption into plain SC_MAXIMIZE and
    // SC_RESTORE; while it is handled, OnSystemCommand knows them for what
    // they are.
    const bool outer = std::exchange(captionDoubleClick_, wParam == HTCAPTION);
    const LRESULT result = MyBaseWindow::RouteMessage(msg, wParam, lParam);
    captionDoubleClick_ = outer;
    return result;
}

LRESULT CMainFrame::OnSystemCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    UINT command = static_cast<UINT>(wParam);
    // Plain commands are mapped to the caption forms only while a caption double-click is being
    // handled, so the window buttons keep their plain values.
    if (captionDoubleClick_ && command == SC_MAXIMIZE) command = kCaptionMaximize;
    if (captionDoubleClick_ && command == SC_RESTORE) command = kCaptionRestore;
    // On the home page a caption double-click is swallowed without calling the base, so the window
    // size does not change.
    if (currentPage_ == kPageHome && (command == kCaptionMaximize || command == kCaptionRestore)) return 0;
    const bool wasZoomed = IsZoomed(GetHWND()) != FALSE;
    const LRESULT result = MyBaseWindow::OnSystemCommand(msg, wParam, lParam, handled);
    const bool zoomed = IsZoomed(GetHWND()) != FALSE;
    // The buttons swap only when the zoom state really changed. For example, a caption maximize
    // turns btnMax off, btnRestore on and sets `maximisedByUser_`. The buttons set that flag
    // themselves in OnClickControl.
    if (zoomed != wasZoomed) {
        Show(L"btnMax", !zoomed);
        Show(L"btnRestore", zoomed);
        if (command == kCaptionMaximize) maximisedByUser_ = true;
        if (command == kCaptionRestore) maximisedByUser_ = false;
    }
    return result;
}

void CMainFrame::InitWindow(TNotifyUI&) {
    (void)SetDlgItemTextW(L"labTitleText",
                          OemConfig.titleText.empty() ? GetLangString(L"ProductName", L"UI") : OemConfig.titleText);
    if (!OemConfig.titleLogo.empty()) (void)SetControlBkImage(L"labTitleLogo", OemConfig.titleLogo);
    if (OemConfig.showTool) {
        Show(L"LayoutToolbox", OnlineServices().IsToolboxReady());
        toolbox_ = OnlineServices().CreateToolbox();
        // The daily check answers with WM_TOOLBOX_READY, which updates LayoutToolbox's visibility
        // again.
        if (toolbox_) toolbox_->CheckDaily(L"qzsnipvera", GetHWND(), WM_TOOLBOX_READY);
    }
    // These may be null when the skin lacks the control, and their users check for that.
    listBg_ = FindAs<DuiLib::CListUI>(L"listFile_bg", L"List");
    listBatchBg_ = FindAs<DuiLib::CListUI>(L"listBatchFile_bg", L"List");
    listBatch_ = FindAs<DuiLib::CListUI>(L"listBatchFile", L"List");
    picLayout_ = Find(L"LayPicImg");
    AttachSliderDelegates();
    // The user-info thread starts only when a session token is already held.
    if (!OnlineServices().SessionCopy().token.empty()) StartUserInfoThread();
}

// --- notifications ---------------------------------------------------------------

void CMainFrame::OnNotify(TNotifyUI& msg) {
    MyBaseWindow::OnNotify(msg);
    const std::wstring& type = msg.sType;
    // The last two types are custom strings raised by batch rows, each carrying its row as the
    // sender.
    if (type == DuiLib::DUI_MSGTYPE_SELECTCHANGED) OnSelectChanged(msg);
    else if (type == DuiLib::DUI_MSGTYPE_ITEMCLICK) OnBatchItemClick(msg);
    else if (type == DuiLib::DUI_MSGTYPE_TEXTCHANGED) OnTextChanged(msg);
    else if (type == DuiLib::DUI_MSGTYPE_RETURN || type == DuiLib::DUI_MSGTYPE_KILLFOCUS) OnEditDone(msg);
    else if (type == L"clickbottom_deletebtn") DeleteBatchRow(msg.pSender);
    else if (type == L"clickbottom_downloadbtn") SaveListItem(msg.pSender);
}

void CMainFrame::OnClickControl(TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    const HWND wnd = GetHWND();
    // Names not listed below do nothing.
    if (name == L"btnClose") {
        if (ConfirmClose(wnd)) Close();
    } else if (name == L"btnMax") {
        // The flag is set before the command, so EnterPage maximizes again on leaving the home
        // page.
        maximisedByUser_ = true;
        SendMessageW(wnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == L"btnMin") {
        SendMessageW(wnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"btnRestore") {
        maximisedByUser_ = false;
        SendMessageW(wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (name == L"btnMenu") {
        ShowMainMenu();
    } else if (name == L"btnKefu") {
        OpenUrl(OemConfig.line, wnd);
    } else if (name == L"btnToolbox") {
        // The toolbox opens under the button's bottom-left corner, turned into screen coordinates,
        // and only once it is ready and created.
        if (OnlineServices().IsToolboxReady() && toolbox_) {
            const RECT& rc = msg.pSender->GetPos();
            POINT corner{rc.left, rc.bottom};
            ClientToScreen(wnd, &corner);
            toolbox_->ShowAt(corner);
        }
    } else if (name == L"btnLogin") {
        ShowUserPanel(msg.pSender);
    } else if (name == L"btnLogout") {
        Logout();
    } else if (name == L"btnCopyId") {
        CopyUserId();
    } else if (name == L"btnReferralActive") {
        OnlineServices().ShowReferralActiveDlg(wnd);
    } else if (name == L"btnBandReferral") {
        OnlineServices().ShowBandReferralDlg(wnd);
    } else if (name == L"btnGoHome") {
        GoHome(false);
    } else if (name == L"btnGoHome2") {
        GoHome(true);
    } else if (name == L"btnHomePortrait") {
        StartToolWithFile(kJobPortrait, false);
    } else if (name == L"btnHomeGoods") {
        StartToolWithFile(kJobGoods, false);
    } else if (name == L"btnHomeCard") {
        StartToolWithFile(kJobCard, false);
    } else if (name == L"btnHomePortraitBatch") {
        StartToolWithFile(kJobPortraitBatch, true);
    } else if (name == L"btnHomeGoodsBatch") {
        StartToolWithFile(kJobGoodsBatch, true);
    } else if (name == L"btnHomeEdit") {
        // The job kind is set before the page change, so EnterPage sees it.
        jobKind_ = kJobEdit;
        SelectTool(kPageEdit, L"tabMain");
    } else if (name == L"btnToolShadow_color" || name == L"btnToolBorder_color" || name == L"btnToolSnipvera_color" ||
               name == L"btnToolChangeBg_color" || name == L"btnBatchToolChangeBg_color") {
        PickColor(msg);
    } else if (name == L"btnSnipvera_prev") {
        canvas_.StrokeUndoRedo(canvas::kUndo);
    } else if (name == L"btnSnipvera_next") {
        canvas_.StrokeUndoRedo(canvas::kRedo);
    } else if (name == L"btnSnipvera_reset") {
        canvas_.StrokeUndoRedo(canvas::kClear);
    } else if (name == L"btnToolChangeSize_submit") {
        canvas_.ApplySizeChange();
    } else if (name == L"btnCloseItem") {
        RemoveBackgroundItem(msg);
    } else if (name == L"btnAddFile_bg" || name == L"btnAddBatchFile_bg") {
        AddBackgroundFiles();
    } else if (name == L"btnAddFile") {
        AddSingleFile();
    } else if (name == L"btnDownload") {
        SaveCurrentImage();
    } else if (name == L"btnAddBatchFile") {
        AddBatchFiles();
    } else if (name == L"btnBatchDownload") {
        SaveBatch();
    } else if (name == L"btnClean") {
        OnClean();
    }
}

void CMainFrame::DeleteBatchRow(CControlUI* row) {
    // Nothing happens when there is no list, the row is not in it, or removal fails.
    if (!listBatch_ || listBatch_->GetItemIndex(row) < 0 || !listBatch_->Remove(row)) return;
    // Removing the last row leaves the batch, so the window goes home with no job.
    if (listBatch_->GetCount() > 0) return;
    jobKind_ = kJobNone;
    SelectTool(kPageHome, L"tabMain");
}

// --- messages of other threads and windows ------------------------------------------------

LRESULT CMainFrame::OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Messages stay unhandled for the base by default; only a caption double-click on the home
    // page is marked as handled.
    handled = false;
    switch (msg) {
    case WM_NCLBUTTONDBLCLK:
        // On the home page the window keeps its size.
        if (wParam == HTCAPTION && currentPage_ == kPageHome) handled = true;
        break;
    case WM_MOVE:
        PlaceToolWindow();
        break;
    case WM_LOG_ERROR:
        LogError(wParam);
        break;
    case WM_REFRESH_USERINFO:
        RefreshUserInfo();
        break;
    case WM_TOOLBOX_READY:
        OnToolboxReady();
        break;
    case WM_LOGIN_CHANGED:
        UpdateLoginButton();
        break;
    case WM_UPDATE_READY:
        InstallUpdate();
        break;
    case WM_THUMBNAIL_READY:
        SetItemThumbnail(wParam);
        break;
    case WM_CUTOUT_DONE: {
        // The task is taken from `wParam` into a `unique_ptr`, and an `lParam` of 1 means the
        // cut-out succeeded; RunHandler carries the name shown if the handler fails.
        std::unique_ptr<CutoutTask> task = TakePosted<CutoutTask>(wParam);
        RunHandler(L"CMainFrame::OnCutoutResult", [&] { OnCutoutResult(std::move(task), lParam == 1); });
        break;
    }
    case WM_MENU_COMMAND:
        OnMenuCommand(wParam);
        break;
    case WM_NCDESTROY:
        // When the window is finally destroyed, any WM_CUTOUT_DONE and WM_USERINFO_DONE still
        // queued for it are handed to DropPosted, since no handler will take their payloads.
        DropPosted<CutoutTask>(GetHWND(), WM_CUTOUT_DONE);
        DropPosted<UserInfoOutcome>(GetHWND(), WM_USERINFO_DONE);
        break;
    case WM_USERINFO_DONE: {
        const std::unique_ptr<UserInfoOutcome> outcome = TakePosted<UserInfoOutcome>(wParam);
        RunHandler(L"CMainFrame::OnUserInfoOutcome", [&] {
            // A null outcome is skipped.
            if (outcome) OnUserInfoOutcome(outcome->result, outcome->message);
        });
        break;
    }
    default:
        break;
    }
    return 0;
}

void CMainFrame::LogError(WPARAM code) {
    WriteLogLine(L"[Error]:%d\r\n", static_cast<int>(code));
    // After an error is reported, the program does not restart itself after a crash.
    NoRestartAfterCrash = 1;
}

void CMainFrame::OnToolboxReady() { Show(L"LayoutToolbox", OnlineServices().IsToolboxReady()); }

void CMainFrame::InstallUpdate() {
    const HWND wnd = GetHWND();
    // A declined dialog or a missing setup file ends the update quietly.
    if (!OnlineServices().ShowUpdateDlg(wnd)) return;
    const std::wstring setup = UserDataPath(L"SnipveraSetup.exe");
    if (!PathFileExistsW(setup.c_str())) return;
    const auto started = reinterpret_cast<INT_PTR>(
        SystemCalls.shellExecute(wnd, L"open", setup.c_str(), nullptr, nullptr, SW_SHOWDEFAULT));
    // ShellExecute reports success with a value above 32; the window then closes only if the user
    // confirms.
    if (started > 32) {
        if (ConfirmClose(wnd)) Close();
    } else {
        LangErrorBoxB64(MsgKeyErrWhenRunUpdateInstallFile, wnd);
    }
}

// --- keys ------------------------------------------------------------------------

LRESULT CMainFrame::FilterMessage(UINT msg, WPARAM wParam, LPARAM, bool&) {
    // Escape and Return are left alone: the main window never closes on Escape.
    if (msg != WM_KEYDOWN && msg != WM_KEYUP) return 0;
    // Key messages are only observed; the filter always returns 0.
    UINT key = static_cast<UINT>(wParam);
    if (key < kFirstKey || key > kLastKey) return 0;
    // While an IME holds the key, the message carries VK_PROCESSKEY, and ImmGetVirtualKey gives
    // the real key of the focused window.
    if (key == VK_PROCESSKEY) key = ImmGetVirtualKey(::GetFocus());
    OnKey(msg, key);
    return 0;
}

void CMainFrame::OnKey(UINT msg, UINT key) {
    const bool down = msg == WM_KEYDOWN;
    // The word's Ctrl bit alone can be stale (a key-up seen without its
    // key-down): undo and redo also ask the keyboard itself.
    const bool ctrlHeld = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (key) {
    case VK_CONTROL:
        // Ctrl-down sets the bit with OR, and Ctrl-up flips it with XOR.
        keyState_ = down ? keyState_ | canvas::kKeyCtrl : keyState_ ^ canvas::kKeyCtrl;
        break;
    case VK_SPACE:
        // Space pans only on the cut-out page, with panning on while the key is held.
        if (CanvasExists() && canvas_.GetPage() == canvas::kPageCutout) canvas_.SetPanMode(down);
        break;
    case 'Z':
        if (!down) {
            keyState_ ^= canvas::kKeyZ;
            break;
        }
        keyState_ |= canvas::kKeyZ;
        // Z-down always records its bit, but the canvas hears of it only while Ctrl is physically
        // down. For example, Ctrl then Z passes kKeyCtrl plus kKeyZ to OnUndoRedoKey.
        if (ctrlHeld) canvas_.OnUndoRedoKey(keyState_);
        break;
    case 'Y':
        if (!down) {
            keyState_ ^= canvas::kKeyY;
            break;
        }
        keyState_ |= canvas::kKeyY;
        if (ctrlHeld) canvas_.OnUndoRedoKey(keyState_);
        break;
    default:
        break;
    }
}

// --- pages -----------------------------------------------------------------------

int CMainFrame::GetCurrentPage() noexcept {
    auto* tab = FindAs<DuiLib::CTabLayoutUI>(L"tabMain", L"TabLayout");
    // -1 when the skin has no "tabMain".
    return tab ? tab->GetCurSel() : -1;
}

void CMainFrame::SelectTool(int index, const wchar_t* tabName) {
    auto* tab = FindAs<DuiLib::CTabLayoutUI>(tabName, L"TabLayout");
    if (!tab) return;
    // A failed selection is logged, but the page's entry steps below still run.
    if (!tab->SelectItem(index)) WriteLogLine(L"%ls has no page %d", tabName, index);
    if (wcscmp(tabName, L"tabMain") == 0) EnterPage(index);
    else if (wcscmp(tabName, L"tabTool") == 0) EnterToolPage(index);
}

void CMainFrame::EnterPage(int index) {
    // The page is set first, so the system commands sent below, PlaceToolWindow and
    // OnSystemCommand all see the new page.
    currentPage_ = index;
    const HWND wnd = GetHWND();
    if (index != kPageHome) {
        (void)EnableWindow(L"btnMax", true);
        if (maximisedByUser_) SendMessageW(wnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        if (index == kPageSingle) {
            // Card jobs hide the shadow and filter options, and goods jobs hide the size tool.
            Show(L"optShadowBorder", jobKind_ != kJobCard);
            Show(L"optFilterToning", jobKind_ != kJobCard);
            Show(L"layToolChangeSize", jobKind_ != kJobGoods);
            Check(L"optSnipvera", true, true);
            // optSnipvera may have been checked already, and then said nothing.
            SelectTool(canvas::kPageCutout, L"tabTool");
            ShowSaveState();
        }
        return;
    }
    // On the way home the tool window and canvas are hidden before the controls reset.
    if (CanvasExists()) {
        canvas_.ShowToolWindow(false);
        ::ShowWindow(canvas_.GetHWND(), SW_HIDE);
    }
    ResetToolControls();
    (void)EnableWindow(L"btnMax", false);
    // This plain SC_RESTORE is not a caption command, so OnSystemCommand neither blocks it nor
    // clears `maximisedByUser_`. A window the user maximized therefore maximizes again when a tool
    // page opens.
    SendMessageW(wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

void CMainFrame::EnterToolPage(int index) {
    // Pages other than cut-out reset the canvas tools, select the effect tab option with
    // notification, and hide the cut-out buttons.
    if (index != canvas::kPageCutout) {
        canvas_.ResetToolState();
        Check(L"optTabEff", true, true);
        Show(L"layToolButton", false);
    } else {
        // In the result view the brush stays off.
        if (!canvas_.IsResultView()) canvas_.SetBrushActive(true);
        Show(L"layToolButton", true);
    }
    // The canvas follows the tool tab only on the single-picture page.
    if (currentPage_ == kPageSingle) canvas_.SelectPage(index);
}

void CMainFrame::GoHome(bool clearBatch) {
    // Answering No leaves the job, list and page as they were.
    if (LangMessageBoxB64(MsgKeySureGoHome, GetHWND(), MB_YESNO) == IDNO) return;
    // Running cut-outs are cancelled before their rows are removed.
    worker_.Cancel();
    if (clearBatch && listBatch_) listBatch_->RemoveAll();
    jobKind_ = kJobNone;
    SelectTool(kPageHome, L"tabMain");
}

void CMainFrame::OnClean() {
    if (!listBatch_) return;
    // No dialog appears when there is no batch list.
    if (LangMessageBoxB64(MsgKeySureClean, GetHWND(), MB_YESNO) == IDNO) return;
    worker_.Cancel();
    listBatch_->RemoveAll();
    jobKind_ = kJobNone;
    SelectTool(kPageHome, L"tabMain");
}

// --- helpers ---------------------------------------------------------------------

CControlUI* CMainFrame::Find(const wchar_t* name) const { return m_pm.FindControl(name); }

void CMainFrame::Show(const wchar_t* name, bool show) {
    // Unknown names are ignored.
    if (CControlUI* control = Find(name)) control->SetVisible(show);
}

void CMainFrame::Check(const wchar_t* name, bool check, bool notify) {
    // With `notify` set, the option raises its selection notification, which drives
    // OnSelectChanged.
    if (auto* option = FindAs<DuiLib::COptionUI>(name, L"Option")) option->Selected(check, notify);
}

// The canvas is usable only if its handle was made and still names a live window, since creation
// may fail and destruction may come first.
bool CMainFrame::CanvasExists() const noexcept { return canvas_.GetHWND() && IsWindow(canvas_.GetHWND()); }

// Skin positions are given at 96 DPI, and the paint manager's DPI object scales them to the
// monitor in use.
int CMainFrame::Scaled(int value) const noexcept { return m_pm.GetDPIObj()->Scale(value); }
