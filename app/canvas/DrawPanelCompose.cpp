// CDrawPanel: the picture on screen. The layers (background, shadow,
// border, the toned picture, frames, the stroke overlay) are composed into
// the back buffer inside the page's placement and copied to the window.
// Every image they draw is made at the page's scale by the effect chains,
// which run when a setting or the picture changes, never per paint.
#include "app/canvas/DrawPanel.h"

#include "app/imaging/Blur.h"
#include "app/imaging/ColorAdjust.h"
#include "app/imaging/ColorMatrixEffect.h"
#include "app/imaging/Compose.h"
#include "app/imaging/Resample.h"
#include "app/imaging/Sharpen.h"
#include "app/imaging/Silhouette.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace canvas;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kFrameBlue = 0xFF0000FF;
constexpr uint32_t kOpaque = 0xFF000000;
constexpr float kOverlayOpacity = 0.5f;      // the retained area shows at half strength
constexpr uint32_t kOverlayStrokeAlpha = 0x96000000;
constexpr int kClearMargin = 10;             // around the picture's old and new place
constexpr float kSharpenRadius = 2.0f;       // picture pixels

// A zero or negative width or height counts as empty, so an inverted result from IntersectRect is
// empty too.
bool IsEmpty(const RECT& r) noexcept { return r.right <= r.left || r.bottom <= r.top; }

// The edges compare inclusively, so a rectangle contains itself.
bool Contains(const RECT& outer, const RECT& inner) noexcept {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// The client pixels a placement covers.
RECT PixelRect(const Gdiplus::RectF& r) noexcept {
    // The origin is rounded and the size truncated. For example, X 10.6 and Width 99.9 give left
    // 11 and right 110.
    const int x = int(std::lround(r.X));
    const int y = int(std::lround(r.Y));
    return {x, y, x + int(r.Width), y + int(r.Height)};
}

// There is no clipping here: callers pass a rectangle already inside view, as ScreenTarget does. A
// zero size returns an empty view without touching row().
imaging::PixelView SubView(const imaging::PixelView& view, int x, int y, int width, int height) noexcept {
    if (width <= 0 || height <= 0) return {};
    return {view.row(y) + x, width, height, view.stride};
}

// Every one of the 25 entries is compared exactly. Any deviation counts as non-identity, and the
// matrix pass then runs.
bool IsIdentity(const imaging::ColorMatrix& m) noexcept {
    const imaging::ColorMatrix identity = imaging::IdentityMatrix();
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (m.m[i][j] != identity.m[i][j]) return false;
    return true;
}

}  // namespace

// --- Back buffer ---

bool CDrawPanel::CreateBackBuffer(int width, int height) noexcept {
    // The selection goes first, then the bitmap, then the DC, so the bitmap is taken out of the DC
    // before it is deleted and the DC outlives both.
    backSelection_.reset();
    backBitmap_.reset();
    backDc_.reset();
    backPixels_ = {};
    if (width <= 0 || height <= 0) return false;
    core::UniqueMemoryDc dc = core::CreateMemoryDc(nullptr);
    if (!dc) return false;
    BITMAPINFO info{};
    // A negative height makes a top-down DIB, so row 0 is the top of the window, as backPixels_
    // and SubView expect.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    core::UniqueBitmap bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return false;
    // With nothrow new, a failed allocation gives null and the function returns false. The locals
    // then release the DC and the bitmap.
    std::unique_ptr<core::SelectedObject> selection(new (std::nothrow) core::SelectedObject(dc.get(), bitmap.get()));
    if (!selection || !*selection) return false;
    // The members are set only after every step has succeeded. On any failure they stay reset from
    // the top, and the next Redraw tries again.
    backDc_ = std::move(dc);
    backBitmap_ = std::move(bitmap);
    backSelection_ = std::move(selection);
    // The stride is given in pixels. It equals the width because 32-bit DIB rows never need
    // padding.
    backPixels_ = {static_cast<uint32_t*>(bits), width, height, width};
    ClearBackBuffer();
    // The bar belongs to a picture on show: a hidden canvas (the home page
    // of the main window) or an empty one gets none.
    if (page_ == kPageCutout && HasSource() && IsWindowVisible(wnd_)) ShowToolWindow(true);
    return true;
}

