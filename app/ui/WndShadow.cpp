/*
 * Draws and maintains a soft drop shadow for a top-level window. MakeShadow turns the owner's
 * window region into one span per row. MakeShadowPixels erodes those spans, stamps a round blur
 * kernel along their edges and fills the inside. Update hands the resulting premultiplied bitmap
 * to UpdateLayeredWindow at the owner's position plus offset minus size. ParentProc finds the
 * shadow from the owner's HWND through a locked map on every message, follows moves, sizes, paints
 * and visibility, then passes the message on; Create does nothing until Initialize has succeeded.
 */
#include "app/ui/WndShadow.h"

#include "app/ui/HandlerGuard.h"
#include "core/base/GdiHandles.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

// Looked up from USER32 at run time; while it is null, Update draws nothing.
UpdateLayeredWindowFn g_updateLayeredWindow = nullptr;
HINSTANCE g_instance = nullptr;
bool g_initialized = false;
// Guards g_owners only, and is released before any message is handled, so it is never held while
// other window calls run.
std::mutex g_ownersLock;
// One entry per owner, so a second Create on the same owner replaces the first.
std::map<HWND, CWndShadow*> g_owners;

constexpr wchar_t kClassName[] = L"LuskoShadowWnd";

// Scales each channel by alpha for AC_SRC_ALPHA blending: RGB(255, 0, 0) at alpha 150 gives red
// 255 * 150 / 255 = 150, so 0x96960000. With one colour a larger alpha never gives a smaller
// packed value, which lets stamp compare pixels with std::max.
uint32_t Premultiplied(COLORREF color, uint8_t alpha) {
    const uint32_t r = GetRValue(color) * alpha / 255u;
    const uint32_t g = GetGValue(color) * alpha / 255u;
    const uint32_t b = GetBValue(color) * alpha / 255u;
    return (static_cast<uint32_t>(alpha) << 24) | (r << 16) | (g << 8) | b;
}

// An empty span (first > last) whose bounds leave room for erosion's +1 and -1 without overflow.
constexpr int kEmptyStart = 0x3FFFFFFF;
constexpr int kEmptyEnd = -0x3FFFFFFF;

}  // namespace

std::vector<uint8_t> MakeShadowKernel(uint8_t darkness, uint8_t sharpness, int8_t size) {
    const int k = std::max<int>(size, sharpness);
    const float centre = size > sharpness ? static_cast<float>(size - sharpness) : 0.0f;
    const int side = 2 * k + 1;
    std::vector<uint8_t> kernel(static_cast<size_t>(side * side), 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = static_cast<float>(x - k), dy = static_cast<float>(y - k);
            const float d = std::sqrt(dx * dx + dy * dy);
            uint8_t alpha = 0;
            if (d < centre) {
                alpha = darkness;
            } else if (d <= static_cast<float>(k)) {
                const float v = (1.0f - (d - centre) / static_cast<float>(sharpness + 1)) * darkness;
                alpha = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
            }
            kernel[static_cast<size_t>(y * side + x)] = alpha;
        }
    }
    return kernel;
}

