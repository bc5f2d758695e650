// Drives the program's windows in tests with window messages: clicks at a
// control's centre, and answers to the message boxes that code under test
// shows modally (found on a timer, while the box's own loop runs).
#pragma once

#include "app/ui/MessageDlg.h"
#include "core/base/DibHeader.h"
#include "core/base/GdiHandles.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"
#include "TestSupport.h"

#include <windows.h>

#include <functional>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace window_driver {

// The program's skins from the source folder at `dpi`, English texts from
// the built language files beside the test program, no shadow or frame.
inline void UseProgramSkinsAndEnglish(int dpi = 96) {
    InitEnvironment();
    LanguageCode = 1033;  // en.dat
    DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    (void)DuiLib::CPaintManagerUI::SetResourceZip(nullptr, 0);
    DuiLib::CPaintManagerUI::SetSkinPath(testing_support::SourcePath(L"skin\\"));
    DuiLib::CPaintManagerUI::SetAllDPI(dpi);
    AppConfig.enableShadow = 0;
    AppConfig.showDlgBorder = 0;
}

// The library's test skins (tests/duilib/skins) at 96 DPI, no shadow.
inline void UseLibraryTestSkins() {
    DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    (void)DuiLib::CPaintManagerUI::SetResourceZip(nullptr, 0);
    DuiLib::CPaintManagerUI::SetSkinPath(testing_support::SourcePath(L"tests\\duilib\\skins\\"));
    DuiLib::CPaintManagerUI::SetAllDPI(96);
    AppConfig.enableShadow = 0;
}

// A plain top-level window to own the windows under test.
class OwnerWindow {
public:
    OwnerWindow()
        : wnd_(CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr)) {}
    ~OwnerWindow() { DestroyWindow(wnd_); }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND get() const { return wnd_; }

private:
    HWND wnd_;
};

// Cancels the next system dialog (open file, folder, colour: class
// "#32770") that this thread shows, from a timer while its loop runs;
// `look` sees the dialog first.
class SystemDialogCanceller {
public:
    explicit SystemDialogCanceller(std::function<void(HWND)> look = nullptr) {
        cancelled = 0;
        look_ = std::move(look);
        timer_ = SetTimer(nullptr, 0, 50, &Tick);
    }
    ~SystemDialogCanceller() {
        KillTimer(nullptr, timer_);
        look_ = nullptr;
    }
    SystemDialogCanceller(const SystemDialogCanceller&) = delete;
    SystemDialogCanceller& operator=(const SystemDialogCanceller&) = delete;

    static inline int cancelled = 0;

private:
    static BOOL CALLBACK Find(HWND wnd, LPARAM param) {
        wchar_t name[32] = {};
        GetClassNameW(wnd, name, 32);
        if (wcscmp(name, L"#32770") != 0 || !IsWindowVisible(wnd)) return TRUE;
        *reinterpret_cast<HWND*>(param) = wnd;
        return FALSE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &Find, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog) return;
        if (cancelled++ == 0 && look_) look_(dialog);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }

    static inline std::function<void(HWND)> look_;
    UINT_PTR timer_ = 0;
};

// A click at client point `at` of `wnd`, handled before this returns.
inline void SendClick(HWND wnd, LPARAM at) {
    if (!IsWindow(wnd)) return;
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (IsWindow(wnd)) SendMessageW(wnd, WM_LBUTTONUP, 0, at);
}

// The same click, handled in turn with the thread's posted messages. Button
// down and up arrive together: posted one by one, a focus change on the
// shared display in between (another test's window coming up) sends
// WM_CANCELMODE, which takes the capture and with it the click.
class ClickRelay {
public:
    static void Post(HWND wnd, LPARAM at) {
        static const HWND relay = Create();
        PostMessageW(relay, WM_APP, reinterpret_cast<WPARAM>(wnd), at);
    }

private:
    static HWND Create() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ClickRelay";
        RegisterClassW(&wc);
        return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                               nullptr);
    }
    static LRESULT CALLBACK Proc(HWND relay, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg != WM_APP) return DefWindowProcW(relay, msg, wParam, lParam);
        SendClick(reinterpret_cast<HWND>(wParam), lParam);
        return 0;
    }
};