void CDrawPanel::ClearBackBuffer() noexcept {
    FillRect(backPixels_, 0, 0, backPixels_.width, backPixels_.height, kWhite);
}

// --- Scaled pictures ---

RECT CDrawPanel::NeededRegion(int pictureWidth, int pictureHeight) const noexcept {
    // This is the part of the scaled picture, in its own pixels, that falls inside the client. For
    // example, with the placement at left -50, a client 800 wide and a picture 1000 wide, the
    // columns are 50 to 850.
    const RECT at = PixelRect(pagePlacements_[page_]);
    return {std::max(0L, -at.left), std::max(0L, -at.top), std::min<LONG>(pictureWidth, clientWidth_ - at.left),
            std::min<LONG>(pictureHeight, clientHeight_ - at.top)};
}

bool CDrawPanel::EnsureScaled(ScaledPart& part, const imaging::PixelBuffer& full, uint64_t fullVersion, float scale,
                              const RECT& needed, bool whole) noexcept {
    // The scaled size truncates. A picture 1001 wide at scale 0.5 becomes 500.
    const int width = int(float(full.width()) * scale);
    const int height = int(float(full.height()) * scale);
    const RECT all{0, 0, width, height};
    RECT want = whole ? all : needed;
    IntersectRect(&want, &want, &all);
    if (IsEmpty(want)) return false;
    // A cached part is reused only if it comes from the same version of the full picture at the
    // same scale and already covers the wanted area.
    if (part.madeFrom == fullVersion && part.scale == scale && Contains(part.region, want) &&
        !part.pixels.empty()) {
        return true;
    }
    // After a pan, room around the visible part for a quarter of the window
    // each way, so that the next steps of the pan need no new scaling. A new
    // scale (a zoom step) makes only what shows.
    RECT region = want;
    // An unchanged scale means a pan. With an 800×600 client, the region grows by 200 and 150
    // pixels each side, clipped to the picture.
    if (!whole && part.scale == scale) {
        InflateRect(&region, clientWidth_ / 4, clientHeight_ / 4);
        IntersectRect(&region, &region, &all);
    }
    // madeFrom is cleared before anything is rebuilt, so a failure part-way never leaves a part
    // that looks current.
    part.madeFrom = 0;
    if (!part.pixels.Reserve(region.right - region.left, region.bottom - region.top)) {
        part = {};
        return false;
    }
    // kx and ky map scaled pixels back to picture pixels. With a 2000-wide picture shown 500 wide,
    // kx is 4, and region column 100 reads from picture column 400.
    const double kx = double(full.width()) / width;
    const double ky = double(full.height()) / height;
    const imaging::SourceRect from{region.left * kx, region.top * ky, (region.right - region.left) * kx,
                                   (region.bottom - region.top) * ky};
    if (!imaging::Resample(ReadView(full), from, part.pixels.view())) {
        part = {};
        return false;
    }
    part.scale = scale;
    part.region = region;
    // whole tells DrawResultView whether to stretch the part over the whole placement or to place
    // it at its region.
    part.whole = EqualRect(&region, &all) != 0;
    part.madeFrom = fullVersion;
    // The new version makes toned_, shadow_ and border_ differ from scaled_, so RefreshEffects
    // rebuilds them.
    part.version = NextVersion();
    return true;
}

bool CDrawPanel::EnsureScaledResult() noexcept {
    if (!HasResult()) return false;
    const float s = pageScales_[page_];
    // Page 0 scales only what the window shows; the other pages need the
    // whole picture for their effects. A result whose size differs from the
    // photograph is drawn stretched over it, so it is always made whole.
    const bool sameSize = result_.width() == source_.width() && result_.height() == source_.height();
    const int width = int(float(result_.width()) * s);
    const int height = int(float(result_.height()) * s);
    // Only the cut-out page with a same-size result takes the partial, pan-friendly path.
    const bool whole = page_ != kPageCutout || !sameSize;
    const RECT needed = whole ? RECT{0, 0, width, height} : NeededRegion(width, height);
    return EnsureScaled(scaled_, result_, resultVersion_, s, needed, whole);
}

