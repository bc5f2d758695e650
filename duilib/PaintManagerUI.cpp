/*
 * Implements the per-window paint manager. It holds one window's control tree, fonts, styles,
 * timers, option groups and notification queue, and turns that window's messages into control
 * events. Each manager registers itself in a process-wide list, so keys typed into child windows
 * reach the host's filters and a dying control can be replaced in every queued notification.
 * EventScope counts nested event handling, and controls deleted meanwhile wait for the outermost
 * scope to end. Layout runs lazily on paint and input when needUpdate_ is set, sends "windowinit"
 * once, and then writes the layout dump when it is enabled.
 */
#include "duilib/PaintManagerUI.h"

#include "duilib/BuildBudget.h"
#include "duilib/EditUI.h"
#include "duilib/LayoutDump.h"
#include "duilib/MenuWnd.h"
#include "duilib/OptionUI.h"
#include "duilib/ResourceStore.h"

#include "core/base/DibHeader.h"
#include "core/base/Log.h"

#include <windowsx.h>

#include <algorithm>
#include <atomic>

namespace DuiLib {
namespace {

// The DPI each manager takes in Init; SetAllDPI maps values of zero or below to 96.
std::atomic<int> g_allDpi{96};

// Every live manager, for filters of child windows and for controls that
// die while a notification naming them is queued.
std::mutex& RegistryLock() {
    // Function-local statics are built on first use, so managers made during static initialisation
    // still find them.
    static std::mutex lock;
    return lock;
}
std::vector<CPaintManagerUI*>& Registry() {
    static std::vector<CPaintManagerUI*> managers;
    return managers;
}

// The point is not read here; the hit test is left to the flags FindControl passes to the
// traversal.
CControlUI* FindByPoint(CControlUI* control, void*) noexcept { return control; }
CControlUI* FindByName(CControlUI* control, void* data) noexcept {
    return control->GetName() == *static_cast<const std::wstring*>(data) ? control : nullptr;
}

// A native edit is tied to its control through a window property; a window without it gives null.
CEditUI* EditOf(HWND native) noexcept { return static_cast<CEditUI*>(GetPropW(native, L"DuiLib.EditOwner")); }

// A control carrying the name, text, user data and tag of `control`; null
// when it cannot be made.
std::unique_ptr<CControlUI> MakeStandIn(const CControlUI& control) noexcept try {
    auto standIn = std::make_unique<CControlUI>();
    standIn->SetName(control.GetName());
    // The qualified calls read and set the base class's text, bypassing any override in the
    // control's own class.
    standIn->CControlUI::SetText(control.CControlUI::GetText());
    standIn->SetUserData(control.GetUserData());
    standIn->SetTag(control.GetTag());
    return standIn;
} catch (...) {
    LogCurrentException(L"CPaintManagerUI: a stand-in sender");
    return nullptr;
}

// GET_X_LPARAM keeps the sign, so points left of or above the client area stay negative.
POINT PointOf(LPARAM lParam) noexcept { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

const AttributeList* Find(const std::map<std::wstring, AttributeList>& lists, const std::wstring& name) noexcept {
    const auto it = lists.find(name);
    return it == lists.end() ? nullptr : &it->second;
}

}  // namespace

// --- process-wide ------------------------------------------------------------

void CPaintManagerUI::SetInstance(HINSTANCE instance) noexcept { ResourceStore::SetInstance(instance); }
HINSTANCE CPaintManagerUI::GetInstance() noexcept { return ResourceStore::GetInstance(); }
void CPaintManagerUI::SetSkinPath(const std::wstring& path) noexcept { ResourceStore::SetSkinPath(path); }
std::wstring CPaintManagerUI::GetSkinPath() noexcept { return ResourceStore::GetSkinPath(); }
void CPaintManagerUI::SetSkinExt(const std::wstring& ext) noexcept { ResourceStore::SetSkinExt(ext); }
std::wstring CPaintManagerUI::GetSkinExt() noexcept { return ResourceStore::GetSkinExt(); }
bool CPaintManagerUI::SetResourceZip(const void* data, unsigned size) noexcept {
    return ResourceStore::SetZip(data, size);
}

// Only the pointer half of the store's pair is returned; GetResourceZipSize gives the size.
const void* CPaintManagerUI::GetResourceZip() noexcept {
    const void* data = nullptr;
    unsigned size = 0;
    ResourceStore::GetZip(data, size);
    return data;
}

unsigned CPaintManagerUI::GetResourceZipSize() noexcept {
    const void* data = nullptr;
    unsigned size = 0;
    ResourceStore::GetZip(data, size);
    return size;
}

bool CPaintManagerUI::LoadResourceFile(const std::wstring& name, std::string& bytes) noexcept {
    return ResourceStore::LoadFile(name, false, bytes);
}

void CPaintManagerUI::BindResourceZip() noexcept {
    // The manager keeps the store's current zip for its own skin loads through BoundZip, until
    // UnbindResourceZip.
    zip_ = ResourceStore::CurrentZip();
    zipBound_ = true;
}

void CPaintManagerUI::UnbindResourceZip() noexcept {
    zip_.reset();
    zipBound_ = false;
}

bool CPaintManagerUI::LoadSkinFile(const std::wstring& name, std::string& bytes, uint64_t maxBytes) const noexcept {
    return ResourceStore::LoadFile(name, false, bytes, BoundZip(), maxBytes);
}

void CPaintManagerUI::SetAllDPI(int dpi) noexcept { g_allDpi = dpi > 0 ? dpi : 96; }
int CPaintManagerUI::GetAllDPI() noexcept { return g_allDpi; }

// When shcore has the function, its result is final, even on failure. Otherwise, awareness 0
// counts as success and any other value turns to user32's system-aware switch.
bool CPaintManagerUI::SetDPIAwareness(int awareness) noexcept {
    // shcore (Windows 8.1 and later) knows the per-monitor form; older
    // systems only the system-aware switch of user32.
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        using SetAwareness = HRESULT(WINAPI*)(int);
        auto set = reinterpret_cast<SetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
        const bool ok = set && SUCCEEDED(set(awareness));
        FreeLibrary(shcore);
        if (set) return ok;
    }
    return awareness == 0 || SetProcessDPIAware() != FALSE;
}

void CPaintManagerUI::MessageLoop() noexcept {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The manager's own TranslateMessage goes first; only messages it does not consume go
        // through Win32 translation and dispatch.
        if (!TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

bool CPaintManagerUI::TranslateMessage(const MSG* msg) noexcept try {
    // Keys typed into a child window (a canvas, a native edit) first pass
    // the filters of the window that hosts it.
    if (!msg->hwnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
    // Hosts are collected under the lock and their filters run after it is released, so a filter
    // may create or destroy managers without taking the non-recursive mutex twice.
    std::vector<CPaintManagerUI*> hosts;
    {
        std::lock_guard guard(RegistryLock());
        const DWORD thread = GetCurrentThreadId();
        for (CPaintManagerUI* m : Registry()) {
            // A host is a manager on this thread whose window contains the target as a descendant.
            // The target's own manager is left out, since its MessageHandler runs its filters when
            // the message arrives.
            if (m->wnd_ && m->wnd_ != msg->hwnd && GetWindowThreadProcessId(m->wnd_, nullptr) == thread &&
                IsChild(m->wnd_, msg->hwnd)) {
                hosts.push_back(m);
            }
        }
    }
    for (CPaintManagerUI* m : hosts) {
        LRESULT result = 0;
        // The first host whose filter handles the key consumes it; hosts are tried in registration
        // order.
        if (m->PreMessageHandler(msg->message, msg->wParam, msg->lParam, result)) return true;
    }
    return false;
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::TranslateMessage");
    return false;
}

// Frees a MenuCmd made by CMenuWnd::Notify; owners of WM_MENUCLICK call this rather than delete.
void CPaintManagerUI::DeletePtr(MenuCmd* cmd) noexcept { delete cmd; }

void CPaintManagerUI::SetLogFile(const wchar_t* path) noexcept {
    if (path) SetLogFilePath(path);
}

std::terminate_handler CPaintManagerUI::SetTerminateHandler(std::terminate_handler handler) noexcept {
    return std::set_terminate(handler);
}

void CPaintManagerUI::Shutdown() noexcept { ResourceStore::EndGdiplus(); }

// Out of line on purpose: inlined into a caller it would read the caller's count.
long CPaintManagerUI::GetLiveGdiObjects() noexcept { return core::LiveGdiObjects(); }

// For a control that is going away: each manager's queued notification that names it gets a new
// plain control as sender, carrying the same name, text, user data and tag. The queue entry owns
// that control and frees it with itself.
void CPaintManagerUI::ForgetControl(CControlUI* control) noexcept {
    std::lock_guard guard(RegistryLock());
    for (CPaintManagerUI* m : Registry()) {
        // Locks are taken registry first, then queue; SendNotify and DeliverQueued take only the
        // queue lock, so the order cannot invert.
        std::lock_guard queueGuard(m->queueLock_);
        for (auto it = m->queue_.begin(); it != m->queue_.end();) {
            if (it->msg.pSender != control) {
                ++it;
                continue;
            }
            std::unique_ptr<CControlUI> standIn = MakeStandIn(*control);
            if (!standIn) {
                // Without a stand-in the notification would name a deleted sender.
                it = m->queue_.erase(it);
                continue;
            }
            it->msg.pSender = standIn.get();
            it->standIn = std::move(standIn);
            ++it;
        }
    }
}

// --- lifetime ----------------------------------------------------------------

CPaintManagerUI::CPaintManagerUI() noexcept : measureDc_(core::CreateMemoryDc(nullptr)) {
    std::lock_guard guard(RegistryLock());
    try {
        // If the push fails, ForgetControl also never reaches this manager's queue.
        Registry().push_back(this);
    } catch (...) {
        // Unregistered, the window's child windows bypass its filters.
        LogCurrentException(L"CPaintManagerUI::CPaintManagerUI");
    }
}

CPaintManagerUI::~CPaintManagerUI() {
    {
        std::lock_guard guard(RegistryLock());
        auto& r = Registry();
        // Unregistered first, so no other thread walks this manager while it is torn down.
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
    }
    for (const Timer& t : timers_) {
        // Window timers are killed only while a window is known; the records are cleared either
        // way.
        if (wnd_) ::KillTimer(wnd_, t.windowId);
    }
    timers_.clear();
    // The tree is deleted before the deferred controls; the manager owns both.
    delete root_;
    root_ = nullptr;
    for (CControlUI* c : deferred_) delete c;
}

CPaintManagerUI::EventScope::~EventScope() {
    // Only the outermost scope deletes; inner scopes just decrement.
    if (--m_.eventDepth_ > 0) return;
    // Deleting may remove more controls; take the list first.
    while (!m_.deferred_.empty()) {
        std::vector<CControlUI*> doomed;
        doomed.swap(m_.deferred_);
        // The depth is raised while deleting, so a destructor calling DeleteWhenIdle defers
        // instead of deleting, and the loop picks those controls up on its next pass.
        ++m_.eventDepth_;
        for (CControlUI* c : doomed) delete c;
        --m_.eventDepth_;
    }
}

void CPaintManagerUI::Init(HWND wnd) noexcept {
    wnd_ = wnd;
    // The process-wide DPI is applied before fonts are made, since font heights are scaled by it.
    dpi_.SetDPI(g_allDpi);
    CreateFonts();
}

void CPaintManagerUI::SetDPI(int dpi) noexcept {
    dpi_.SetDPI(dpi);
    CreateFonts();
    NeedUpdate();
}

bool CPaintManagerUI::AttachDialog(CControlUI* root) noexcept {
    if (!root) return false;
    // Before a different tree is deleted, hot, capture, focus and timers pointing into it are
    // cleared; attaching the same root again keeps it.
    if (root_ && root_ != root) {
        ReapObjects(root_);
        delete root_;
    }
    root_ = root;
    // SetManager runs inside a scope, so controls deleted during it are deferred.
    EventScope scope(*this);
    root_->SetManager(this, nullptr, true);
    needUpdate_ = true;
    if (wnd_) InvalidateRect(wnd_, nullptr, FALSE);
    return true;
}

void CPaintManagerUI::UpdateLayout() noexcept {
    // "windowinit" handlers change the tree (show controls, resize the
    // window): lay out again, so that painting never sees a stale layout.
    for (int round = 0; root_ && wnd_ && needUpdate_ && round < 4; ++round) {
        needUpdate_ = false;
        dumpDue_ = true;
        RECT rc;
        GetClientRect(wnd_, &rc);
        {
            EventScope scope(*this);
            root_->SetPos(rc);
        }
        if (firstLayout_) {
            firstLayout_ = false;
            SendNotify(root_, DUI_MSGTYPE_WINDOWINIT);
        }
    }
    // The dump waits until "windowinit" has been sent and is written only while the variable is
    // set. dumpDue_ also carries requests made elsewhere, such as from WM_SHOWWINDOW.
    if (dumpDue_ && root_ && wnd_ && !firstLayout_ && LayoutDump::Enabled()) {
        dumpDue_ = false;
        LayoutDump::Write(wnd_, root_);
    }
}

void CPaintManagerUI::SetRoundCorner(int cx, int cy) noexcept {
    roundCorner_ = {cx, cy};
    // The posted WM_SIZE makes OnSize rebuild the window region with the new radii.
    if (wnd_) PostMessageW(wnd_, WM_SIZE, 0, 0);
}

// --- fonts and styles ----------------------------------------------------------

void CPaintManagerUI::AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic,
                              bool isDefault) noexcept try {
    // Adding an id again replaces its font. The first font added becomes the default unless a
    // later one is flagged default.
    Font& font = fonts_[id] = Font{face, size, bold, underline, italic, {}};
    if (isDefault || defaultFont_ < 0) defaultFont_ = id;
    // Handles are made only once a window exists; Init makes the rest through CreateFonts.
    if (wnd_) MakeFont(font);
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::AddFont");
}

void CPaintManagerUI::MakeFont(Font& f) noexcept {
    // A negative height asks for that character height in pixels, after scaling by the manager's
    // DPI.
    f.handle.reset(CreateFontW(-dpi_.Scale(f.size), 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, f.italic, f.underline, 0,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                               DEFAULT_PITCH, f.face.c_str()));
}

void CPaintManagerUI::CreateFonts() noexcept {
    for (auto& [id, f] : fonts_) MakeFont(f);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONTW lf = metrics.lfMessageFont;
    // The fallback is the system message font resized to 12 units scaled by DPI.
    lf.lfHeight = -dpi_.Scale(12);
    fallbackFont_.reset(CreateFontIndirectW(&lf));
}

HFONT CPaintManagerUI::GetFont(int id) const noexcept {
    auto it = fonts_.find(id);
    // An unknown id, or one without a handle, falls back to the default font, then to the fallback
    // font, then to the stock GUI font.
    if (it == fonts_.end() || !it->second.handle) it = fonts_.find(defaultFont_);
    if (it != fonts_.end() && it->second.handle) return it->second.handle.get();
    return fallbackFont_ ? fallbackFont_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// While a build is running (build_ set), lists go into the build's own maps, and lookups check
// those before the window's.
void CPaintManagerUI::AddDefaultAttributeList(const std::wstring& className, AttributeList list) noexcept try {
    (build_ ? build_->defaults : defaults_).insert_or_assign(className, std::move(list));
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::AddDefaultAttributeList");
}

const AttributeList* CPaintManagerUI::GetDefaultAttributeList(const std::wstring& className) const noexcept {
    const AttributeList* building = build_ ? Find(build_->defaults, className) : nullptr;
    return building ? building : Find(defaults_, className);
}

void CPaintManagerUI::AddStyle(const std::wstring& name, AttributeList list) noexcept try {
    (build_ ? build_->styles : styles_).insert_or_assign(name, std::move(list));
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::AddStyle");
}

const AttributeList* CPaintManagerUI::GetStyle(const std::wstring& name) const noexcept {
    const AttributeList* building = build_ ? Find(build_->styles, name) : nullptr;
    return building ? building : Find(styles_, name);
}

void CPaintManagerUI::ApplyAttributeList(CControlUI& control, const AttributeList& list) noexcept {
    // During a build, each list is charged against the build's budget; a list the budget refuses
    // is skipped entirely.
    if (build_ && !build_->budget->Charge(list)) return;
    control.ApplyAttributeList(list);
}

// --- listeners and notifications --------------------------------------------------

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) noexcept try {
    // Duplicates are ignored, so one notifier gets each message once.
    if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) notifiers_.push_back(notifier);
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::AddNotifier");
}
void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) noexcept {
    notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), notifier), notifiers_.end());
}
void CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) noexcept try {
    if (std::find(preFilters_.begin(), preFilters_.end(), filter) == preFilters_.end()) preFilters_.push_back(filter);
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::AddPreMessageFilter");
}
void CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) noexcept {
    preFilters_.erase(std::remove(preFilters_.begin(), preFilters_.end(), filter), preFilters_.end());
}