void MakeShadowPixels(uint32_t* pixels, int ownerWidth, int ownerHeight, const std::vector<ShadowSpan>& ownerSpans,
                      uint8_t darkness, uint8_t sharpness, int8_t size, int8_t xOffset, int8_t yOffset,
                      COLORREF color) {
    // A negative size makes the buffer smaller than the owner: size -20 on a 30-pixel-high owner
    // gives height -10, and nothing is drawn.
    const int width = ownerWidth + 2 * size;
    const int height = ownerHeight + 2 * size;
    if (width <= 0 || height <= 0 || !pixels) return;
    // The buffer is bottom-up, so shadow row 0 is the last line in memory.
    auto pixel = [&](int x, int row) -> uint32_t& {  // row counted from the top
        return pixels[static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    };

    // 1. Spans in shadow coordinates, with one empty guard row at each end.
    std::vector<ShadowSpan> spans(static_cast<size_t>(height) + 2, ShadowSpan{kEmptyStart, kEmptyEnd});
    for (int j = 0; j < ownerHeight && j < static_cast<int>(ownerSpans.size()); ++j) {
        const int row = j + size;
        const ShadowSpan& s = ownerSpans[static_cast<size_t>(j)];
        // Owner rows without a span stay empty, and rows pushed outside the buffer by a negative
        // size are dropped.
        if (row < 0 || row >= height || s.last < s.first) continue;
        spans[static_cast<size_t>(row) + 1] = {s.first + size, s.last + size};
    }

    // 2. Erosion: the shape shrinks by one pixel per round on every side.
    for (int round = 0; round < sharpness - size; ++round) {
        // Each round reads only the previous round, so one row's shrink does not spill into the
        // next row of the same round.
        const std::vector<ShadowSpan> before = spans;
        for (size_t i = 1; i + 1 < spans.size(); ++i) {
            // The new span is the overlap of the row and both neighbours, narrowed by one on each
            // side.
            spans[i].first = 1 + std::max({before[i - 1].first, before[i].first, before[i + 1].first});
            spans[i].last = std::min({before[i - 1].last, before[i].last, before[i + 1].last}) - 1;
        }
    }

    // 3. Kernel.
    const int k = std::max<int>(size, sharpness);
    const int side = 2 * k + 1;
    const std::vector<uint8_t> alphas = MakeShadowKernel(darkness, sharpness, size);
    std::vector<uint32_t> kernel(alphas.size());
    for (size_t i = 0; i < alphas.size(); ++i) kernel[i] = Premultiplied(color, alphas[i]);
    // Writes the kernel centred on (cx, cy), clipped to the buffer, and keeps the larger value
    // where stamps overlap.
    auto stamp = [&](int cx, int cy) {
        for (int ky = 0; ky < side; ++ky) {
            const int y = cy + ky - k;
            if (y < 0 || y >= height) continue;
            for (int kx = 0; kx < side; ++kx) {
                const int x = cx + kx - k;
                if (x < 0 || x >= width) continue;
                uint32_t& p = pixel(x, y);
                p = std::max(p, kernel[static_cast<size_t>(ky * side + kx)]);
            }
        }
    };

    // 4. Blurred border: the parts of each row's span that its neighbours do not cover.
    for (int row = k; row <= height - k - 1; ++row) {
        const ShadowSpan& s = spans[static_cast<size_t>(row) + 1];
        if (s.last < s.first) continue;
        const ShadowSpan& above = spans[static_cast<size_t>(row)];
        const ShadowSpan& below = spans[static_cast<size_t>(row) + 2];
        const int leftEnd = std::min(std::max(above.first, below.first), s.last);
        for (int x = s.first; x <= leftEnd; ++x) stamp(x, row);
        const int rightStart = std::max(std::min(above.last, below.last), s.first);
        for (int x = rightStart; x <= s.last; ++x) stamp(x, row);
    }

    // 5. Centre in the full colour, with a hole where the owner itself lies.
    const uint32_t full = Premultiplied(color, darkness);
    // With size 0, yOffset 5 and K 5 this fills rows 0 to H - 6 of an H-row buffer; rows outside
    // keep only their stamped border.
    const int from = std::max(0, std::min(k, std::max(size - yOffset, 0)));
    const int to = std::min(height, std::max(height - k, std::min(ownerHeight + size - yOffset, ownerHeight + 2 * size)));
    for (int row = from; row < to; ++row) {
        const ShadowSpan& s = spans[static_cast<size_t>(row) + 1];
        for (int x = std::max(s.first, 0); x <= std::min(s.last, width - 1); ++x) pixel(x, row) = full;
        // Shadow pixel (x, row) lies over owner pixel (x - size + xOffset, row - size + yOffset),
        // because Update places the window at the owner's corner plus offset minus size. Those
        // pixels are cleared, so with size 0 and xOffset 5 owner column 10 clears shadow column 5.
        const int ownerRow = row - size + yOffset;
        if (ownerRow < 0 || ownerRow >= ownerHeight || ownerRow >= static_cast<int>(ownerSpans.size())) continue;
        const ShadowSpan& o = ownerSpans[static_cast<size_t>(ownerRow)];
        const int shift = size - xOffset;
        for (int x = std::max(o.first + shift, 0); x <= std::min(o.last + shift, width - 1); ++x) pixel(x, row) = 0;
    }
}

// The entry is found by value, since the shadow keeps no owner handle; after WM_NCDESTROY it is
// gone and nothing is restored.
CWndShadow::~CWndShadow() {
    HWND owner = nullptr;
    {
        std::lock_guard guard(g_ownersLock);
        for (auto it = g_owners.begin(); it != g_owners.end(); ++it) {
            if (it->second == this) {
                owner = it->first;
                g_owners.erase(it);
                break;
            }
        }
    }
    // Restored only while ParentProc is still installed, so a procedure placed on top of it later
    // stays in place.
    if (owner && IsWindow(owner) &&
        GetWindowLongPtrW(owner, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CWndShadow::ParentProc)) {
        SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ownerProc_));
    }
    // Null once the owner's WM_DESTROY has destroyed the shadow window.
    if (wnd_ && IsWindow(wnd_)) DestroyWindow(wnd_);
}