// The client point at the centre of the named control, after a layout.
inline bool CentreOf(DuiLib::CPaintManagerUI& pm, const wchar_t* name, LPARAM& at) {
    pm.UpdateLayout();
    DuiLib::CControlUI* control = pm.FindControl(name);
    if (!control) return false;
    const RECT& rc = control->GetPos();
    at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    return true;
}

// A click at the centre of the named control, handled once the thread takes
// its next posted message.
inline void ClickIn(DuiLib::WindowImplBase& window, const wchar_t* name) {
    LPARAM at = 0;
    if (CentreOf(window.GetPaintManager(), name, at)) ClickRelay::Post(window.GetHWND(), at);
}

// The same click handled before this returns.
inline void ClickNow(DuiLib::WindowImplBase& window, const wchar_t* name) {
    LPARAM at = 0;
    if (CentreOf(window.GetPaintManager(), name, at)) SendClick(window.GetHWND(), at);
}

// The pixels of `rect` of `from` (a window's DC, or the screen's), read
// back through a 32-bit DIB; empty when they cannot be had.
inline std::vector<uint32_t> PixelsOf(HDC from, const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (!from || width <= 0 || height <= 0) return {};
    const core::UniqueMemoryDc dc = core::CreateMemoryDc(from);
    const BITMAPINFO info = core::TopDownDib32(width, height);
    void* bits = nullptr;
    const core::UniqueBitmap bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !bitmap) return {};
    const core::SelectedObject selected(dc.get(), bitmap.get());
    if (!BitBlt(dc.get(), 0, 0, width, height, from, rect.left, rect.top, SRCCOPY)) return {};
    GdiFlush();
    const auto* first = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> pixels(first, first + static_cast<size_t>(width) * static_cast<size_t>(height));
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// Whether a shown top-level window of another process lies over `rect`
// (screen coordinates): the tests beside this one share the display.
struct OtherProcessLook {
    RECT rect;
    DWORD self;
    bool found;
};
inline BOOL CALLBACK LookForOtherProcess(HWND wnd, LPARAM param) {
    auto& look = *reinterpret_cast<OtherProcessLook*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(wnd, &process);
    RECT at{};
    RECT overlap{};
    if (process == look.self || !IsWindowVisible(wnd) || !GetWindowRect(wnd, &at)) return TRUE;
    look.found = IntersectRect(&overlap, &at, &look.rect) != FALSE;
    return !look.found;
}
inline bool OtherProcessOver(const RECT& rect) {
    OtherProcessLook look{rect, GetCurrentProcessId(), false};
    EnumWindows(&LookForOtherProcess, reinterpret_cast<LPARAM>(&look));
    return look.found;
}

// What the user sees of a shown window: whether the screen, over the
// window's rectangle less `inset` pixels on every side, holds the pixels
// the window drew there, and not those of another window above it. Under
// Wine the screen's DC reads what the X server shows. False too while a
// window of another process lies over that place.
inline bool ShownOnScreen(HWND wnd, int inset) {
    if (!IsWindowVisible(wnd)) return false;
    RECT onScreen{};
    GetWindowRect(wnd, &onScreen);
    InflateRect(&onScreen, -inset, -inset);
    if (OtherProcessOver(onScreen)) return false;
    RECT own = onScreen;
    OffsetRect(&own, -onScreen.left + inset, -onScreen.top + inset);
    const core::WindowDc window(wnd);  // its client area is the whole window
    const std::vector<uint32_t> drawn = PixelsOf(window.get(), own);
    const core::WindowDc screen(nullptr);
    return !drawn.empty() && PixelsOf(screen.get(), onScreen) == drawn;
}

