/*
 * Implements the skinned pop-up menu and the process-wide check map it consults. Init stores the
 * skin file, point and alignment, then creates a topmost tool window owned by the caller's window.
 * During creation, WM_CREATE builds the skin, marks checked items and sizes the window inside the
 * monitor's work area. The menu closes with IDCANCEL when focus goes to an unrelated window or
 * Escape is pressed. Clicking a menu element closes it with IDOK and then sends the owner a heap
 * MenuCmd record.
 */
#include "duilib/MenuWnd.h"

#include "duilib/ContainerUI.h"
#include "duilib/DialogBuilder.h"

#include "core/base/Log.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace DuiLib {

namespace {
// One lock shared by every observer; it is held while the map pointer is replaced and while
// IsChecked looks a name up.
std::mutex g_observerLock;
}  // namespace

bool CStdStringPtrMap::Set(const std::wstring& key, void* value) noexcept try {
    // An existing key is overwritten. A null value can be stored, but Find cannot tell it from a
    // missing key.
    items_[key] = value;
    return true;
} catch (...) {
    LogCurrentException(L"CStdStringPtrMap::Set");
    return false;
}

void* CStdStringPtrMap::Find(const std::wstring& key) const noexcept {
    const auto it = items_.find(key);
    return it == items_.end() ? nullptr : it->second;
}

void ContextMenuObserver::SetMenuCheckInfo(CStdStringPtrMap* info) noexcept {
    std::lock_guard guard(g_observerLock);
    checks_ = info;
}

bool ContextMenuObserver::IsChecked(const std::wstring& name) const noexcept {
    std::lock_guard guard(g_observerLock);
    // An item counts as checked only when the map holds its name with a non-null value; with no
    // map, every item is unchecked.
    return checks_ && checks_->Find(name) != nullptr;
}

ContextMenuObserver& CMenuWnd::GetGlobalContextMenuObserver() noexcept {
    static ContextMenuObserver observer;
    return observer;
}

CMenuElementUI::CMenuElementUI() noexcept { SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_LEFT); }

const wchar_t* CMenuElementUI::GetClass() const noexcept { return L"MenuElement"; }

void* CMenuElementUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"MenuElement") == 0 ? this : CButtonUI::GetInterface(name);
}

void CMenuElementUI::SetChecked(bool checked) noexcept {
    checked_ = checked;
    Invalidate();
}

void CMenuElementUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept try {
    if (name == L"checkimage") checkImage_ = value;
    else CButtonUI::SetAttribute(name, value);
} catch (...) {
    LogCurrentException(L"CMenuElementUI::SetAttribute");
}

void CMenuElementUI::PaintStatusImage(HDC dc) noexcept {
    CButtonUI::PaintStatusImage(dc);
    // The check image is drawn over the button's status image, and only while the item is checked.
    if (checked_ && !checkImage_.empty()) DrawImage(dc, checkImage_);
}

CMenuWnd::CMenuWnd() noexcept = default;

CMenuWnd::~CMenuWnd() = default;

const wchar_t* CMenuWnd::GetWindowClassName() const noexcept { return L"MenuWnd"; }

UINT CMenuWnd::GetClassStyle() const noexcept { return CS_DBLCLKS; }

bool CMenuWnd::Init(const std::wstring& skinFile, POINT screenPoint, CPaintManagerUI* ownerManager,
                    DWORD alignment) noexcept try {
    // These fields must be set before Create, because WM_CREATE arrives during Create and reads
    // skinFile_, point_ and alignment_.
    skinFile_ = skinFile;
    point_ = screenPoint;
    alignment_ = alignment;
    // With no owner manager the menu is unowned, and a choice has no window to go to.
    owner_ = ownerManager ? ownerManager->GetPaintWindow() : nullptr;
    // The window is created with zero size; WM_CREATE gives it its real size and place.
    if (!Create(owner_, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, 0, 0, 0)) return false;
    ::ShowWindow(wnd_, SW_SHOW);
    SetForegroundWindow(wnd_);
    return true;
} catch (...) {
    LogCurrentException(L"CMenuWnd::Init");
    return false;
}