// --- Effect chains ---

void CDrawPanel::RefreshEffects() noexcept {
    // A chain whose madeFrom already equals scaled_.version is skipped. A fresh scaled_ therefore
    // reruns all three, and an unchanged one reruns none.
    if (scaled_.pixels.empty()) return;
    if (toned_.madeFrom != scaled_.version) ApplyToningEffects();
    if (shadow_.madeFrom != scaled_.version) ApplyBlurTint();
    if (border_.madeFrom != scaled_.version) ApplyColorMatrix();
}

void CDrawPanel::RunToningBase(const imaging::PixelView& pixels, float scale, bool& ok) const noexcept {
    const ToningSettings& t = settings_.toning;
    // The steps run in a fixed order: brightness and contrast, then saturation, then sharpening,
    // then the preset matrix. Each step is skipped at its neutral value.
    if (t.brightness != 0 || t.contrast != 0) imaging::ApplyBrightnessContrast(pixels, {t.brightness, t.contrast});
    if (t.saturation != 0) imaging::ApplyHueSaturationLightness(pixels, {0, t.saturation, 0});
    if (t.sharpen > 0) {
        // Amount twice the control's value over 2 picture pixels; on screen
        // never under one pixel, which is the finest sharpening it can show.
        const imaging::SharpenParams sharpen{std::max(kSharpenRadius * scale, 1.0f), float(t.sharpen * 2)};
        // The call comes before && ok, so the sharpening still runs when ok is already false.
        ok = imaging::ApplySharpen(pixels, sharpen) && ok;
    }
    const imaging::ColorMatrix matrix = imaging::FilterPresetMatrix(t.preset, t.opacity);
    if (!IsIdentity(matrix)) imaging::ApplyColorMatrix(pixels, matrix);
}

void CDrawPanel::RunToningBlur(const imaging::PixelView& pixels, float scale, bool& ok) const noexcept {
    // Blurs are in picture pixels: on screen they shrink with the picture,
    // so that the preview is as soft as the file.
    const int blur = settings_.toning.blur;
    // For example, a blur of 10 at scale 0.5 blurs 5 screen pixels. A failure clears ok, which
    // leaves toned_ not present.
    if (blur > 0) ok = imaging::ApplyBlur(pixels, {float(blur) * scale, FALSE}) && ok;
}

bool CDrawPanel::ToningIsPlain() const noexcept {
    const ToningSettings& t = settings_.toning;
    // These tests mirror the conditions RunToningBase and RunToningBlur use to skip their steps,
    // so "plain" means no step would change a pixel.
    return t.brightness == 0 && t.contrast == 0 && t.saturation == 0 && t.sharpen == 0 && t.blur <= 0 &&
           IsIdentity(imaging::FilterPresetMatrix(t.preset, t.opacity));
}