bool CWndShadow::Initialize(HINSTANCE instance) {
    if (g_initialized) return false;
    HMODULE user32 = GetModuleHandleW(L"USER32.DLL");
    g_updateLayeredWindow = user32 ? reinterpret_cast<UpdateLayeredWindowFn>(reinterpret_cast<void*>(
                                         GetProcAddress(user32, "UpdateLayeredWindow")))
                                   : nullptr;
    // Without it g_initialized stays false and every Create is a no-op.
    if (!g_updateLayeredWindow) return false;
    g_instance = instance;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    // The shadow needs no handling of its own: clicks pass through it, and only
    // UpdateLayeredWindow draws it.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
    g_initialized = true;
    return true;
}

void CWndShadow::Create(HWND owner) {
    if (!g_initialized) return;
    {
        std::lock_guard guard(g_ownersLock);
        // Mapped before the procedure is replaced, so ParentProc finds this shadow from the first
        // message it sees.
        g_owners[owner] = this;
    }
    // Owned by `owner`, so GetParent(wnd_) in the setters returns the owner.
    wnd_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kClassName, nullptr, WS_POPUPWINDOW, CW_USEDEFAULT, 0,
                           0, 0, owner, nullptr, g_instance, nullptr);
    const LONG style = GetWindowLongW(owner, GWL_STYLE);
    // A hidden owner leaves the shadow to WM_SHOWWINDOW; a visible, normal one shows and draws it
    // now; a maximised or minimised one is marked visible, but the shadow waits for a WM_SIZE that
    // restores it.
    if (!(style & WS_VISIBLE)) {
        status_ = kEnabled;
    } else if (!(style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        status_ = kEnabled | kShown | kOwnerVisible;
        ShowWindow(wnd_, SW_SHOWNA);
        Update(owner);
    } else {
        status_ = kEnabled | kOwnerVisible;
    }
    // ownerProc_ is what ParentProc passes every message on to.
    ownerProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndShadow::ParentProc)));
}

bool CWndShadow::SetSize(int size) {
    if (size < -20 || size > 20) return false;
    size_ = static_cast<int8_t>(size);
    // A hidden shadow takes the new value at its next Update.
    if (status_ & kShown) Update(GetParent(wnd_));
    return true;
}

bool CWndShadow::SetSharpness(unsigned sharpness) {
    if (sharpness > 20) return false;
    sharpness_ = static_cast<uint8_t>(sharpness);
    if (status_ & kShown) Update(GetParent(wnd_));
    return true;
}

bool CWndShadow::SetDarkness(unsigned darkness) {
    if (darkness > 255) return false;
    darkness_ = static_cast<uint8_t>(darkness);
    if (status_ & kShown) Update(GetParent(wnd_));
    return true;
}

bool CWndShadow::SetPosition(int x, int y) {
    if (x < -20 || x > 20 || y < -20 || y > 20) return false;
    xOffset_ = static_cast<int8_t>(x);
    yOffset_ = static_cast<int8_t>(y);
    if (status_ & kShown) Update(GetParent(wnd_));
    return true;
}

bool CWndShadow::SetColor(COLORREF color) {
    color_ = color;
    if (status_ & kShown) Update(GetParent(wnd_));
    return true;
}

void CWndShadow::MakeShadow(uint32_t* pixels, HWND owner, const RECT* ownerRect) {
    const int w = ownerRect->right - ownerRect->left;
    const int h = ownerRect->bottom - ownerRect->top;
    std::vector<ShadowSpan> spans(static_cast<size_t>(std::max(h, 0)), ShadowSpan{0, -1});
    core::UniqueGdiObject region(CreateRectRgn(0, 0, 0, 0));
    // An owner without a window region gives empty rows: no shadow.
    if (region && GetWindowRgn(owner, static_cast<HRGN>(region.get())) != ERROR) {
        auto* rgn = static_cast<HRGN>(region.get());
        // Every pixel is tested against the region, so the cost grows with the owner's area; a
        // row's span runs from its first to its last covered pixel, filling any gaps between.
        for (int y = 0; y < h; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < w; ++x) {
                if (PtInRegion(rgn, x, y)) {
                    if (first < 0) first = x;
                    last = x;
                }
            }
            if (first >= 0) spans[static_cast<size_t>(y)] = {first, last};
        }
    }
    MakeShadowPixels(pixels, w, h, spans, darkness_, sharpness_, size_, xOffset_, yOffset_, color_);
}