LRESULT CMenuWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    switch (msg) {
    case WM_CREATE: {
        // The manager is bound to the window before building, so the skin's controls attach to it.
        // Returning -1 from WM_CREATE makes creation fail, and Init returns false.
        pm_.Init(wnd_);
        CDialogBuilder builder;
        CControlUI* root = builder.Create(skinFile_, nullptr, &pm_);
        if (!pm_.AttachDialog(root)) return -1;  // no skin, no tree
        pm_.AddNotifier(this);
        MarkChecked(root);
        SIZE size = pm_.GetInitSize();
        // A skin without a positive initial size falls back to 160 by 200, scaled by the window's
        // DPI.
        if (size.cx <= 0 || size.cy <= 0) size = {pm_.GetDPIObj()->Scale(160), pm_.GetDPIObj()->Scale(200)};
        // Right alignment puts the point at the menu's right edge, and bottom alignment at its
        // bottom edge: point (500,400), size 160x200 and Right|Bottom give a top left of
        // (340,200).
        int x = (alignment_ & eMenuAlignment_Right) ? point_.x - size.cx : point_.x;
        int y = (alignment_ & eMenuAlignment_Bottom) ? point_.y - size.cy : point_.y;
        MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
        GetMonitorInfoW(MonitorFromPoint(point_, MONITOR_DEFAULTTONEAREST), &mi);
        // The position is clamped into the nearest monitor's work area. The max keeps the range
        // valid when the menu is larger than the area, pinning it to the left or top edge.
        // Example: work-area right 1920, width 160 and x 1850 give x 1760.
        x = std::clamp<int>(x, mi.rcWork.left, std::max<int>(mi.rcWork.left, mi.rcWork.right - size.cx));
        y = std::clamp<int>(y, mi.rcWork.top, std::max<int>(mi.rcWork.top, mi.rcWork.bottom - size.cy));
        SetWindowPos(wnd_, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE);
        return 0;
    }
    case WM_KILLFOCUS:
    case WM_ACTIVATE:
        // WM_KILLFOCUS names the new focus window in wParam, and WM_ACTIVATE with WA_INACTIVE
        // names the activated window in lParam. Focus moving to the menu or one of its child
        // windows keeps it open.
        if (msg == WM_KILLFOCUS || LOWORD(wParam) == WA_INACTIVE) {
            // Focus went to another window (it may be a native edit of our own).
            HWND to = msg == WM_KILLFOCUS ? reinterpret_cast<HWND>(wParam) : reinterpret_cast<HWND>(lParam);
            if (to != wnd_ && !IsChild(wnd_, to)) Close(IDCANCEL);
        }
        // The code breaks rather than returns, so the manager and the default window procedure
        // still see these messages.
        break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            Close(IDCANCEL);
            return 0;
        }
        break;
    default:
        break;
    }
    LRESULT result = 0;
    // Messages the manager does not use go on to the base window procedure.
    if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CMenuWnd::MarkChecked(CControlUI* control) noexcept {
    // The tree is walked depth-first. A control that is both a menu element and a container is
    // marked and also descended into.
    if (auto* item = static_cast<CMenuElementUI*>(control->GetInterface(L"MenuElement"))) {
        item->SetChecked(GetGlobalContextMenuObserver().IsChecked(item->GetName()));
    }
    if (auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"))) {
        for (int i = 0; i < container->GetCount(); ++i) MarkChecked(container->GetItemAt(i));
    }
}

void CMenuWnd::Notify(TNotifyUI& msg) noexcept try {
    // Only clicks sent by menu elements make a choice; other notifications are ignored.
    if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender || !msg.pSender->GetInterface(L"MenuElement")) return;
    auto cmd = std::make_unique<MenuCmd>(
        MenuCmd{msg.pSender->GetName(), msg.pSender->GetUserData(), msg.pSender->GetText()});
    // The owner handle and the record are taken before Close, so nothing of the menu is read after
    // it closes.
    HWND owner = owner_;
    Close(IDOK);
    // A live owner takes the record; otherwise it has nowhere to go.
    if (owner && IsWindow(owner)) SendMessageW(owner, WM_MENUCLICK, reinterpret_cast<WPARAM>(cmd.release()), 0);
} catch (...) {
    LogCurrentException(L"CMenuWnd::Notify");
}

}  // namespace DuiLib