void CDrawPanel::ApplyToningEffects() noexcept {
    ++runs_.toning;
    // madeFrom is set before the work, so a failed run is not retried until scaled_ gets a new
    // version.
    toned_.madeFrom = scaled_.version;
    toned_.version = NextVersion();
    toned_.present = false;
    tonedIsPlain_ = ToningIsPlain();
    const imaging::PixelView scaled = scaled_.pixels.view();
    // When the toning is plain, no copy is made and DrawScreenLayers draws scaled_ itself. When
    // Reserve fails, toned_.present stays false and the picture layer is left out.
    if (tonedIsPlain_ || scaled.empty() || !toned_.pixels.Reserve(scaled.width, scaled.height)) {
        Invalidate();
        return;
    }
    const imaging::PixelView toned = toned_.pixels.view();
    bool ok = true;
    // With a blur, the toning before it is kept: a step of the blur slider
    // then only blurs again.
    ToningSettings unblurred = settings_.toning;
    unblurred.blur = 0;
    const bool blurred = settings_.toning.blur > 0;
    // The kept base is reused only if it was made from this scaled_, with the same non-blur
    // settings and the same size.
    if (blurred && tonedBase_.madeFrom == scaled_.version && tonedBase_.settings == unblurred &&
        tonedBase_.pixels.width() == scaled.width && tonedBase_.pixels.height() == scaled.height) {
        imaging::CopyPixels(tonedBase_.pixels.view(), toned);
    } else {
        imaging::CopyPixels(scaled, toned);
        RunToningBase(toned, scaled_.scale, ok);
        // The old base is dropped before it may be refilled. A failed Reserve or a failed sharpen
        // then leaves no stale base behind.
        tonedBase_.madeFrom = 0;
        if (blurred && ok && tonedBase_.pixels.Reserve(scaled.width, scaled.height)) {
            imaging::CopyPixels(toned, tonedBase_.pixels.view());
            tonedBase_.madeFrom = scaled_.version;
            tonedBase_.settings = unblurred;
        }
    }
    RunToningBlur(toned, scaled_.scale, ok);
    // present is false if sharpening or blurring failed. The picture layer is then not drawn until
    // the next rebuild.
    toned_.present = ok;
    Invalidate();
}

void CDrawPanel::ApplyBlurTint() noexcept {
    ++runs_.shadow;
    const ShadowSettings& s = settings_.shadow;
    shadow_.madeFrom = scaled_.version;
    shadow_.version = NextVersion();
    shadow_.present = false;
    imaging::PixelView scaled = scaled_.pixels.view();
    // A colour with no alpha bits means no shadow, and the buffer is freed.
    if (!(s.colour & kOpaque) || scaled.empty()) {
        shadow_.pixels = {};
    } else if (shadow_.pixels.Reserve(scaled.width, scaled.height)) {
        const imaging::PixelView pixels = shadow_.pixels.view();
        imaging::Colorize(scaled, s.colour, pixels);
        // The shadow is the picture's shape in one colour, blurred in picture pixels like the
        // toning blur. Only a successful blur makes it present.
        shadow_.present = imaging::ApplyBlur(pixels, {float(s.blur) * scaled_.scale, TRUE});
        // The opacity is applied after the blur, so it fades the whole soft shape evenly.
        if (s.opacity != 1.0f) imaging::ApplyColorMatrix(pixels, imaging::OpacityMatrix(s.opacity));
    }
    Invalidate();
}

void CDrawPanel::ApplyColorMatrix() noexcept {
    ++runs_.border;
    const BorderSettings& b = settings_.border;
    border_.madeFrom = scaled_.version;
    border_.version = NextVersion();
    border_.present = false;
    imaging::PixelView scaled = scaled_.pixels.view();
    // With a colour that has no alpha bits there is no border layer, as with the shadow.
    if (!(b.colour & kOpaque) || scaled.empty()) {
        border_.pixels = {};
    } else if (border_.pixels.Reserve(scaled.width, scaled.height)) {
        const imaging::PixelView pixels = border_.pixels.view();
        // The border is the unblurred silhouette. Rects draws it grown by the thickness on every
        // side, so only a rim shows around the picture.
        imaging::Colorize(scaled, b.colour, pixels);
        if (b.opacity != 1.0f) imaging::ApplyColorMatrix(pixels, imaging::OpacityMatrix(b.opacity));
        border_.present = true;
    }
    Invalidate();
}

// --- Geometry of the layers ---

Gdiplus::PointF CDrawPanel::ShadowOffset(float scale) const noexcept {
    // The distance is scaled and then truncated toward zero.
    const float d = std::trunc(float(settings_.shadow.distance) * scale);
    const int angle = settings_.shadow.angle;
    // An angle outside 1 to 360 puts the shadow straight to the right.
    if (angle < 1 || angle > 360) return {d, 0};
    const double radians = angle * 3.141592653589793 / 180.0;
    // Screen y grows downward, so 90 degrees with a distance of 10 at scale 0.5 gives an offset of
    // (0, 5), below the picture.
    return {float(d * std::cos(radians)), float(d * std::sin(radians))};
}

