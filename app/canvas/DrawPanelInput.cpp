// CDrawPanel: the window. Its class forwards every message to
// ProcessWindowMessage and leaves what that does not handle to
// DefWindowProcW. The mouse paints strokes and pans on page 0, moves and
// resizes the subject on page 3 and the size frame on page 4; timer 100
// turns the loading animation; the floating tool window sits at the
// canvas's bottom right on page 0.
#include "app/canvas/DrawPanel.h"

#include "app/canvas/DrawPanelTool.h"
#include "app/canvas/PictureFiles.h"
#include "app/imaging/CropGeometry.h"
#include "app/ui/HandlerGuard.h"

#include <windowsx.h>

#include <cmath>
#include <new>

using namespace canvas;

namespace {

constexpr wchar_t kWindowClass[] = L"SnipveraCanvas";
constexpr float kFrameTolerance = 30;   // pixels around a frame's edges that grab them
constexpr float kMinFrameSide = 50;     // a size frame stays larger than this
constexpr double kDragStep = 5.0;       // pixels the cursor travels before a drag moves anything
constexpr int kToolRight = 200;         // the tool window's place: this far left of the canvas's right
constexpr int kToolBottom = 60;         // and this far above its bottom (96-DPI pixels)
// A child window above the canvas; shown, placed and put above the canvas
// again at once, without taking the activation.
constexpr DWORD kToolStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr UINT kToolPlacement = SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW;

POINT PointFrom(LPARAM lParam) noexcept { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

HWND CDrawPanel::Create(HWND parent, const RECT& rect, DWORD style) noexcept {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (!GetClassInfoExW(instance, kWindowClass, &wc)) {
        wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &CDrawPanel::WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        // No background brush: every pixel comes from the back buffer.
        if (!RegisterClassExW(&wc)) return nullptr;
    }
    // Siblings above the canvas (its tool window) are not painted over.
    const HWND wnd = CreateWindowExW(0, kWindowClass, L"", style | WS_CLIPSIBLINGS, rect.left, rect.top,
                                     rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, instance, this);
    if (wnd && !backDc_) {
        RECT client{};
        GetClientRect(wnd, &client);
        OnSize(client.right, client.bottom);
    }
    return wnd;
}

LRESULT CALLBACK CDrawPanel::WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    auto* panel = reinterpret_cast<CDrawPanel*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        panel = static_cast<CDrawPanel*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(panel));
        if (panel) panel->wnd_ = wnd;
    }
    LRESULT result = 0;
    if (panel && panel->ProcessWindowMessage(wnd, msg, wParam, lParam, result)) return result;
    if (msg == WM_NCDESTROY && panel) {
        panel->wnd_ = nullptr;
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

BOOL CDrawPanel::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                      DWORD mapId) noexcept {
    if (mapId != 0) return FALSE;
    result = 0;
    return RunHandler(L"CDrawPanel::ProcessWindowMessage", FALSE, [&]() -> BOOL {
        switch (msg) {
        case WM_CREATE:
            OnCreate();
            return TRUE;
        case WM_DESTROY:
            OnDestroy();
            return FALSE;  // the default processing goes on
        case WM_PAINT:
            OnPaint();
            return TRUE;
        case WM_LBUTTONDOWN:
            OnLButtonDown(PointFrom(lParam));
            return TRUE;
        case WM_LBUTTONUP:
            OnLButtonUp(PointFrom(lParam));
            return TRUE;
        case WM_MOUSEMOVE:
            OnMouseMove(PointFrom(lParam));
            return TRUE;
        case WM_MOUSEWHEEL:
            OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
            return TRUE;
        case WM_SIZE:
            OnSize(LOWORD(lParam), HIWORD(lParam));
            return TRUE;
        case WM_SETCURSOR:  // the canvas sets its cursor itself on mouse moves
        case WM_RBUTTONDOWN:
            return TRUE;
        case WM_TIMER:
            OnTimer(wParam);
            return TRUE;
        default:
            return FALSE;
        }
    });
}

// --- Life of the window ---