void CPaintManagerUI::SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam, LPARAM lParam,
                                 bool async) noexcept try {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::SendNotify");
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) noexcept try {
    // The timestamp and cursor are taken when sending, not when delivering, so a queued
    // notification reports where the mouse was when it was raised.
    msg.dwTimestamp = GetTickCount();
    if (wnd_) {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(wnd_, &pt);
        msg.ptMouse = pt;
    }
    if (async) {
        {
            std::lock_guard guard(queueLock_);
            queue_.push_back(QueuedNotify{msg, nullptr});
        }
        // Without a window nothing is posted, and the entry waits until a later WM_DUI_ASYNCNOTIFY
        // drains the queue.
        if (wnd_) PostMessageW(wnd_, WM_DUI_ASYNCNOTIFY, 0, 0);
        return;
    }
    Deliver(msg);
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::SendNotify");
}

void CPaintManagerUI::Deliver(TNotifyUI& msg) noexcept try {
    // The scope defers deletions made by handlers until delivery ends, so the sender stays valid
    // for every notifier.
    EventScope scope(*this);
    // Handlers on the control run before the window's notifiers.
    if (msg.pSender) msg.pSender->RunNotifyHandlers(msg);
    // A notifier may remove itself (a window closing): walk a copy.
    const auto notifiers = notifiers_;
    for (INotifyUI* n : notifiers) {
        // A notifier that an earlier one removed during this delivery is skipped.
        if (std::find(notifiers_.begin(), notifiers_.end(), n) != notifiers_.end()) n->Notify(msg);
    }
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::Deliver");
}