CDrawPanel::LayerRects CDrawPanel::Rects(const View& view) const noexcept {
    // All three rectangles are in placement-local pixels. They are based on the subject's
    // rectangle or on the whole placement.
    const Gdiplus::RectF base =
        UsesSubjectRect() ? view.subject : Gdiplus::RectF(0, 0, view.placement.Width, view.placement.Height);
    const Gdiplus::PointF offset = ShadowOffset(view.scale);
    // For example, a thickness of 4 at scale 0.5 widens the border rectangle by 2 pixels on each
    // side.
    const float t = float(settings_.border.thickness) * view.scale;
    return {Gdiplus::RectF(base.X + offset.X, base.Y + offset.Y, base.Width, base.Height),
            Gdiplus::RectF(base.X - t, base.Y - t, base.Width + 2 * t, base.Height + 2 * t), base};
}

void CDrawPanel::DrawLayer(const ComposeTarget& target, const imaging::PixelView& layer, const Gdiplus::RectF& rect,
                           StretchCache& cache, uint64_t version) noexcept {
    const int width = DrawnSize(layer.width, rect.Width);
    const int height = DrawnSize(layer.height, rect.Height);
    if (width <= 0 || height <= 0) return;
    // The cache returns the layer stretched to width×height. The version lets the cache know when
    // the layer's pixels have changed.
    const imaging::PixelView drawn = cache.Get(layer, version, width, height);
    // Subtracting the target's origin turns placement-local coordinates into coordinates within
    // the target view.
    imaging::BlendOver(target.view, drawn, int(std::lround(rect.X)) - target.originX,
                       int(std::lround(rect.Y)) - target.originY);
}

// --- Drawing ---

CDrawPanel::ComposeTarget CDrawPanel::ScreenTarget(const RECT& region) noexcept {
    // region is in placement-local pixels. It is moved to client pixels and clipped to the back
    // buffer.
    const RECT at = PixelRect(pagePlacements_[page_]);
    RECT client{at.left + region.left, at.top + region.top, at.left + region.right, at.top + region.bottom};
    const RECT all{0, 0, backPixels_.width, backPixels_.height};
    IntersectRect(&client, &client, &all);
    if (IsEmpty(client)) return {};
    // The origin is the placement-local position of the view's top-left. For example, with the
    // placement at left -50 and region left 50, the view starts at client column 0 with originX
    // 50.
    return {SubView(backPixels_, client.left, client.top, client.right - client.left, client.bottom - client.top),
            int(client.left - at.left), int(client.top - at.top)};
}

void CDrawPanel::Redraw(HDC dc) noexcept {
    // The back buffer is made on first use. Without one, nothing is drawn or copied.
    if (!backDc_ && !CreateBackBuffer(clientWidth_, clientHeight_)) return;
    if (HasSource()) {
        const View view = ScreenView();
        // What the picture covered before a zoom or pan, and what it covers
        // now, go back to white first.
        RECT clear = PixelRect(view.placement);
        // Clearing previousPlacement_ after use means only the first redraw after a move clears
        // the old place.
        if (previousPlacement_.Width > 0 && previousPlacement_.Height > 0) {
            const RECT before = PixelRect(previousPlacement_);
            UnionRect(&clear, &clear, &before);
        }
        previousPlacement_ = {};
        InflateRect(&clear, kClearMargin, kClearMargin);
        FillRect(backPixels_, clear.left, clear.top, clear.right, clear.bottom, kWhite);
        // The result is drawn only while resultView_ is set and loadingState_ is kLoadingResult.
        // Every other state shows the photograph.
        if (!resultView_ || loadingState_ != kLoadingResult) {
            DrawSourceView(view);
        } else if (HasResult()) {
            DrawResultView(view);
        }
    }
    // A DC from the caller is used when given. Otherwise the window's own DC is taken, and in both
    // cases the whole back buffer is copied.
    if (dc) {
        BitBlt(dc, 0, 0, backPixels_.width, backPixels_.height, backDc_.get(), 0, 0, SRCCOPY);
    } else if (wnd_) {
        const core::WindowDc window(wnd_);
        if (window) BitBlt(window.get(), 0, 0, backPixels_.width, backPixels_.height, backDc_.get(), 0, 0, SRCCOPY);
    }
}