void CDrawPanel::OnCreate() noexcept {
    capture_.SetWindow(wnd_);
    if (animation_) RewindAnimation();
    SetTimer(wnd_, kAnimationTimer, kAnimationPeriod, nullptr);
}

void CDrawPanel::OnDestroy() noexcept {
    capture_.SetWindow(nullptr);
    source_ = {};
    display_ = {};
    KillTimer(wnd_, kAnimationTimer);
    // The tool window is a child of the canvas's parent, not of the canvas:
    // it goes with the canvas.
    if (tool_ && IsWindow(tool_->GetHWND())) DestroyWindow(tool_->GetHWND());
    tool_.reset();
}

void CDrawPanel::OnPaint() noexcept {
    const core::PaintDc paint(wnd_);
    Redraw(paint.get());
}

void CDrawPanel::OnSize(int width, int height) noexcept {
    clientWidth_ = width;
    clientHeight_ = height;
    // A minimised or empty window has nothing to fit into.
    if (width <= 0 || height <= 0) return;
    if (HasSource()) {
        RefitPicture();
        if (page_ != kPageCutout && EnsureScaledResult()) RefreshEffects();
    }
    if (CreateBackBuffer(width, height)) Invalidate();
}

bool CDrawPanel::UpdateLoadingFrame() noexcept {
    return animation_->SelectActiveFrame(&Gdiplus::FrameDimensionTime, currentFrame_) == Gdiplus::Ok &&
           ReadPixels(animation_.get(), loadingFrame_);
}

void CDrawPanel::OnTimer(UINT_PTR id) noexcept {
    if (id != kAnimationTimer || !AnimationPlays()) return;
    if (!UpdateLoadingFrame()) return;
    if (++currentFrame_ >= frameCount_) currentFrame_ = 0;
    Invalidate();
}

// --- Mouse ---

void CDrawPanel::SetCursorShape(int id) noexcept {
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(id)));
}

void CDrawPanel::StartDrag(POINT at) noexcept {
    buttonDown_ = true;
    downPoint_ = at;
    lastPoint_ = at;
    capture_.Capture();
}

void CDrawPanel::OnLButtonDown(POINT at) noexcept {
    if (IgnoresInput()) return;
    if (brushActive_ && !resultView_) {
        StartDrag(at);  // a stroke starts like any drag
    } else if (page_ == kPageSize && sizeFrameShown_) {
        StartDrag(at);
        sizeFrameZone_ = HitTestFrame(at.x, at.y);
    } else if (page_ == kPageBackground) {
        StartDrag(at);
        dragZone_ = HitTestFrame(at.x, at.y);
    } else if (page_ == kPageCutout) {
        StartDrag(at);
        dragZone_ = 1;  // pan
    }
}

void CDrawPanel::OnLButtonUp(POINT at) noexcept {
    if (IgnoresInput()) return;
    if (brushActive_ && !resultView_) StrokeButtonUp(at);
    if (page_ == kPageCutout || page_ == kPageBackground || (page_ == kPageSize && sizeFrameShown_)) {
        buttonDown_ = false;
        capture_.Release();
        sizeFrameZone_ = 0;
    }
}

void CDrawPanel::OnMouseMove(POINT at) noexcept {
    if (IgnoresInput()) {
        SetCursorShape(kCursorArrow);
        return;
    }
    if (wnd_) SetFocus(wnd_);  // so that the main window's key filter sees the keys over the canvas
    if (brushActive_ && !resultView_) {
        StrokeMove(at);
        return;
    }
    const bool dragged = buttonDown_ && imaging::PointDistance(at, lastPoint_) > kDragStep;
    const float dx = float(at.x - lastPoint_.x);
    const float dy = float(at.y - lastPoint_.y);
    if (page_ == kPageCutout) {
        SetCursorShape(panMode_ ? kCursorHand : kCursorArrow);
        if (!dragged) return;
        lastPoint_ = at;
        if (dragZone_ == 1) {
            previousPlacement_ = pagePlacements_[kPageCutout];
            pagePlacements_[kPageCutout].X += dx;
            pagePlacements_[kPageCutout].Y += dy;
            Redraw();
        }
        return;
    }
    if (page_ == kPageSize && sizeFrameShown_ && dragged) {
        lastPoint_ = at;
        SizeFrameDrag(dx, dy);
        Invalidate();
        return;
    }
    if (page_ == kPageBackground && dragged) {
        lastPoint_ = at;
        SubjectDrag(dx, dy);
        Invalidate();
        return;
    }
    if (!UsesSubjectRect()) return;
    switch (HitTestFrame(at.x, at.y)) {
    case imaging::kZoneMove:
        SetCursorShape(kCursorSizeAll);
        break;
    case imaging::kZoneTopLeft:
    case imaging::kZoneBottomRight:
        SetCursorShape(kCursorSizeNwse);
        break;
    case imaging::kZoneBottomLeft:
    case imaging::kZoneTopRight:
        SetCursorShape(kCursorSizeNesw);
        break;
    default:
        SetCursorShape(kCursorArrow);
        break;
    }
}