void CWndShadow::Update(HWND owner) {
    if (!wnd_ || !g_updateLayeredWindow) return;
    RECT rc;
    GetWindowRect(owner, &rc);
    // A result of zero or less draws nothing and leaves the previous picture.
    const int width = rc.right - rc.left + 2 * size_;
    const int height = rc.bottom - rc.top + 2 * size_;
    if (width <= 0 || height <= 0) return;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;  // bottom-up
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 4);
    void* bits = nullptr;
    core::UniqueGdiObject bitmap(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return;
    // MakeShadowPixels writes only shadow pixels, so the rest must start transparent.
    ZeroMemory(bits, bmi.bmiHeader.biSizeImage);
    MakeShadow(static_cast<uint32_t*>(bits), owner, &rc);

    core::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    core::SelectedObject selected(dc.get(), bitmap.get());
    POINT dst{rc.left + xOffset_ - size_, rc.top + yOffset_ - size_};
    POINT src{0, 0};
    SIZE size{width, height};
    // Per-pixel alpha from the premultiplied bitmap, at full constant alpha.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Moved without repainting; UpdateLayeredWindow supplies the content.
    MoveWindow(wnd_, dst.x, dst.y, width, height, FALSE);
    g_updateLayeredWindow(wnd_, nullptr, &dst, &size, dc.get(), &src, 0, &blend, ULW_ALPHA);
}

LRESULT CALLBACK CWndShadow::ParentProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    CWndShadow* self = nullptr;
    {
        std::lock_guard guard(g_ownersLock);
        const auto it = g_owners.find(wnd);
        if (it != g_owners.end()) self = it->second;
    }
    // Owners no longer in the map, after their WM_NCDESTROY, get the default procedure.
    if (!self) return DefWindowProcW(wnd, msg, wParam, lParam);
    const WNDPROC previous = self->ownerProc_;
    // The owner's own procedure runs whatever happens to the shadow.
    RunHandler(L"CWndShadow::ParentProc", [&] {
        switch (msg) {
        case WM_MOVE:
            // A move only repositions the shadow; its picture is unchanged.
            if (self->status_ & kShown) {
                RECT rc;
                GetWindowRect(wnd, &rc);
                SetWindowPos(self->wnd_, nullptr, rc.left + self->xOffset_ - self->size_,
                             rc.top + self->yOffset_ - self->size_, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
            }
            break;
        case WM_SIZE:
            if (self->status_ & kEnabled) {
                // Clears kShown but keeps kOwnerVisible, so the next restore shows the shadow
                // again.
                if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
                    ShowWindow(self->wnd_, SW_HIDE);
                    self->status_ &= static_cast<uint8_t>(~kShown);
                } else if (self->status_ & kOwnerVisible) {
                    const uint16_t w = LOWORD(lParam), h = HIWORD(lParam);
                    // Growing: the owner has not painted its new part yet, so
                    // the shadow waits for its next paint.
                    if (w > self->lastWidth_ || h > self->lastHeight_) self->updatePending_ = 1;
                    else self->Update(wnd);
                    if (!(self->status_ & kShown)) {
                        ShowWindow(self->wnd_, SW_SHOWNA);
                        self->status_ |= kShown;
                    }
                }
                // Recorded even while hidden, so growth is judged against the owner's latest size.
                self->lastWidth_ = LOWORD(lParam);
                self->lastHeight_ = HIWORD(lParam);
            }
            break;
        case WM_PAINT:
            // Drawn when the paint arrives, before the owner's own procedure handles it.
            if (self->updatePending_) {
                self->Update(wnd);
                self->updatePending_ = 0;
            }
            break;
        case WM_EXITSIZEMOVE:
            // The end of a drag or resize draws once more at the final size.
            if (self->status_ & kShown) self->Update(wnd);
            break;
        case WM_SHOWWINDOW:
            if (self->status_ & kEnabled) {
                if (!wParam) {
                    ShowWindow(self->wnd_, SW_HIDE);
                    self->status_ &= static_cast<uint8_t>(~(kShown | kOwnerVisible));
                } else if (!(self->status_ & kOwnerVisible)) {
                    // The first paint after showing draws the shadow at the owner's current size.
                    self->updatePending_ = 1;
                    ShowWindow(self->wnd_, SW_SHOWNA);
                    self->status_ |= kShown | kOwnerVisible;
                }
            }
            break;
        case WM_DESTROY:
            // wnd_ is cleared so the destructor and Update leave the destroyed window alone.
            DestroyWindow(self->wnd_);
            self->wnd_ = nullptr;
            break;
        case WM_NCDESTROY: {
            std::lock_guard guard(g_ownersLock);
            g_owners.erase(wnd);
            break;
        }
        default:
            break;
        }
    });
    // Every message, handled here or not, reaches the owner's previous procedure.
    return CallWindowProcW(previous, wnd, msg, wParam, lParam);
}