void CDrawPanel::DrawSourceView(const View& view) noexcept {
    const int width = int(float(source_.width()) * view.scale);
    const int height = int(float(source_.height()) * view.scale);
    const RECT needed = NeededRegion(width, height);
    // Outside the cut-out page the photograph is always scaled whole.
    if (IsEmpty(needed) || !EnsureScaled(display_, source_, sourceVersion_, view.scale, needed, page_ != kPageCutout)) {
        return;
    }
    const ComposeTarget target = ScreenTarget(needed);
    // display_ may start past the top-left of the needed area, so its region offset places it.
    imaging::BlendOver(target.view, display_.pixels.view(), display_.region.left - target.originX,
                       display_.region.top - target.originY);
    if (AnimationPlays()) {
        DrawLoadingFrame(target, view);
    } else if (page_ == kPageCutout) {
        DrawStrokeOverlay(target, view);
    }
}

void CDrawPanel::DrawResultView(const View& view) noexcept {
    (void)RebuildForeground();  // false: the result file could not be read again; what exists is drawn
    const RECT needed = NeededRegion(int(view.placement.Width), int(view.placement.Height));
    if (IsEmpty(needed)) return;
    const ComposeTarget target = ScreenTarget(needed);
    // The background goes down before the result is scaled, so it still shows if scaling fails.
    DrawBackground(target, view);
    if (!EnsureScaledResult()) return;
    if (page_ == kPageCutout) {
        // The result as it is, over the checker.
        const RECT& r = scaled_.region;
        // A whole part is stretched over the placement, which also covers a result of another
        // size. A partial part goes at its region, unstretched.
        const Gdiplus::RectF rect = scaled_.whole ? Gdiplus::RectF(0, 0, view.placement.Width, view.placement.Height)
                                          : Gdiplus::RectF(float(r.left), float(r.top), float(r.right - r.left),
                                                           float(r.bottom - r.top));
        // tonedStretch_ is shared with the picture layer on other pages. The version keeps its
        // cache from serving the wrong pixels.
        DrawLayer(target, scaled_.pixels.view(), rect, tonedStretch_, scaled_.version);
        return;
    }
    RefreshEffects();
    DrawScreenLayers(target, view);
    if (page_ == kPageSize && sizeFrameShown_) DrawCropFrame(target);
    if (page_ == kPageBackground) DrawSubjectFrame(target);
    if (sizeApplied_) {
        // Only the frame's part of the picture shows, on every page the
        // size holds for, since only that part is saved.
        const int x0 = int(sizeFrame_.X) - target.originX;
        const int y0 = int(sizeFrame_.Y) - target.originY;
        const int x1 = x0 + int(sizeFrame_.Width);
        const int y1 = y0 + int(sizeFrame_.Height);
        const imaging::PixelView& v = target.view;
        // The four bands above, below, left and right of the frame are filled white. Together they
        // leave only the frame's inside.
        FillRect(v, 0, 0, v.width, y0, kWhite);
        FillRect(v, 0, y1, v.width, v.height, kWhite);
        FillRect(v, 0, y0, x0, y1, kWhite);
        FillRect(v, x1, y0, v.width, y1, kWhite);
    }
}