void CPaintManagerUI::DeliverQueued() noexcept {
    for (;;) {
        // Each entry is taken under the lock and delivered outside it, so handlers may queue more,
        // and this loop delivers those too. A control attached to the entry is freed when q goes
        // out of scope.
        QueuedNotify q;
        {
            std::lock_guard guard(queueLock_);
            if (queue_.empty()) return;
            q = std::move(queue_.front());
            queue_.pop_front();
        }
        Deliver(q.msg);
    }
}

// --- lookup --------------------------------------------------------------------

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const noexcept {
    if (!root_ || name.empty()) return nullptr;
    // All controls are searched, visible or not, and the first match in traversal order wins. An
    // empty name finds nothing, so unnamed controls are never returned by name.
    return root_->FindControl(&FindByName, const_cast<std::wstring*>(&name), UIFIND_ALL);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const noexcept {
    if (!root_) return nullptr;
    // Only visible controls that pass the hit test are candidates.
    return root_->FindControl(&FindByPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const std::wstring& name) const noexcept {
    if (!parent || name.empty()) return nullptr;
    return parent->FindControl(&FindByName, const_cast<std::wstring*>(&name), UIFIND_ALL);
}

bool CPaintManagerUI::IsInside(CControlUI* control, CControlUI* ancestor) const noexcept {
    for (CControlUI* c = control; c; c = c->GetParent()) {
        if (c == ancestor) return true;
    }
    return false;
}

// --- focus, hover, timers ----------------------------------------------------------

void CPaintManagerUI::SetFocus(CControlUI* control) noexcept {
    // Setting the same control again does nothing, so no kill/set focus pair is sent.
    if (control == focus_) return;
    EventScope scope(*this);
    if (focus_) {
        CControlUI* old = focus_;
        // focus_ is cleared before the kill-focus event, so a handler asking for the focus sees
        // none.
        focus_ = nullptr;
        old->focused_ = false;
        SendEvent(old, UIEVENT_KILLFOCUS, {});
    }
    // A control of another manager, or one that is hidden, disabled or not keyboard-enabled, does
    // not take focus; the old focus is still lost.
    if (control && control->GetManager() == this && control->IsVisible() && control->IsEnabled() &&
        control->IsKeyboardEnabled()) {
        focus_ = control;
        control->focused_ = true;
        SendEvent(control, UIEVENT_SETFOCUS, {});
    }
}

void CPaintManagerUI::SetHot(CControlUI* control, POINT pt) noexcept {
    if (control == hot_) return;
    // A row's hot state depends on its descendants, so every list row above the old and the new
    // hot control is repainted.
    auto invalidateRow = [](CControlUI* c) {
        for (; c; c = c->GetParent()) {
            if (c->GetInterface(L"ListItem")) c->Invalidate();
        }
    };
    CControlUI* old = hot_;
    // hot_ changes before the leave event, so the old row's IsHot already reports the new state.
    hot_ = control;
    if (old) {
        invalidateRow(old);
        SendEvent(old, UIEVENT_MOUSELEAVE, pt);
    }
    if (hot_) {
        invalidateRow(hot_);
        SendEvent(hot_, UIEVENT_MOUSEENTER, pt);
    }
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapse) noexcept try {
    if (!wnd_ || !control) return false;
    for (Timer& t : timers_) {
        // Re-arming an existing control/id pair reuses its window id with the new interval.
        if (t.control == control && t.id == id) return ::SetTimer(wnd_, t.windowId, elapse, nullptr) != 0;
    }
    timers_.reserve(timers_.size() + 1);  // the record cannot fail once the window's timer runs
    // Window ids come from a per-manager counter, so controls using the same id do not collide.
    const UINT_PTR windowId = nextTimerId_++;
    if (!::SetTimer(wnd_, windowId, elapse, nullptr)) return false;
    timers_.push_back({control, id, windowId});
    return true;
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::SetTimer");
    return false;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) noexcept {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->control == control && it->id == id) {
            if (wnd_) ::KillTimer(wnd_, it->windowId);
            timers_.erase(it);
            return true;
        }
    }
    // False for a pair that is not registered.
    return false;
}