void CDrawPanel::OnMouseWheel(int delta) noexcept {
    if (page_ != kPageCutout) return;
    if (delta < 0) {
        ZoomOut();
    } else {
        ZoomIn();
    }
}

int CDrawPanel::HitTestFrame(int x, int y) const noexcept {
    if (!UsesSubjectRect()) return imaging::kZoneNone;
    const Gdiplus::RectF& at = pagePlacements_[page_];
    const Gdiplus::RectF& frame = page_ == kPageBackground ? subject_ : sizeFrame_;
    const float left = frame.X + at.X;
    const float top = frame.Y + at.Y;
    const int zone = imaging::HitTestZone(left, top, std::trunc(left + frame.Width), std::trunc(top + frame.Height),
                                          float(x), float(y), kFrameTolerance);
    // On page 4 the frame moves only when it is smaller than the picture.
    if (page_ == kPageSize && zone == imaging::kZoneMove && int(frame.Width) == int(subject_.Width) &&
        int(frame.Height) == int(subject_.Height)) {
        return imaging::kZoneNone;
    }
    return zone;
}

void CDrawPanel::SizeFrameDrag(float dx, float dy) noexcept {
    const Gdiplus::RectF& at = pagePlacements_[kPageSize];
    if (sizeFrameZone_ == imaging::kZoneNone) {
        // The picture slides under a frame smaller than it.
        if (int(sizeFrame_.Width) != int(subject_.Width) || int(sizeFrame_.Height) != int(subject_.Height)) {
            subject_.X += dx;
            subject_.Y += dy;
        }
        return;
    }
    sizeFrame_ = imaging::DragFrame(sizeFrame_, sizeFrameZone_, dx, dy,
                                    imaging::PresetAspect(sizePreset_, at.Width, at.Height), at.Width, at.Height,
                                    kMinFrameSide);
}

void CDrawPanel::SubjectDrag(float dx, float dy) noexcept {
    subject_ = imaging::DragFrameFree(subject_, dragZone_, dx, dy);
}

// --- Tool window ---

void CDrawPanel::ShowToolWindow(bool show) noexcept {
    const HWND parent = wnd_ ? GetParent(wnd_) : nullptr;
    if (!show || page_ != kPageCutout || !parent) {
        if (tool_ && tool_->GetHWND()) ::ShowWindow(tool_->GetHWND(), SW_HIDE);
        return;
    }
    if (!tool_ || !IsWindow(tool_->GetHWND())) {
        tool_.reset();
        std::unique_ptr<CDrawPanelTool> tool(new (std::nothrow) CDrawPanelTool(*this));
        if (!tool || !tool->Create(parent, L"", kToolStyle, 0, 0, 0, 0, 0)) return;
        tool_ = std::move(tool);
    }
    // The canvas's bottom right corner in its parent's client area.
    RECT canvas{};
    GetWindowRect(wnd_, &canvas);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&canvas), 2);
    const DuiLib::CDPI& dpi = *tool_->GetPaintManager().GetDPIObj();
    SetWindowPos(tool_->GetHWND(), HWND_TOP, canvas.right - dpi.Scale(kToolRight),
                 canvas.bottom - dpi.Scale(kToolBottom), 0, 0, kToolPlacement);
}
