/*
 * Implements a skinned window on top of CWindowWnd. On WM_CREATE it strips the system caption,
 * builds the control tree from the skin file into the paint manager m_pm through CDialogBuilder,
 * and registers the window as message filter and notifier; OnFinalMessage undoes both
 * registrations. HandleMessage passes each message through the shadow, an On* handler,
 * HandleCustomMessage, m_pm and finally the default procedure, stopping at the first stage that
 * leaves handled true. The non-client handlers make the whole window client area and turn points
 * in the size box and caption into resize and drag hit codes. The name-based helpers look controls
 * up in m_pm and report whether one was found.
 */
#include "duilib/WindowImplBase.h"

#include "duilib/DialogBuilder.h"
#include "duilib/OptionUI.h"
#include "duilib/SliderUI.h"

#include "core/Log.h"

#include <windowsx.h>

namespace DuiLib {
namespace {

// True when the control exposes one of the listed interfaces. OnNcHitTest uses it so that a press
// on a button, edit, slider, list item or scroll bar inside the caption reaches the control
// instead of dragging the window.
bool IsInteractive(CControlUI* control) noexcept {
    for (const wchar_t* kind : {L"Button", L"Edit", L"Slider", L"ListItem", L"ScrollBar"}) {
        if (control->GetInterface(kind)) return true;
    }
    return false;
}

// The named control of the window, null when absent (or when the name
// cannot be copied).
CControlUI* Find(CPaintManagerUI& pm, const wchar_t* name) noexcept try {
    return pm.FindControl(name);
} catch (...) {
    // The exception is logged and swallowed, so every name helper below sees an absent control
    // rather than a failure.
    LogCurrentException(L"WindowImplBase: finding a control");
    return nullptr;
}

}  // namespace

WindowImplBase::WindowImplBase() noexcept = default;

WindowImplBase::~WindowImplBase() = default;

const wchar_t* WindowImplBase::GetClass() const noexcept { return L"WindowImplBase"; }

// Matches its own name, otherwise defers to CWindowWnd, so this window also answers to the base
// class name; a null name matches nothing here.
bool WindowImplBase::IsClass(const wchar_t* name) const noexcept {
    return (name && wcscmp(name, L"WindowImplBase") == 0) || CWindowWnd::IsClass(name);
}

// CS_DBLCLKS makes the system generate double-click messages for the window.
UINT WindowImplBase::GetClassStyle() const noexcept { return CS_DBLCLKS; }

// Undoes the registrations made in OnCreate, so m_pm no longer calls back into this object once
// the window is gone.
void WindowImplBase::OnFinalMessage(HWND) noexcept {
    m_pm.RemovePreMessageFilter(this);
    m_pm.RemoveNotifier(this);
}

// Chooses the archive whenever the paint manager has a resource zip set, otherwise the skin
// folder.
UILIB_RESOURCETYPE WindowImplBase::GetResourceType() const noexcept {
    return CPaintManagerUI::GetResourceZip() ? UILIB_ZIP : UILIB_FILE;
}

// The default does nothing; a derived window can find its controls here, because OnCreate has
// already attached the tree.
void WindowImplBase::Init() noexcept {}

// This and the other empty handlers clear handled, so HandleMessage passes the message on to
// HandleCustomMessage and then to m_pm.
LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}
LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& handled) noexcept {
    // A minimised window gets the later stages by clearing handled.
    if (IsIconic(wnd_)) {
        handled = false;
        return 0;
    }
    // Nothing to repaint in the non-client area; allow the change.
    return wParam == 0 ? TRUE : FALSE;
}

// Returning 0 with handled left true keeps the default procedure from reserving room for a frame.
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, bool&) noexcept {
    return 0;  // the client area is the whole window
}

// Handled stays true, so no system frame is painted.
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, bool&) noexcept { return 0; }