void CPaintManagerUI::Invalidate(const RECT& rc) noexcept {
    if (wnd_) InvalidateRect(wnd_, &rc, FALSE);
}

void CPaintManagerUI::NeedUpdate() noexcept {
    // The flag and a full invalidate make the next WM_PAINT run UpdateLayout.
    needUpdate_ = true;
    if (wnd_) InvalidateRect(wnd_, nullptr, FALSE);
}

void CPaintManagerUI::AddOptionGroup(const std::wstring& group, COptionUI* option) noexcept try {
    auto& members = groups_[group];
    if (std::find(members.begin(), members.end(), option) == members.end()) members.push_back(option);
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::AddOptionGroup");
}

void CPaintManagerUI::RemoveOptionGroup(const std::wstring& group, COptionUI* option) noexcept {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    auto& members = it->second;
    members.erase(std::remove(members.begin(), members.end(), option), members.end());
    // Empty groups are dropped from the map.
    if (members.empty()) groups_.erase(it);
}

std::vector<COptionUI*> CPaintManagerUI::GetOptionGroup(const std::wstring& group) const noexcept try {
    const auto it = groups_.find(group);
    // A copy is returned, so callers can iterate it while options join or leave the group.
    return it == groups_.end() ? std::vector<COptionUI*>() : it->second;
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::GetOptionGroup");
    return std::vector<COptionUI*>();
}

