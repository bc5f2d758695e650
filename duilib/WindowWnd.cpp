/*
 * Wraps a Win32 window in an object. RegisterWindowClass registers a class whose procedure is
 * WindowProc, optionally superclassing an existing class, and Create passes this object as the
 * creation parameter. WindowProc stores the object in GWLP_USERDATA at WM_NCCREATE, routes each
 * later message to the virtual HandleMessage and unhooks the object at WM_NCDESTROY. A depth
 * counter defers OnFinalMessage, which may delete the object, until the outermost message returns.
 * ShowModal runs its own message loop and returns the code that WindowProc records when WM_CLOSE
 * arrives.
 */
#include "duilib/WindowWnd.h"

#include "duilib/PaintManagerUI.h"

#include <utility>

namespace DuiLib {
namespace {

// Marks the WM_CLOSE that Close posts, so that its code (even 0) is kept.
constexpr LPARAM kCloseMark = 0x44554943;

// The module for classes, resources and icons: the paint manager's instance when set, otherwise
// the executable.
HINSTANCE ModuleInstance() {
    HINSTANCE instance = CPaintManagerUI::GetInstance();
    return instance ? instance : GetModuleHandleW(nullptr);
}

}  // namespace

CWindowWnd::CWindowWnd() noexcept = default;

CWindowWnd::~CWindowWnd() {
    if (wnd_ && IsWindow(wnd_)) {
        // The object goes first: the window must not call back into it.
        SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
        HWND wnd = wnd_;
        wnd_ = nullptr;
        // With the link cleared, WindowProc sees no object during this destruction, so
        // OnFinalMessage is not called for it.
        DestroyWindow(wnd);
    }
}

const wchar_t* CWindowWnd::GetClass() const noexcept { return L"WindowWnd"; }

bool CWindowWnd::IsClass(const wchar_t* name) const noexcept { return name && wcscmp(name, L"WindowWnd") == 0; }

const wchar_t* CWindowWnd::GetSuperClassName() const noexcept { return nullptr; }

UINT CWindowWnd::GetClassStyle() const noexcept { return 0; }

void CWindowWnd::OnFinalMessage(HWND) noexcept {}

// For a superclass, the existing class is looked up among system classes first, then in the
// module. Its procedure is saved for HandleMessage, and the copied class data then gets this
// module, name, style and WindowProc.
bool CWindowWnd::RegisterWindowClass() noexcept {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    const wchar_t* super = GetSuperClassName();
    if (super) {
        if (!GetClassInfoExW(nullptr, super, &wc) && !GetClassInfoExW(ModuleInstance(), super, &wc)) return false;
        superProc_ = wc.lpfnWndProc;
    } else {
        // Only a class of its own gets the arrow cursor; a superclass keeps the cursor of the
        // class it copies.
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    }
    wc.cbSize = sizeof(wc);
    wc.style = GetClassStyle();
    wc.lpfnWndProc = &CWindowWnd::WindowProc;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = GetWindowClassName();
    // With no background brush, the system never erases the background with a class brush.
    wc.hbrBackground = nullptr;
    // A class that is already registered counts as success, so each Create of the same class may
    // call this.
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                        HMENU menu) noexcept {
    if (!RegisterWindowClass()) return nullptr;
    if (GetSuperClassName() && !superProc_) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        if (GetClassInfoExW(ModuleInstance(), GetWindowClassName(), &wc)) superProc_ = wc.lpfnWndProc;
    }
    // creating_ tells WindowProc that a WM_NCDESTROY during CreateWindowExW must not schedule
    // OnFinalMessage.
    creating_ = true;
    HWND wnd = CreateWindowExW(exStyle, GetWindowClassName(), name ? name : L"", style, x, y, cx, cy, parent, menu,
                               ModuleInstance(), this);
    creating_ = false;
    // A window that ended inside its creation is no window either.
    return wnd && IsWindow(wnd) ? wnd : nullptr;
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, const RECT& rc,
                        HMENU menu) noexcept {
    // Converts the rectangle to position and size: {10,20,310,220} becomes x=10, y=20, cx=300,
    // cy=200.
    return Create(parent, name, style, exStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, menu);
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    CWindowWnd* self = nullptr;
    // WM_NCCREATE carries the creation parameter; messages that arrive before it find no object
    // and get the default procedure.
    if (msg == WM_NCCREATE) {
        self = static_cast<CWindowWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->wnd_ = wnd;
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(wnd, msg, wParam, lParam);

    // A WM_CLOSE posted by Close carries its code in wParam together with kCloseMark; any other
    // close, such as from the system menu, records IDCANCEL. So Close(IDOK) makes ShowModal return
    // IDOK.
    if (msg == WM_CLOSE && self->modalResult_) {
        *self->modalResult_ = lParam == kCloseMark ? static_cast<UINT>(wParam) : IDCANCEL;
    }
    if (msg == WM_DESTROY && self->disabledOwner_) {
        // Give the owner back its input before the modal window disappears,
        // so that activation returns to it.
        EnableWindow(self->disabledOwner_, TRUE);
        SetActiveWindow(self->disabledOwner_);
        self->disabledOwner_ = nullptr;
    }
    // A window may be destroyed inside one of its own messages (a click
    // handler closing it). OnFinalMessage, which may delete the object,
    // waits until the outermost of its messages has returned.
    struct Depth {
        CWindowWnd* self;
        explicit Depth(CWindowWnd* s) noexcept : self(s) { ++self->depth_; }
        // Example: a click handler destroys the window at depth 2. WM_NCDESTROY sets
        // finalPending_, the inner counter unwinds without acting, and the outermost one, reaching
        // 0, calls OnFinalMessage once; nothing touches self after that call.
        ~Depth() {
            if (--self->depth_ > 0 || !self->finalPending_) return;
            HWND gone = std::exchange(self->finalPending_, nullptr);
            self->OnFinalMessage(gone);
        }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    } depth(self);
    const LRESULT result = self->HandleMessage(msg, wParam, lParam);
    // After this no message reaches the object: the link and the modal result pointer are cleared
    // before OnFinalMessage can run.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        self->wnd_ = nullptr;
        self->modalResult_ = nullptr;
        // A window that never came to be leaves its object to the creator.
        if (!self->creating_) self->finalPending_ = wnd;
    }
    return result;
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    // A superclassed window goes to the saved procedure, every other window to DefWindowProcW.
    if (superProc_) return CallWindowProcW(superProc_, wnd_, msg, wParam, lParam);
    return DefWindowProcW(wnd_, msg, wParam, lParam);
}