// The point is converted to client coordinates first. With box {4,4,4,4} and a 400-wide client,
// x=2,y=1 is both left and top and gives HTTOPLEFT, while x=398,y=200 gives HTRIGHT. Corners win
// over edges because top and bottom are tested before left and right.
LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool&) noexcept {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(wnd_, &pt);
    RECT client;
    GetClientRect(wnd_, &client);
    // Only a window that is not maximised gets resize codes, so a maximised window cannot be
    // resized from its edges.
    if (!IsZoomed(wnd_)) {
        const RECT box = m_pm.GetSizeBox();
        const bool left = pt.x < client.left + box.left, right = pt.x >= client.right - box.right;
        const bool top = pt.y < client.top + box.top, bottom = pt.y >= client.bottom - box.bottom;
        if (top) return left ? HTTOPLEFT : (right ? HTTOPRIGHT : HTTOP);
        if (bottom) return left ? HTBOTTOMLEFT : (right ? HTBOTTOMRIGHT : HTBOTTOM);
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
    }
    // Caption: left and top from the window's edges, right as a distance
    // from the right edge, bottom as a height.
    const RECT cap = m_pm.GetCaptionRect();
    // Example: with cap {0,0,0,32}, any point with 0<=y<32 across the width drags the window,
    // unless FindControl finds an interactive control there.
    if (pt.x >= client.left + cap.left && pt.x < client.right - cap.right && pt.y >= cap.top && pt.y < cap.bottom) {
        CControlUI* control = m_pm.FindControl(pt);
        if (!control || !IsInteractive(control)) return HTCAPTION;
    }
    return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool&) noexcept {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(wnd_, MONITOR_DEFAULTTONEAREST), &mi);
    // Maximised, the window fills the work area (it has no frame to hide).
    info->ptMaxPosition = {mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top};
    // Both values are relative to the monitor. On a 1920x1080 monitor with a 40-pixel taskbar on
    // the left, rcWork.left is 40, so the window maximises at x=40 with a width of 1880.
    info->ptMaxSize = {mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
    const SIZE minimum = m_pm.GetMinInfo();
    // A non-positive skin minimum leaves the system's minimum tracking size in place.
    if (minimum.cx > 0) info->ptMinTrackSize.x = minimum.cx;
    if (minimum.cy > 0) info->ptMinTrackSize.y = minimum.cy;
    return 0;
}

LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}
LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}