void CPaintManagerUI::ReapObjects(CControlUI* control) noexcept {
    // Clears every pointer into the subtree rooted at control (the control included) and stops its
    // timers; nothing is deleted here.
    if (IsInside(hot_, control)) hot_ = nullptr;
    if (IsInside(captured_, control)) captured_ = nullptr;
    if (IsInside(focus_, control)) {
        focus_->focused_ = false;
        focus_ = nullptr;
    }
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (IsInside(it->control, control)) {
            if (wnd_) ::KillTimer(wnd_, it->windowId);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

void CPaintManagerUI::DeleteWhenIdle(CControlUI* control) noexcept try {
    // Inside event handling the control waits for the outermost EventScope; otherwise it is
    // deleted at once.
    if (eventDepth_ > 0) deferred_.push_back(control);
    else delete control;
} catch (...) {
    // Deleting it now could pull it from under the running event: it stays.
    LogCurrentException(L"CPaintManagerUI::DeleteWhenIdle");
}

void CPaintManagerUI::OnControlHidden(CControlUI* control) noexcept {
    // Hiding a subtree drops focus through SetFocus, with a kill-focus event, but clears hot
    // without a leave event.
    if (IsInside(focus_, control)) SetFocus(nullptr);
    if (IsInside(hot_, control)) hot_ = nullptr;
    NeedUpdate();
}

// --- messages --------------------------------------------------------------------

void CPaintManagerUI::SendEvent(CControlUI* target, int type, POINT pt, WPARAM wParam, LPARAM lParam) noexcept {
    if (!target) return;
    TEventUI event;
    event.Type = type;
    event.pSender = target;
    event.dwTimestamp = GetTickCount();
    event.ptMouse = pt;
    event.wParam = wParam;
    event.lParam = lParam;
    // chKey and wKeyState are both cut from wParam; the event type decides which one applies.
    event.chKey = static_cast<wchar_t>(wParam);
    event.wKeyState = static_cast<WORD>(wParam);
    target->DoEvent(event);
}

bool CPaintManagerUI::MakeOffscreen(HDC target, SIZE size) noexcept {
    // The selection is undone first, then the DC and then the bitmap, because GDI does not delete
    // a bitmap still selected into a DC.
    offscreenSelection_.reset();
    offscreenDc_.reset();
    offscreen_.reset();
    offscreenSize_ = {};
    const BITMAPINFO bmi = core::TopDownDib32(size.cx, size.cy);
    void* bits = nullptr;
    core::UniqueMemoryDc dc = core::CreateMemoryDc(target);
    core::UniqueBitmap bitmap(CreateDIBSection(target, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !bitmap) return false;
    offscreenSelection_.emplace(dc.get(), bitmap.get());
    // If the selection fails, the old fields stay cleared and the caller paints nothing.
    if (!*offscreenSelection_) {
        offscreenSelection_.reset();
        return false;
    }
    offscreen_ = std::move(bitmap);
    offscreenDc_ = std::move(dc);
    offscreenSize_ = size;
    return true;
}

void CPaintManagerUI::Paint(HDC target, const RECT& rcPaint) noexcept {
    RECT client;
    GetClientRect(wnd_, &client);
    const SIZE size{client.right - client.left, client.bottom - client.top};
    if (size.cx <= 0 || size.cy <= 0) return;
    // The surface is rebuilt only when the client size changes. Each paint fills the dirty
    // rectangle white, paints the tree into it and copies just that rectangle to the target.
    if (!offscreenDc_ || size.cx != offscreenSize_.cx || size.cy != offscreenSize_.cy) {
        // Without a surface (out of memory or GDI objects) nothing is painted;
        // the next paint tries again.
        if (!MakeOffscreen(target, size)) return;
    }
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(offscreenDc_.get(), &rcPaint, white);
    if (root_) {
        EventScope scope(*this);
        root_->DoPaint(offscreenDc_.get(), rcPaint);
    }
    BitBlt(target, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left, rcPaint.bottom - rcPaint.top,
           offscreenDc_.get(), rcPaint.left, rcPaint.top, SRCCOPY);
}

bool CPaintManagerUI::PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept try {
    // Walking a copy lets a filter add or remove filters while it runs; the first filter that sets
    // handled wins.
    const auto filters = preFilters_;
    for (IMessageFilterUI* f : filters) {
        bool handled = false;
        const LRESULT r = f->MessageHandler(msg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    return false;
} catch (...) {
    LogCurrentException(L"CPaintManagerUI::PreMessageHandler");
    return false;
}

bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept {
    if (!wnd_) return false;
    // The scope covers the whole message, so controls deleted by any handler below are deferred.
    EventScope scope(*this);
    if (PreMessageHandler(msg, wParam, lParam, result)) return true;
    switch (msg) {
    case WM_PAINT: return OnPaint(result);
    case WM_PRINTCLIENT: return OnPrintClient(reinterpret_cast<HDC>(wParam), result);
    case WM_SIZE: return OnSize();
    case WM_MOVE:
        // The controls' screen places moved with the window.
        if (!firstLayout_ && LayoutDump::Enabled()) LayoutDump::Write(wnd_, root_);
        return false;
    case WM_SHOWWINDOW:
        // The next layout pass writes a dump with the new visibility.
        dumpDue_ = true;
        return false;
    case WM_TIMER: return OnTimer(wParam, result);
    case WM_MOUSEMOVE: return OnMouseMove(wParam, lParam);
    case WM_MOUSELEAVE: return OnMouseLeave(lParam);
    case WM_LBUTTONDOWN: return OnButtonDown(UIEVENT_BUTTONDOWN, wParam, lParam);
    case WM_LBUTTONDBLCLK: return OnButtonDown(UIEVENT_DBLCLICK, wParam, lParam);
    case WM_LBUTTONUP: return OnButtonUp(wParam, lParam);
    case WM_CAPTURECHANGED: return OnCaptureChanged(reinterpret_cast<HWND>(lParam));
    case WM_RBUTTONDOWN: return OnRightButtonDown(wParam, lParam);
    case WM_MOUSEWHEEL: return OnMouseWheel(wParam, lParam);
    case WM_SETCURSOR: return OnSetCursor(wParam, lParam, result);
    case WM_KEYDOWN: return OnKey(UIEVENT_KEYDOWN, wParam, lParam);
    case WM_CHAR: return OnKey(UIEVENT_CHAR, wParam, lParam);
    case WM_COMMAND: return OnCommand(wParam, lParam, result);
    case WM_CTLCOLOREDIT: return OnEditColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), result);
    case WM_DUI_ENDEDIT: return OnEndEdit(reinterpret_cast<HWND>(wParam), result);
    case WM_DUI_ASYNCNOTIFY: return OnAsyncNotify(result);
    default: return false;
    }
}

// The handlers below return true when the message is used up (its result
// in `result`); false lets the window's default handling run too.

bool CPaintManagerUI::OnPaint(LRESULT& result) noexcept {
    // Layout runs first, so a pending NeedUpdate takes effect in this same paint.
    UpdateLayout();
    const core::PaintDc dc(wnd_);
    if (dc.get() && !IsRectEmpty(&dc.paint().rcPaint)) Paint(dc.get(), dc.paint().rcPaint);
    result = 0;
    return true;
}

bool CPaintManagerUI::OnPrintClient(HDC target, LRESULT& result) noexcept {
    UpdateLayout();
    RECT rc;
    GetClientRect(wnd_, &rc);
    Paint(target, rc);
    result = 0;
    return true;
}

bool CPaintManagerUI::OnSize() noexcept {
    // Skipped while minimised. The region is one pixel larger than the window because
    // CreateRoundRectRgn leaves out the right and bottom edges.
    if (roundCorner_.cx > 0 && roundCorner_.cy > 0 && !IsIconic(wnd_)) {
        RECT rc;
        GetWindowRect(wnd_, &rc);
        const SIZE round = dpi_.Scale(roundCorner_);
        core::UniqueRegion region(
            CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, round.cx, round.cy));
        // Once set, the region belongs to the window.
        if (region && SetWindowRgn(wnd_, region.get(), TRUE)) (void)region.release();
    }
    NeedUpdate();
    // Returning false lets the default WM_SIZE handling run too.
    return false;
}

bool CPaintManagerUI::OnTimer(WPARAM windowId, LRESULT& result) noexcept {
    // Timers are matched by window id; an id not in the list falls through to default handling.
    for (const Timer& t : timers_) {
        if (t.windowId == windowId) {
            // The control receives its own id in wParam.
            SendEvent(t.control, UIEVENT_TIMER, {}, t.id);
            result = 0;
            return true;
        }
    }
    return false;
}

bool CPaintManagerUI::OnMouseMove(WPARAM wParam, LPARAM lParam) noexcept {
    const POINT pt = PointOf(lParam);
    UpdateLayout();
    // Leave tracking is armed once and armed again after each WM_MOUSELEAVE, so leaving the window
    // clears hot.
    if (!trackingLeave_) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, wnd_, 0};
        trackingLeave_ = TrackMouseEvent(&tme) != FALSE;
    }
    // While a press holds the capture, moves go only to the pressed control and hot does not
    // change.
    if (captured_) {
        SendEvent(captured_, UIEVENT_MOUSEMOVE, pt, wParam);
    } else {
        SetHot(FindControl(pt), pt);
        SendEvent(hot_, UIEVENT_MOUSEMOVE, pt, wParam);
    }
    return false;
}