void CDrawPanel::DrawBackground(const ComposeTarget& target, const View& view) noexcept {
    const imaging::PixelView& v = target.view;
    if (page_ != kPageCutout && settings_.backgroundKind == kBackgroundColour) {
        // The colour is forced fully opaque, whatever its own alpha.
        FillRect(v, 0, 0, v.width, v.height, settings_.backgroundColour | kOpaque);
        return;
    }
    if (page_ != kPageCutout && settings_.backgroundKind == kBackgroundImage && !backgroundImage_.pixels().empty()) {
        // The image is stretched to the whole placement. The negative origin selects the part this
        // target covers.
        const imaging::PixelView stretched =
            backgroundStretch_.Get(backgroundImage_.view(), backgroundVersion_, int(view.placement.Width),
                                   int(view.placement.Height));
        imaging::BlendOver(v, stretched, -target.originX, -target.originY);
        return;
    }
    // Passing the origin keeps the checker squares aligned with the placement, even when only part
    // of it is redrawn.
    TileFill(v, Tile().view(), target.originX, target.originY);
}

void CDrawPanel::DrawScreenLayers(const ComposeTarget& target, const View& view) noexcept {
    const LayerRects rects = Rects(view);
    // The shadow goes under the border, which goes under the picture. Each layer needs a built
    // image and a colour that still has alpha bits.
    if (shadow_.present && (settings_.shadow.colour & kOpaque)) {
        DrawLayer(target, shadow_.pixels.view(), rects.shadow, shadowStretch_, shadow_.version);
    }
    if (border_.present && (settings_.border.colour & kOpaque)) {
        DrawLayer(target, border_.pixels.view(), rects.border, borderStretch_, border_.version);
    }
    // Plain toning draws the scaled picture itself, since no toned copy was made.
    if (tonedIsPlain_) {
        DrawLayer(target, scaled_.pixels.view(), rects.picture, tonedStretch_, scaled_.version);
    } else if (toned_.present) {
        DrawLayer(target, toned_.pixels.view(), rects.picture, tonedStretch_, toned_.version);
    }
}

void CDrawPanel::DrawStrokeOverlay(const ComposeTarget& target, const View& view) noexcept {
    // The overlay shows the result with the strokes drawn over it; after an
    // undo, redo or clear a result that holds strokes is read again first,
    // or the undone ones would still show in it.
    if (reloadResult_ && strokesApplied_) (void)RebuildForeground();  // false: the overlay shows what exists
    if (!EnsureScaledResult()) return;
    const imaging::PixelView scaled = scaled_.pixels.view();
    const Gdiplus::ARGB colour = settings_.cutoutColour;
    // The tinted base is rebuilt when the scaled picture, the cut-out colour or the stroke
    // revision changes.
    const bool fresh = overlay_.width() == scaled.width && overlay_.height() == scaled.height &&
                       overlayBase_ == scaled_.version && overlayColour_ == colour &&
                       overlayRevision_ == strokesRevision_;
    if (!fresh) {
        // overlayBase_ is zeroed first, so a failed Reserve forces a rebuild next time.
        overlayBase_ = 0;
        if (!overlay_.Reserve(scaled.width, scaled.height)) return;
        // The area the cut-out keeps, in the cut-out colour at half strength.
        imaging::Colorize(scaled, colour, overlay_.view());
        imaging::ApplyColorMatrix(overlay_.view(), imaging::OpacityMatrix(kOverlayOpacity));
        overlayBase_ = scaled_.version;
        overlayColour_ = colour;
        overlayRevision_ = strokesRevision_;
        // Zero strokes painted means every stroke is drawn again onto the new base.
        overlayStrokes_ = 0;
    }
    // Strokes only ever join at the end between rebuilds, so only the new
    // ones are painted.
    if (strokes_ && overlayStrokes_ < strokes_->size()) {
        // The stroke colour keeps the cut-out colour's RGB with its alpha replaced. The negative
        // region offset maps scaled-picture coordinates into the overlay, starting at stroke index
        // overlayStrokes_.
        PaintStrokes(overlay_.view(), (colour & ~kOpaque) | kOverlayStrokeAlpha, true, view.scale,
                     -float(scaled_.region.left), -float(scaled_.region.top), overlayStrokes_);
        overlayStrokes_ = strokes_->size();
    }
    imaging::BlendOver(target.view, overlay_.view(), scaled_.region.left - target.originX,
                       scaled_.region.top - target.originY);

    // The brush preview shows only while a brush is active and the cursor lies inside the
    // placement.
    if (!brushActive_ || !wnd_) return;
    POINT cursor{};
    if (!GetCursorPos(&cursor) || !ScreenToClient(wnd_, &cursor)) return;
    const RECT at = PixelRect(view.placement);
    if (!PtInRect(&at, cursor)) return;
    // The start and end points are the same, so the capsule is a single dot at the cursor, sized
    // from the brush at the page's scale and drawn opaque.
    PaintCapsule(target.view, float(cursor.x - at.left - target.originX), float(cursor.y - at.top - target.originY),
                 float(cursor.x - at.left - target.originX), float(cursor.y - at.top - target.originY),
                 float(settings_.brushSize) * view.scale, colour | kOpaque);
}