// Handled stays true, so system commands such as maximise or close go straight to the default
// procedure and never reach HandleCustomMessage or m_pm.
LRESULT WindowImplBase::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool&) noexcept {
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool&) noexcept try {
    // The skin draws the caption; keep the other styles (sizing, system menu).
    const LONG style = GetWindowLongW(wnd_, GWL_STYLE);
    SetWindowLongW(wnd_, GWL_STYLE, style & ~WS_CAPTION);
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so the removed caption takes
    // effect at once.
    SetWindowPos(wnd_, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);

    // m_pm must be bound to the window before the builder creates controls into it. The filter is
    // added before the tree exists, so MessageHandler already sees keys.
    m_pm.Init(wnd_);
    m_pm.AddPreMessageFilter(this);
    CDialogBuilder builder;
    const wchar_t* folder = GetSkinFolder();
    const wchar_t* file = GetSkinFile();
    // A null folder or file counts as empty. This object is the builder's callback, so
    // CreateControl is asked about unknown control classes.
    CControlUI* root = builder.Create(std::wstring(folder ? folder : L"") + (file ? file : L""), this, &m_pm);
    // Returning -1 from WM_CREATE makes CreateWindowExW fail, so Create returns null.
    if (!m_pm.AttachDialog(root)) return -1;  // no skin, no tree
    m_pm.AddNotifier(this);
    const SIZE size = m_pm.GetInitSize();
    // The skin size applies only when both dimensions are positive; otherwise the size passed to
    // Create stays.
    if (size.cx > 0 && size.cy > 0) {
        SetWindowPos(wnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    // Child windows never get a shadow. The flag is read only here, so EnableShadow has no effect
    // once the window exists.
    if (shadowEnabled_ && !(style & WS_CHILD)) {
        shadow_ = std::make_unique<ShadowWnd>();
        shadow_->Attach(wnd_, m_pm.GetDPIObj());
    }
    // Init runs last, once the tree and the notifier are in place.
    Init();
    return 0;
} catch (...) {
    // Any exception during setup fails creation the same way a missing skin does.
    LogCurrentException(L"WindowImplBase::OnCreate");
    return -1;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}
LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}
LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}
LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}
LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}
LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}
LRESULT WindowImplBase::OnTimer(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}
LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) noexcept {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnDPIChanged(UINT, WPARAM wParam, LPARAM lParam, bool&) noexcept {
    // The LOWORD of wParam carries the new DPI. The window then moves to the rectangle the system
    // suggests in lParam, so it keeps its proportions at the new scale.
    m_pm.SetDPI(LOWORD(wParam));
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(wnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

std::wstring WindowImplBase::GetStringTableFile() const noexcept { return {}; }
std::wstring WindowImplBase::GetStringTableLang() const noexcept { return {}; }

// A buffer length of 0 makes LoadStringW store a read-only pointer into the resource itself. That
// text is not null-terminated, so it is copied by the returned length.
std::wstring WindowImplBase::LoadStringW(UINT id) const noexcept try {
    const wchar_t* text = nullptr;
    // Strings come from the paint manager's instance when one is set, otherwise from the
    // executable.
    HINSTANCE instance = CPaintManagerUI::GetInstance();
    const int length = ::LoadStringW(instance ? instance : GetModuleHandleW(nullptr), id,
                                     reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
} catch (...) {
    LogCurrentException(L"WindowImplBase::LoadStringW");
    return std::wstring();
}

void WindowImplBase::OnClick(TNotifyUI&) noexcept {}

const wchar_t* WindowImplBase::GetSkinFolder() noexcept { return L""; }

// Only Escape is consumed here. Close posts WM_CLOSE with IDCANCEL as the code, so a modal
// ShowModal returns IDCANCEL.
LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) noexcept {
    if (wParam == VK_ESCAPE) {
        Close(IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

void WindowImplBase::Notify(TNotifyUI& msg) noexcept {
    // Only click notifications are forwarded; all others stop here.
    if (msg.sType == DUI_MSGTYPE_CLICK) OnClick(msg);
}

LRESULT WindowImplBase::MessageHandler(UINT msg, WPARAM wParam, LPARAM, bool& handled) noexcept {
    // Runs as m_pm's pre-message filter, before the controls see the key. Only key-downs of Escape
    // and Return reach ResponseDefaultKeyEvent, and a zero result leaves the key to the focused
    // control.
    if (msg == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
        if (ResponseDefaultKeyEvent(wParam)) handled = true;
    }
    return 0;
}

// Null tells the builder that this window knows no custom control class.
CControlUI* WindowImplBase::CreateControl(const wchar_t*) noexcept { return nullptr; }

void WindowImplBase::ReloadControlText() noexcept {}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    // The shadow sees every message first, including those handled later. Example: WM_CLOSE
    // reaches OnClose, which clears handled, then HandleCustomMessage, which clears it again, then
    // m_pm, and finally CWindowWnd.
    if (shadow_) shadow_->OnHostMessage(msg, wParam);
    LRESULT result = 0;
    bool handled = true;
    switch (msg) {
    case WM_CREATE: result = OnCreate(msg, wParam, lParam, handled); break;
    case WM_CLOSE: result = OnClose(msg, wParam, lParam, handled); break;
    case WM_DESTROY: result = OnDestroy(msg, wParam, lParam, handled); break;
    case WM_NCACTIVATE: result = OnNcActivate(msg, wParam, lParam, handled); break;
    case WM_NCCALCSIZE: result = OnNcCalcSize(msg, wParam, lParam, handled); break;
    case WM_NCPAINT: result = OnNcPaint(msg, wParam, lParam, handled); break;
    case WM_NCHITTEST: result = OnNcHitTest(msg, wParam, lParam, handled); break;
    case WM_GETMINMAXINFO: result = OnGetMinMaxInfo(msg, wParam, lParam, handled); break;
    case WM_MOUSEWHEEL: result = OnMouseWheel(msg, wParam, lParam, handled); break;
    case WM_SIZE: result = OnSize(msg, wParam, lParam, handled); break;
    case WM_SYSCOMMAND: result = OnSysCommand(msg, wParam, lParam, handled); break;
    case WM_KEYDOWN: result = OnKeyDown(msg, wParam, lParam, handled); break;
    case WM_KILLFOCUS: result = OnKillFocus(msg, wParam, lParam, handled); break;
    case WM_SETFOCUS: result = OnSetFocus(msg, wParam, lParam, handled); break;
    case WM_LBUTTONDOWN: result = OnLButtonDown(msg, wParam, lParam, handled); break;
    case WM_LBUTTONUP: result = OnLButtonUp(msg, wParam, lParam, handled); break;
    case WM_MOUSEMOVE: result = OnMouseMove(msg, wParam, lParam, handled); break;
    case WM_TIMER: result = OnTimer(msg, wParam, lParam, handled); break;
    case WM_DPICHANGED: result = OnDPIChanged(msg, wParam, lParam, handled); break;
    default: handled = false;
    }
    if (handled) return result;
    // Reset so that HandleCustomMessage decides afresh whether the message stops with it.
    handled = true;
    result = HandleCustomMessage(msg, wParam, lParam, handled);
    if (handled) return result;
    // m_pm reports whether it took the message and writes its answer into result.
    if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

// --- helpers by control name -------------------------------------------------

bool WindowImplBase::SetDlgItemTextW(const wchar_t* name, const std::wstring& text) noexcept {
    // Each helper below returns whether the named control exists, or has the needed interface, and
    // changes nothing otherwise.
    CControlUI* c = Find(m_pm, name);
    if (c) c->SetText(text);
    return c != nullptr;
}

std::wstring WindowImplBase::GetDlgItemTextW(const wchar_t* name) noexcept {
    CControlUI* c = Find(m_pm, name);
    return c ? c->GetText() : std::wstring();
}

bool WindowImplBase::CheckDlgButton(const wchar_t* name, bool check) noexcept {
    CControlUI* c = Find(m_pm, name);
    // GetInterface gives null for controls that are not options, so the cast applies only to a
    // pointer of that kind.
    auto* option = c ? static_cast<COptionUI*>(c->GetInterface(L"Option")) : nullptr;
    if (option) option->Selected(check);
    return option != nullptr;
}

bool WindowImplBase::IsDlgButtonChecked(const wchar_t* name) noexcept {
    CControlUI* c = Find(m_pm, name);
    auto* option = c ? static_cast<COptionUI*>(c->GetInterface(L"Option")) : nullptr;
    // An absent control or one that is not an option reads as unchecked.
    return option && option->IsSelected();
}

bool WindowImplBase::EnableWindow(const wchar_t* name, bool enable) noexcept {
    CControlUI* c = Find(m_pm, name);
    if (c) c->SetEnabled(enable);
    return c != nullptr;
}

bool WindowImplBase::ShowWindow(const wchar_t* name, bool show) noexcept {
    CControlUI* c = Find(m_pm, name);
    if (c) c->SetVisible(show);
    return c != nullptr;
}

bool WindowImplBase::SetFocus(const wchar_t* name) noexcept {
    CControlUI* c = Find(m_pm, name);
    if (c) c->SetFocus();
    return c != nullptr;
}

bool WindowImplBase::SetControlBkImage(const wchar_t* name, const std::wstring& attr) noexcept {
    CControlUI* c = Find(m_pm, name);
    if (c) c->SetBkImage(attr);
    return c != nullptr;
}

bool WindowImplBase::SetSliderValue(const wchar_t* name, int value) noexcept {
    CControlUI* c = Find(m_pm, name);
    // The control is changed only when it exposes the Slider interface; any other control leaves
    // the call returning false.
    auto* slider = c ? static_cast<CSliderUI*>(c->GetInterface(L"Slider")) : nullptr;
    if (slider) slider->SetValue(value);
    return slider != nullptr;
}

bool WindowImplBase::SetProgressValue(const wchar_t* name, int value) noexcept {
    CControlUI* c = Find(m_pm, name);
    auto* progress = c ? static_cast<CProgressUI*>(c->GetInterface(L"Progress")) : nullptr;
    if (progress) progress->SetValue(value);
    return progress != nullptr;
}

RECT WindowImplBase::GetControlRect(const wchar_t* name) noexcept {
    CControlUI* c = Find(m_pm, name);
    // An absent control gives an all-zero rectangle.
    return c ? c->GetPos() : RECT{};
}

}  // namespace DuiLib