bool CPaintManagerUI::OnMouseLeave(LPARAM lParam) noexcept {
    trackingLeave_ = false;
    // Leaving during a press keeps hot until the release.
    if (!captured_) SetHot(nullptr, PointOf(lParam));
    return false;
}

bool CPaintManagerUI::OnButtonDown(int event, WPARAM wParam, LPARAM lParam) noexcept {
    const POINT pt = PointOf(lParam);
    UpdateLayout();
    // A press takes Win32 focus back from child windows such as native edits.
    if (::GetFocus() != wnd_) ::SetFocus(wnd_);
    CControlUI* target = FindControl(pt);
    if (!target) {
        SetFocus(nullptr);
        return false;
    }
    SetFocus(target);
    // The pressed control holds the mouse capture, so the release comes back to it even outside
    // the window.
    captured_ = target;
    SetCapture(wnd_);
    SendEvent(target, event, pt, wParam);
    return false;
}

bool CPaintManagerUI::OnButtonUp(WPARAM wParam, LPARAM lParam) noexcept {
    CControlUI* target = captured_;
    // captured_ is cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; otherwise
    // OnCaptureChanged would send a second button-up.
    captured_ = nullptr;
    if (GetCapture() == wnd_) ReleaseCapture();
    SendEvent(target, UIEVENT_BUTTONUP, PointOf(lParam), wParam);
    return false;
}