void CDrawPanel::DrawLoadingFrame(const ComposeTarget& target, const View& view) const noexcept {
    const imaging::PixelView frame = ReadView(loadingFrame_);
    // The frame is centred in the placement. For example, a 64-pixel frame in a 400-wide placement
    // starts at x 168.
    const int x = (int(view.placement.Width) - frame.width) / 2;
    const int y = (int(view.placement.Height) - frame.height) / 2;
    imaging::BlendOver(target.view, frame, x - target.originX, y - target.originY);
}

void CDrawPanel::DrawSubjectFrame(const ComposeTarget& target) const noexcept {
    const imaging::PixelView& v = target.view;
    const int x = int(subject_.X) - target.originX;
    const int y = int(subject_.Y) - target.originY;
    const int w = int(subject_.Width);
    const int h = int(subject_.Height);
    // The outline is drawn one pixel inside the subject's rectangle.
    OutlineRect(v, x + 1, y + 1, w - 2, h - 2, kFrameBlue);
    // Four 20×20 squares sit over the corners. For example, a subject at x 100 gets squares
    // spanning columns 91 to 110.
    OutlineRect(v, x - 9, y - 9, 20, 20, kFrameBlue);
    OutlineRect(v, x - 9, y + h - 11, 20, 20, kFrameBlue);
    OutlineRect(v, x + w - 11, y - 9, 20, 20, kFrameBlue);
    OutlineRect(v, x + w - 11, y + h - 11, 20, 20, kFrameBlue);
}

void CDrawPanel::DrawCropFrame(const ComposeTarget& target) const noexcept {
    const imaging::PixelView& v = target.view;
    const int x = int(sizeFrame_.X) - target.originX;
    const int y = int(sizeFrame_.Y) - target.originY;
    const int w = int(sizeFrame_.Width);
    const int h = int(sizeFrame_.Height);
    OutlineRect(v, x + 1, y + 1, w - 2, h - 2, kFrameBlue);
    // Guides at the thirds.
    for (int third = 1; third <= 2; ++third) {
        // For example, with h 302 the guides fall at y+101 and y+201.
        HorizontalLine(v, x + 1, x + w - 1, y + 1 + third * (h - 2) / 3, kFrameBlue, true);
        VerticalLine(v, x + 1 + third * (w - 2) / 3, y + 1, y + h - 1, kFrameBlue, true);
    }
    // An L of two 18-pixel lines inside each corner.
    const int right = x + w - 1;
    const int bottom = y + h - 1;
    HorizontalLine(v, x + 3, x + 21, y + 3, kFrameBlue, false);
    VerticalLine(v, x + 3, y + 3, y + 21, kFrameBlue, false);
    // The right-hand arms run from right-2 back toward the left, mirroring the left-hand ones.
    HorizontalLine(v, right - 2, right - 20, y + 3, kFrameBlue, false);
    VerticalLine(v, right - 2, y + 3, y + 21, kFrameBlue, false);
    VerticalLine(v, x + 3, bottom - 2, bottom - 20, kFrameBlue, false);
    HorizontalLine(v, x + 3, x + 21, bottom - 2, kFrameBlue, false);
    VerticalLine(v, right - 2, bottom - 2, bottom - 20, kFrameBlue, false);
    HorizontalLine(v, right - 2, right - 20, bottom - 2, kFrameBlue, false);
}