UINT CWindowWnd::ShowModal() noexcept {
    HWND wnd = wnd_;
    // Without a window the result is -1 cast to UINT.
    if (!wnd || !IsWindow(wnd)) return static_cast<UINT>(-1);
    // The result lives here: OnFinalMessage may delete the object.
    UINT code = IDCANCEL;
    modalResult_ = &code;
    HWND owner = GetWindow(wnd, GW_OWNER);
    // Only an owner that was enabled is disabled and remembered, so an owner that was already
    // disabled stays disabled afterwards.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner_ = owner;
    }
    ::ShowWindow(wnd, SW_SHOWNORMAL);
    MSG msg{};
    bool quit = false;
    while (IsWindow(wnd)) {
        // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            break;
        }
        if (got < 0) break;
        // The paint manager gets the first chance at each message; only messages it does not take
        // are translated and dispatched.
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (IsWindow(wnd)) {
        // Left by WM_QUIT: the window stays, the loop no longer writes here.
        modalResult_ = nullptr;
        if (disabledOwner_) {
            EnableWindow(disabledOwner_, TRUE);
            disabledOwner_ = nullptr;
        }
    }
    // WM_QUIT is posted again so that the enclosing message loop also ends.
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
    return code;
}

void CWindowWnd::Close(UINT code) noexcept {
    // Posted, not sent, so the close happens after the current message returns; without a window
    // nothing is posted.
    if (wnd_ && IsWindow(wnd_)) PostMessageW(wnd_, WM_CLOSE, code, kCloseMark);
}

// Showing without taking focus uses SW_SHOWNOACTIVATE.
void CWindowWnd::ShowWindow(bool show, bool takeFocus) noexcept {
    if (!wnd_) return;
    ::ShowWindow(wnd_, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

// Centres over the owner, or over the parent when there is no owner, if that window is visible and
// not minimised; otherwise over the work area of the nearest monitor.
void CWindowWnd::CenterWindow() noexcept {
    if (!wnd_) return;
    RECT rc;
    GetWindowRect(wnd_, &rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HWND owner = GetWindow(wnd_, GW_OWNER);
    if (!owner) owner = GetParent(wnd_);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : wnd_, MONITOR_DEFAULTTONEAREST), &mi);
    RECT area = mi.rcWork;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
    int x = (area.left + area.right - w) / 2;
    int y = (area.top + area.bottom - h) / 2;
    // Keep the window on the monitor's work area.
    if (x + w > mi.rcWork.right) x = mi.rcWork.right - w;
    if (y + h > mi.rcWork.bottom) y = mi.rcWork.bottom - h;
    // Example: with a work area of 0..1920, w=800 and an owner centred at 1800, x is 1400;
    // x+w=2200 exceeds 1920, so x becomes 1120. Right and bottom are clamped first, so a window
    // wider than the work area ends at its left edge.
    if (x < mi.rcWork.left) x = mi.rcWork.left;
    if (y < mi.rcWork.top) y = mi.rcWork.top;
    // A child window is positioned in its parent's client coordinates.
    if (GetWindowLongW(wnd_, GWL_STYLE) & WS_CHILD) {
        POINT pt{x, y};
        ScreenToClient(GetParent(wnd_), &pt);
        x = pt.x;
        y = pt.y;
    }
    SetWindowPos(wnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT resourceId) noexcept {
    if (!wnd_) return;
    const HINSTANCE instance = ModuleInstance();
    // LR_SHARED leaves the icons to the system, so they are not destroyed here; only the sizes
    // that load are set.
    auto big = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
    auto small = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    if (big) SendMessageW(wnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small) SendMessageW(wnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

}  // namespace DuiLib