// The skinned window object of a window of this program, null for others.
inline DuiLib::WindowImplBase* WindowOf(HWND wnd) {
    wchar_t name[32] = {};
    GetClassNameW(wnd, name, 32);
    if (wcscmp(name, L"SnipveraDlg") != 0) return nullptr;
    return static_cast<DuiLib::WindowImplBase*>(
        reinterpret_cast<DuiLib::CWindowWnd*>(GetWindowLongPtrW(wnd, GWLP_USERDATA)));
}

// Acts on each message box this thread shows (a visible CMessageDlg) until
// destroyed; without an action it closes the box with Escape. `seen` counts
// the boxes, `texts`, `captions` and `types` keep what each showed.
class BoxWatcher {
public:
    explicit BoxWatcher(std::function<void(CMessageDlg&)> act = nullptr) {
        current_ = this;
        act_ = std::move(act);
        timer_ = SetTimer(nullptr, 0, 20, &Tick);
    }
    ~BoxWatcher() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    int seen = 0;
    std::vector<std::wstring> texts;
    std::vector<std::wstring> captions;
    std::vector<uint32_t> types;
    std::vector<HWND> owners;

private:
    static BOOL CALLBACK Match(HWND wnd, LPARAM param) {
        DuiLib::WindowImplBase* window = WindowOf(wnd);
        if (!window || !IsWindowVisible(wnd) || !IsWindowEnabled(wnd)) return TRUE;
        if (!window->GetPaintManager().FindControl(L"btnOpenPath")) return TRUE;
        *reinterpret_cast<CMessageDlg**>(param) = static_cast<CMessageDlg*>(window);
        return FALSE;
    }
    void Act(CMessageDlg& box) {
        if (act_) act_(box);
        else PostMessageW(box.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        BoxWatcher* self = current_;
        if (!self) return;
        CMessageDlg* box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &Match, reinterpret_cast<LPARAM>(&box));
        if (!box) return;
        const auto [waited, fresh] = self->ticksSinceAnswer_.try_emplace(box->GetHWND(), 0);
        if (fresh) {
            ++self->seen;
            self->texts.push_back(box->text);
            self->captions.push_back(box->caption);
            self->types.push_back(box->type);
            self->owners.push_back(GetWindow(box->GetHWND(), GW_OWNER));
            self->Act(*box);
        } else if (++waited->second % 25 == 0) {
            // Still up half a second after its answer: the answer came before
            // the box could take it (a busy machine), so it is given again.
            self->Act(*box);
        }
    }

    static inline BoxWatcher* current_ = nullptr;
    std::function<void(CMessageDlg&)> act_;
    std::map<HWND, int> ticksSinceAnswer_;
    UINT_PTR timer_ = 0;
};

// Runs `act` once, on this thread, when `window` has handled its
// WM_NCDESTROY and still exists: after the window's last look at its queue,
// the last moment a post to it can succeed. Set `window` before it ends.
class AtTheWindowsEnd {
public:
    explicit AtTheWindowsEnd(std::function<void()> act)
        : act_(std::move(act)), hook_(SetWindowsHookExW(WH_CALLWNDPROCRET, &Returned, nullptr, GetCurrentThreadId())) {
        current_ = this;
    }
    ~AtTheWindowsEnd() {
        if (hook_) UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    AtTheWindowsEnd(const AtTheWindowsEnd&) = delete;
    AtTheWindowsEnd& operator=(const AtTheWindowsEnd&) = delete;

    HWND window = nullptr;
    bool ran = false;

private:
    static LRESULT CALLBACK Returned(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        AtTheWindowsEnd* self = current_;
        if (code == HC_ACTION && self && !self->ran && call->message == WM_NCDESTROY && call->hwnd == self->window) {
            self->ran = true;
            self->act_();
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline AtTheWindowsEnd* current_ = nullptr;
    std::function<void()> act_;
    HHOOK hook_ = nullptr;
};

}  // namespace window_driver