bool CPaintManagerUI::OnCaptureChanged(HWND newCapture) noexcept {
    if (captured_ && newCapture != wnd_) {
        // Capture taken away: let the control end its press outside itself.
        CControlUI* target = captured_;
        captured_ = nullptr;
        SendEvent(target, UIEVENT_BUTTONUP, {-1, -1});
    }
    return false;
}

bool CPaintManagerUI::OnRightButtonDown(WPARAM wParam, LPARAM lParam) noexcept {
    const POINT pt = PointOf(lParam);
    UpdateLayout();
    // A right press neither changes focus nor captures the mouse.
    SendEvent(FindControl(pt), UIEVENT_RBUTTONDOWN, pt, wParam);
    return false;
}

bool CPaintManagerUI::OnMouseWheel(WPARAM wParam, LPARAM lParam) noexcept {
    POINT client = PointOf(lParam);  // screen coordinates for this message
    ScreenToClient(wnd_, &client);
    SendEvent(FindControl(client), UIEVENT_SCROLLWHEEL, client, wParam, lParam);
    return false;
}

bool CPaintManagerUI::OnSetCursor(WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept {
    // Only over the client area. When a control lies under the cursor, it handles the event and
    // TRUE stops the default cursor.
    if (LOWORD(lParam) != HTCLIENT) return false;
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(wnd_, &cursor);
    CControlUI* target = FindControl(cursor);
    if (!target) return false;
    SendEvent(target, UIEVENT_SETCURSOR, cursor, wParam, lParam);
    result = TRUE;
    return true;
}

bool CPaintManagerUI::OnKey(int event, WPARAM wParam, LPARAM lParam) noexcept {
    // Keys go only to the focused control; with none, the window's default handling runs.
    if (!focus_) return false;
    SendEvent(focus_, event, {}, wParam, lParam);
    return false;
}

bool CPaintManagerUI::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept {
    // Only EN_CHANGE from a child window is used; other commands pass on.
    if (HIWORD(wParam) != EN_CHANGE || !lParam) return false;
    if (CEditUI* edit = EditOf(reinterpret_cast<HWND>(lParam))) edit->OnNativeTextChanged();
    result = 0;
    return true;
}

bool CPaintManagerUI::OnEditColor(HDC dc, HWND native, LRESULT& result) noexcept {
    CEditUI* edit = EditOf(native);
    if (!edit) return false;
    // The edit supplies the value that WM_CTLCOLOREDIT returns.
    result = edit->OnNativeColor(dc);
    return true;
}

bool CPaintManagerUI::OnEndEdit(HWND native, LRESULT& result) noexcept {
    // The handle comes from wParam and is checked first, since it may no longer be a window.
    if (IsWindow(native)) {
        if (CEditUI* edit = EditOf(native)) {
            // Focus left for another window: the field stops editing.
            if (focus_ == edit) SetFocus(nullptr);
            else edit->EndEdit();
        }
    }
    result = 0;
    return true;
}

bool CPaintManagerUI::OnAsyncNotify(LRESULT& result) noexcept {
    // Delivers everything queued, including entries added during delivery.
    DeliverQueued();
    result = 0;
    return true;
}

}  // namespace DuiLib
