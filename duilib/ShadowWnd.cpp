#include "duilib/ShadowWnd.h"

#include "core/base/GdiHandles.h"
#include "core/base/Log.h"
#include "duilib/DPI.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace DuiLib {
namespace {

constexpr wchar_t kClassName[] = L"DuiLibShadow";
constexpr int kRadius = 12;       // 96-DPI width of the soft edge
constexpr int kOffsetY = 2;       // the light comes slightly from above
constexpr double kMaxAlpha = 56;  // darkness next to the window

// Shadows waiting for their first idle moment, by their thread and timer.
using IdleKey = std::pair<DWORD, UINT_PTR>;
std::mutex g_idleLock;
std::map<IdleKey, ShadowWnd*> g_idle;

// The shadow that waits for this thread's timer, taken off the list; null
// when none does (or the list cannot be had).
ShadowWnd* TakeWaiting(UINT_PTR timer) noexcept try {
    const std::lock_guard guard(g_idleLock);
    const auto it = g_idle.find({GetCurrentThreadId(), timer});
    if (it == g_idle.end()) return nullptr;
    ShadowWnd* shadow = it->second;
    g_idle.erase(it);
    return shadow;
} catch (...) {
    LogCurrentException(L"ShadowWnd: the shadows waiting to show");
    return nullptr;
}

bool RegisterShadowClass() noexcept {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

ShadowWnd::~ShadowWnd() { Destroy(); }

void ShadowWnd::Destroy() noexcept {
    if (idleTimer_) {
        KillTimer(nullptr, idleTimer_);
        (void)TakeWaiting(idleTimer_);
        idleTimer_ = 0;
    }
    if (wnd_) DestroyWindow(wnd_);
    wnd_ = nullptr;
    bitmap_.reset();
    drawn_ = {};
}

void ShadowWnd::Attach(HWND host, const CDPI* dpi) noexcept {
    host_ = host;
    dpi_ = dpi;
    if (!RegisterShadowClass()) return;
    wnd_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kClassName, L"",
                           WS_POPUP, 0, 0, 0, 0, host, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void ShadowWnd::OnHostMessage(UINT msg, WPARAM wParam) noexcept {
    if (!wnd_) return;
    switch (msg) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
        Update();
        break;
    case WM_SHOWWINDOW:
        if (!wParam) ShowWindow(wnd_, SW_HIDE);
        else Update();
        break;
    case WM_DESTROY:
        Destroy();
        break;
    default:
        break;
    }
}

void ShadowWnd::Update() noexcept {
    if (!IsWindowVisible(host_) || IsIconic(host_) || IsZoomed(host_)) {
        ShowWindow(wnd_, SW_HIDE);
        return;
    }
    RECT host;
    GetWindowRect(host_, &host);
    const int r = dpi_ ? dpi_->Scale(kRadius) : kRadius;
    const int dy = dpi_ ? dpi_->Scale(kOffsetY) : kOffsetY;
    const Shape shape{host.right - host.left + 2 * r, host.bottom - host.top + 2 * r, r, dy};
    if (shape.width <= 2 * r || shape.height <= 2 * r) return;
    if (!shownOnce_) return UpdateWhenIdle();
    POINT dst{host.left - r, host.top - r};
    // One move or resize of the host arrives as several messages
    // (WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE): only a change is shown, and
    // only a change of size draws the shadow again.
    if (IsWindowVisible(wnd_) && shape == drawn_ && dst.x == placed_.x && dst.y == placed_.y) return;
    if (!(shape == drawn_) || !bitmap_) {
        if (!Draw(shape)) return;
    }
    const core::WindowDc screen(nullptr);
    const core::UniqueMemoryDc dc = core::CreateMemoryDc(screen.get());
    if (!screen || !dc) return;
    const core::SelectedObject selected(dc.get(), bitmap_.get());
    POINT src{0, 0};
    SIZE size{shape.width, shape.height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(wnd_, screen.get(), &dst, &size, dc.get(), &src, 0, &blend, ULW_ALPHA);
    ShowWindow(wnd_, SW_SHOWNOACTIVATE);
    placed_ = dst;
}

void ShadowWnd::UpdateWhenIdle() noexcept {
    if (idleTimer_) return;
    // A thread timer's message comes only when no other message and no
    // paint waits.
    idleTimer_ = SetTimer(nullptr, 0, 0, &ShadowWnd::OnIdle);
    try {
        if (idleTimer_) {
            const std::lock_guard guard(g_idleLock);
            g_idle.emplace(IdleKey{GetCurrentThreadId(), idleTimer_}, this);
            return;
        }
    } catch (...) {
        LogCurrentException(L"ShadowWnd::UpdateWhenIdle");
        KillTimer(nullptr, idleTimer_);
        idleTimer_ = 0;
    }
    // Without the timer the shadow shows at once.
    shownOnce_ = true;
    Update();
}

void CALLBACK ShadowWnd::OnIdle(HWND, UINT, UINT_PTR timer, DWORD) noexcept {
    KillTimer(nullptr, timer);
    ShadowWnd* shadow = TakeWaiting(timer);
    if (!shadow) return;
    shadow->idleTimer_ = 0;
    shadow->shownOnce_ = true;
    shadow->Update();
}

bool ShadowWnd::Draw(const Shape& shape) noexcept {
    const int w = shape.width, h = shape.height, r = shape.radius, dy = shape.offset;
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const core::WindowDc screen(nullptr);
    core::UniqueBitmap bmp(CreateDIBSection(screen.get(), &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!screen || !bmp || !bits) return false;
    auto* px = static_cast<DWORD*>(bits);
    // The shape is the host rectangle moved down by dy; alpha falls off
    // with the distance from it and is 0 under the host itself.
    const int left = r, top = r + dy, right = w - r, bottom = h - r + dy;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int inHostX = x >= r && x < w - r, inHostY = y >= r && y < h - r;
            DWORD value = 0;
            if (!(inHostX && inHostY)) {
                const int ddx = x < left ? left - x : (x >= right ? x - right + 1 : 0);
                const int ddy = y < top ? top - y : (y >= bottom ? y - bottom + 1 : 0);
                const double d = std::sqrt(static_cast<double>(ddx * ddx + ddy * ddy));
                if (d < r) {
                    const double t = 1.0 - d / r;
                    const auto a = static_cast<DWORD>(kMaxAlpha * t * t);
                    value = a << 24;  // black, premultiplied
                }
            }
            px[y * w + x] = value;
        }
    }
    bitmap_ = std::move(bmp);
    drawn_ = shape;
    return true;
}

}  // namespace DuiLib
