// CDrawPanel: state, pictures, setters and the geometry of the pages.
#include "app/canvas/DrawPanel.h"

#include "app/canvas/DrawPanelTool.h"
#include "app/canvas/PictureFiles.h"
#include "app/imaging/CropGeometry.h"

#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>

using namespace canvas;

namespace {

// Tile reads this resource only the first time it is asked for; a failed load leaves tile_ empty,
// and it is not tried again.
constexpr int kTileResource = 221;       // "PNG": the 16 x 16 transparency checker
constexpr int kAnimationResource = 222;  // "GIF": the loading animation

// 0x00BBGGRR to the R, G, B of an ARGB value (alpha 0).
constexpr Gdiplus::ARGB RgbOf(COLORREF colour) noexcept {
    // Red moves to bits 16 to 23, green to 8 to 15 and blue to 0 to 7. For example, red 0x12,
    // green 0x34 and blue 0x56 give 0x00123456.
    return (Gdiplus::ARGB(GetRValue(colour)) << 16) | (Gdiplus::ARGB(GetGValue(colour)) << 8) | GetBValue(colour);
}

// This mask keeps a stored alpha while the RGB part is replaced. It also tells whether an effect
// colour is switched on: any alpha bit set means on.
constexpr Gdiplus::ARGB kAlphaMask = 0xFF000000;

// The opacity a percent stands for: 0 for 0, 1.0 from 100 up. Negative
// percents stay negative; the kernels clamp what they produce.
constexpr float OpacityOf(int percent) noexcept { return percent >= 100 ? 1.0f : float(percent) / 100.0f; }

}  // namespace

CDrawPanel::CDrawPanel() noexcept = default;

// The flag is set before the load, so a missing or broken resource is tried only once. The
// returned bool then tells whether an animation is held.
bool CDrawPanel::HasAnimation() noexcept {
    if (!animationRead_) {
        animationRead_ = true;
        // On success the frame count and first frame are read at once. On failure the half-made
        // bitmap is released, so animation_ tests false.
        if (animation_.Load(kAnimationResource, "GIF", GetModuleHandleW(nullptr))) RewindAnimation();
        else animation_.reset();
    }
    return static_cast<bool>(animation_);
}

// animation_ must be non-null here. If the first frame cannot be read, loadingFrame_ is emptied so
// that no earlier frame stays on show.
void CDrawPanel::RewindAnimation() noexcept {
    frameCount_ = animation_->GetFrameCount(&Gdiplus::FrameDimensionTime);
    currentFrame_ = 0;
    if (!UpdateLoadingFrame()) loadingFrame_ = {};
}

// This returns a reference to the member, which is an empty buffer when the resource could not be
// read. Callers must cope with an empty tile.
imaging::PixelBuffer& CDrawPanel::Tile() noexcept {
    if (!tileRead_) {
        tileRead_ = true;
        CGdiPlusBitmapResource tile;
        if (!tile.Load(kTileResource, "PNG", GetModuleHandleW(nullptr)) || !ReadPixels(tile.get(), tile_)) tile_ = {};
    }
    return tile_;
}

// The tool window belongs to the canvas's parent, so destroying the canvas would not take it
// along; it is destroyed first. The timer is killed before the canvas window goes.
CDrawPanel::~CDrawPanel() {
    if (tool_ && IsWindow(tool_->GetHWND())) DestroyWindow(tool_->GetHWND());
    tool_.reset();
    if (wnd_) {
        KillTimer(wnd_, kAnimationTimer);
        // DestroyWindow still reaches this object through WindowProc. WM_NCDESTROY clears wnd_ and
        // the window's user-data pointer.
        DestroyWindow(wnd_);
    }
}

// --- Pictures ---

bool CDrawPanel::StorePath(std::wstring& field, const wchar_t* path) noexcept {
    // A failed copy leaves field empty and returns false, so a partly assigned or stale path never
    // stays behind.
    try {
        field = path;
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    field.clear();
    return false;
}

bool CDrawPanel::LoadPicture(const wchar_t* path, float scale, bool resetStrokes) noexcept {
    // A null path, an empty path or a file that does not exist is refused before anything is
    // decoded.
    if (!path || !*path || !PathFileExistsW(path)) return false;
    // Decoded before anything is let go: a file that is no picture leaves
    // the picture on show, its cut-out and its edits as they are.
    imaging::PixelBuffer picture;
    // The name is copied into a local first. sourcePath_ changes only once both the decode and the
    // copy have succeeded.
    std::wstring pictureName;
    if (!LoadPixels(path, picture) || !StorePath(pictureName, path)) return false;
    if (wnd_ && !IsWindowVisible(wnd_)) ::ShowWindow(wnd_, SW_SHOW);
    // ResetCanvas clears every picture, path and setting. That is why source_ and sourcePath_ are
    // moved in after it and not before.
    ResetCanvas();
    ClearBackBuffer();
    source_ = std::move(picture);
    sourcePath_ = std::move(pictureName);
    sourceVersion_ = NextVersion();
    // A scale of zero or less asks for the scale that fits the picture into the client area.
    const float s = scale > 0 ? scale : GetFitScale(source_.width(), source_.height());
    // Every page starts at the same scale, and every page's placement is then centred on it.
    SetPageScales(s);
    CenterImage(source_.width(), source_.height(), kAllPages);
    // With resetStrokes false, the strokes and the step counters survive the new picture.
    if (resetStrokes) {
        ResetStrokes();
        stepCount_ = 0;
        visibleSteps_ = 0;
    }
    loadingState_ = kLoadingWaiting;
    fallbackOrigin_ = {};
    // CreateBackBuffer fails while the client area has no size. The load still counts as done, and
    // OnSize fits and draws the picture later.
    if (!CreateBackBuffer(clientWidth_, clientHeight_)) return true;  // drawn once the window has a size
    Redraw();
    return true;
}

// Unlike LoadPicture, every derived layer is dropped before the file is read. A failed load
// therefore leaves no result at all, not the previous one.
bool CDrawPanel::LoadCutoutResult(const wchar_t* path) noexcept {
    result_ = {};
    scaled_ = {};
    toned_ = {};
    tonedBase_ = {};
    shadow_ = {};
    border_ = {};
    overlay_ = {};
    resultVersion_ = NextVersion();
    strokesApplied_ = false;
    if (!path || !LoadPixels(path, result_) || !StorePath(resultPath_, path)) {
        result_ = {};
        return false;
    }
    // The view switches to the result, and the loading state records that a result has arrived.
    resultView_ = true;
    loadingState_ = kLoadingResult;
    Invalidate();
    return true;
}

// Every buffer and stretch cache is emptied. All three version numbers move on, so anything
// compared against them sees a change.
void CDrawPanel::ClearPictures() noexcept {
    source_ = {};
    result_ = {};
    mask_ = {};
    backgroundImage_ = {};
    display_ = {};
    scaled_ = {};
    toned_ = {};
    tonedBase_ = {};
    shadow_ = {};
    border_ = {};
    overlay_ = {};
    backgroundStretch_.Clear();
    tonedStretch_.Clear();
    shadowStretch_.Clear();
    borderStretch_.Clear();
    sourceVersion_ = NextVersion();
    resultVersion_ = NextVersion();
    backgroundVersion_ = NextVersion();
}

void CDrawPanel::ResetCanvas() noexcept {
    ClearPictures();
    // A save names its file after the source: none may outlive its picture.
    sourcePath_.clear();
    resultPath_.clear();
    buttonDown_ = false;
    stepCount_ = 0;
    visibleSteps_ = 0;
    fallbackOrigin_ = {};
    resultView_ = false;
    page_ = kPageCutout;
    brushMode_ = 0;
    reloadResult_ = false;
    maskDirty_ = false;
    dragZone_ = 0;
    strokes_.reset();
    // The revision moves on together with the reset, so the emptied stroke set counts as changed.
    ++strokesRevision_;
    // Scale 1 holds only until LoadPicture sets a fit scale.
    SetPageScales(1.0f);
    loadingState_ = kLoadingNone;
    currentFrame_ = 0;
    subject_ = {};
    sizeApplied_ = false;
    sizeFrameShown_ = false;
    sizePreset_ = 0;
    sizeFrameZone_ = 0;
    sizeFrame_ = {};
    settings_ = {};
}

// --- Pages and views ---

void CDrawPanel::SelectPage(int page) noexcept {
    // An out-of-range page is ignored and leaves page_ unchanged.
    if (page < 0 || page >= kPageCount) return;
    page_ = page;
    // Leaving page 0 with a result rebuilds the foreground. If the scaled result can be made, the
    // shadow, border and toning are refreshed too.
    if (page != kPageCutout && HasResult()) {
        (void)RebuildForeground();  // false: the result could not be read again; what is on screen stays
        if (EnsureScaledResult()) RefreshEffects();
    }
    // ShowToolWindow hides the tool window on any page but 0, and creates or places it on page 0.
    ShowToolWindow(page == kPageCutout);
    ClearBackBuffer();
    Invalidate(true);
}

// Turning the result view on also ends any brush use, so no stroke can start on the result.
void CDrawPanel::SetEditMode(bool resultView) noexcept {
    resultView_ = resultView;
    if (resultView) {
        brushActive_ = false;
        SetCursorShape(kCursorArrow);
    }
    ClearBackBuffer();
    Invalidate(true);
}

void CDrawPanel::ResetToolState() noexcept {
    brushActive_ = false;
    SetCursorShape(kCursorArrow);
    Invalidate();
}

// Unlike ApplyPanMode, this also ticks the tool window's "optMover" control when that window
// exists.
void CDrawPanel::SetPanMode(bool on) noexcept {
    ApplyPanMode(on);
    if (tool_ && tool_->GetHWND()) {
        (void)tool_->CheckDlgButton(L"optMover", on);  // a skin without it has nothing to show
    }
}

// Panning and brushing are mutually exclusive: turning pan on switches the brush off, and turning
// it off switches the brush on.
void CDrawPanel::ApplyPanMode(bool on) noexcept {
    panMode_ = on;
    brushActive_ = !on;
    if (on) {
        SetCursorShape(kCursorArrow);
        Invalidate();
    }
}

// This does nothing before the window exists or after it is gone.
void CDrawPanel::Invalidate(bool erase) noexcept {
    if (wnd_) InvalidateRect(wnd_, nullptr, erase ? TRUE : FALSE);
}

// --- Settings ---

void CDrawPanel::SetBackgroundColor(COLORREF colour, bool clear) noexcept {
    // Clearing returns to the checker and drops any background image. If the checker is already
    // shown, nothing happens and no repaint is asked for.
    if (clear) {
        if (settings_.backgroundKind != kBackgroundChecker) {
            backgroundImage_ = {};
            backgroundStretch_.Clear();
            settings_.backgroundKind = kBackgroundChecker;
            Invalidate();
        }
        return;
    }
    const Gdiplus::ARGB rgb = RgbOf(colour);
    // Only the RGB parts are compared. The same colour picked again, whatever the stored alpha,
    // changes nothing and causes no repaint.
    if (settings_.backgroundKind == kBackgroundColour && (settings_.backgroundColour & ~kAlphaMask) == rgb) return;
    backgroundImage_ = {};
    backgroundStretch_.Clear();
    settings_.backgroundKind = kBackgroundColour;
    // The stored alpha byte is kept and only red, green and blue are replaced.
    settings_.backgroundColour = (settings_.backgroundColour & kAlphaMask) | rgb;
    Invalidate();
}

// A null or empty path still selects the image background, with an empty picture. ExportComposite
// skips the resample when the picture is empty.
bool CDrawPanel::SetBackgroundImage(const wchar_t* path) noexcept {
    // Decoded before anything changes: a file that cannot be is refused.
    imaging::PixelBuffer picture;
    if (path && *path && !LoadPixels(path, picture)) return false;
    settings_.backgroundKind = kBackgroundImage;
    backgroundImage_ = std::move(picture);
    backgroundStretch_.Clear();
    backgroundVersion_ = NextVersion();
    Invalidate();
    return true;
}

void CDrawPanel::SetCutoutColor(COLORREF colour) noexcept {
    // As with the background, the cutout colour keeps its alpha byte and takes the new RGB.
    settings_.cutoutColour = (settings_.cutoutColour & kAlphaMask) | RgbOf(colour);
    if (HasResult()) Invalidate();
}

void CDrawPanel::SetShadowColor(COLORREF colour, bool clear) noexcept {
    // Shadow changes are rebuilt through ApplyBlurTint, and border changes through
    // ApplyColorMatrix.
    SetEffectColor(settings_.shadow.colour, shadow_, shadowStretch_, &CDrawPanel::ApplyBlurTint, colour, clear);
}

void CDrawPanel::SetBorderColor(COLORREF colour, bool clear) noexcept {
    SetEffectColor(settings_.border.colour, border_, borderStretch_, &CDrawPanel::ApplyColorMatrix, colour, clear);
}

// An effect is on while its colour has any alpha bit set. Clearing zeroes the colour and drops the
// effect's layer and stretched copy.
void CDrawPanel::SetEffectColor(Gdiplus::ARGB& current, canvas::EffectLayer& layer, canvas::StretchCache& stretch,
                                void (CDrawPanel::*apply)() noexcept, COLORREF colour, bool clear) noexcept {
    if (clear) {
        if (current & kAlphaMask) {
            current = 0;
            layer = {};
            stretch.Clear();
            Invalidate();
        }
        return;
    }
    // A picked colour is always made fully opaque, which switches the effect on.
    const Gdiplus::ARGB argb = kAlphaMask | RgbOf(colour);
    if (current == argb) return;
    current = argb;
    // The effect is rebuilt at once only when a scaled result exists. Otherwise only the colour is
    // stored.
    if (!scaled_.pixels.empty()) (this->*apply)();
}

namespace {

// Stores `value` and tells whether it changed.
template <typename T>
bool Change(T& field, T value) noexcept {
    if (field == value) return false;
    field = value;
    return true;
}

// Stores a transparency in percent with the opacity it gives, and tells
// whether it changed.
bool ChangeOpacity(int& percentField, float& opacity, int percent) noexcept {
    // Nothing is stored unless the percent differs. For example, 40 stores 40 and an opacity of
    // 0.4.
    if (!Change(percentField, percent)) return false;
    opacity = OpacityOf(percent);
    return true;
}

}  // namespace

// Each setter rebuilds its effect only when the value actually changes, so repeated equal values
// from a slider cost nothing.
void CDrawPanel::SetShadowDistance(int distance) noexcept {
    if (Change(settings_.shadow.distance, distance)) ApplyBlurTint();
}

void CDrawPanel::SetShadowAngle(int angle) noexcept {
    if (Change(settings_.shadow.angle, angle)) ApplyBlurTint();
}

void CDrawPanel::SetShadowBlur(int blur) noexcept {
    if (Change(settings_.shadow.blur, blur)) ApplyBlurTint();
}

void CDrawPanel::SetShadowTransparency(int percent) noexcept {
    if (ChangeOpacity(settings_.shadow.opacityPercent, settings_.shadow.opacity, percent)) ApplyBlurTint();
}

void CDrawPanel::SetBorderTransparency(int percent) noexcept {
    if (ChangeOpacity(settings_.border.opacityPercent, settings_.border.opacity, percent)) ApplyColorMatrix();
}

void CDrawPanel::SetBorderThickness(int thickness) noexcept {
    // The border image is stretched by the thickness when it is drawn, so
    // nothing needs making again.
    if (Change(settings_.border.thickness, std::clamp(thickness, 0, kMaxBorderThickness))) Invalidate();
}

void CDrawPanel::SetToningBrightness(int value) noexcept {
    if (Change(settings_.toning.brightness, value)) ApplyToningEffects();
}

void CDrawPanel::SetToningContrast(int value) noexcept {
    if (Change(settings_.toning.contrast, value)) ApplyToningEffects();
}

void CDrawPanel::SetToningSaturation(int value) noexcept {
    if (Change(settings_.toning.saturation, value)) ApplyToningEffects();
}

void CDrawPanel::SetToningBlurry(int value) noexcept {
    if (Change(settings_.toning.blur, value)) ApplyToningEffects();
}

void CDrawPanel::SetToningSharpen(int value) noexcept {
    // Sharpening is clamped to 0 through kMaxSharpen before it is compared with the stored value.
    if (Change(settings_.toning.sharpen, std::clamp(value, 0, kMaxSharpen))) ApplyToningEffects();
}

void CDrawPanel::SetToningTransparency(int percent) noexcept {
    if (ChangeOpacity(settings_.toning.opacityPercent, settings_.toning.opacity, percent)) ApplyToningEffects();
}

void CDrawPanel::SetFilterPreset(int preset) noexcept {
    if (Change(settings_.toning.preset, preset)) ApplyToningEffects();
}

// --- Size frame ---

void CDrawPanel::SetSizePreset(int preset) noexcept {
    // Picking a preset shows the frame and undoes any applied size. The frame is the largest
    // rectangle of the preset's aspect that fits page 4's placement, in coordinates relative to
    // that placement's corner.
    sizeFrameShown_ = true;
    sizeApplied_ = false;
    sizePreset_ = preset;
    const Gdiplus::RectF& p = pagePlacements_[kPageSize];
    sizeFrame_ = imaging::FitAspect(p.Width, p.Height, imaging::PresetAspect(preset, p.Width, p.Height));
    Invalidate();
}

void CDrawPanel::ApplySizeChange() noexcept {
    // ExportPng crops to the frame only while this flag is set.
    sizeApplied_ = true;
    ClearBackBuffer();
    Invalidate();
}

// --- Geometry ---

float CDrawPanel::GetFitScale(int width, int height) const noexcept {
    return imaging::FitScale(clientWidth_, clientHeight_, width, height);
}

void CDrawPanel::SetPageScales(float scale) noexcept {
    for (float& s : pageScales_) s = scale;
}

// The picture is sized with the current page's scale. For example, a client of 800 x 600 and a
// picture of 1000 x 500 at 0.5 give a 500 x 250 rectangle at 150, 175.
void CDrawPanel::CenterImage(int width, int height, int target) noexcept {
    if (width <= 0 || height <= 0 || clientWidth_ <= 0 || clientHeight_ <= 0) return;
    const float s = pageScales_[page_];
    Gdiplus::RectF r(0, 0, float(width) * s, float(height) * s);
    r.X = (float(clientWidth_) - r.Width) * 0.5f;
    r.Y = (float(clientHeight_) - r.Height) * 0.5f;
    // When the picture is wider or taller than the client, that side starts at fallbackOrigin_
    // instead of a negative offset.
    if (r.X < 0) r.X = fallbackOrigin_.X;
    if (r.Y < 0) r.Y = fallbackOrigin_.Y;
    if (target >= 0 && target < kPageCount) {
        pagePlacements_[target] = r;
        return;
    }
    // Any target that is neither a page nor kAllPages is ignored.
    if (target != kAllPages) return;
    for (Gdiplus::RectF& p : pagePlacements_) p = r;
    // For all pages, the subject becomes the whole picture at its screen size. SetSizePreset then
    // refits the frame, showing it and clearing sizeApplied_.
    subject_ = Gdiplus::RectF(0, 0, r.Width, r.Height);
    SetSizePreset(sizePreset_);
}

// CenterImage, through SetSizePreset, resets the subject, the frame and the size flags, so they
// are saved here and restored after it.
void CDrawPanel::RefitPicture() noexcept {
    // Pages 3 and 4 keep their frames in screen pixels at their scale.
    const float before = pageScales_[kPageSize];
    const Gdiplus::RectF subject = subject_;
    const Gdiplus::RectF frame = sizeFrame_;
    const bool applied = sizeApplied_;
    const bool shown = sizeFrameShown_;
    SetPageScales(GetFitScale(source_.width(), source_.height()));
    CenterImage(source_.width(), source_.height(), kAllPages);
    // With no earlier scale there is nothing to rescale, and the freshly centred frames stay.
    if (before <= 0) return;
    // For example, a scale going from 0.5 to 0.25 gives k = 0.5, so a 200 x 100 subject becomes
    // 100 x 50.
    const float k = pageScales_[kPageSize] / before;
    const auto rescaled = [k](const Gdiplus::RectF& r) {
        return Gdiplus::RectF(r.X * k, r.Y * k, r.Width * k, r.Height * k);
    };
    subject_ = rescaled(subject);
    // The frame stays inside the picture, which the rounding of the scale
    // to hundredths may make a fraction of a pixel smaller.
    const Gdiplus::RectF& p = pagePlacements_[kPageSize];
    Gdiplus::RectF f = rescaled(frame);
    f.Width = std::min(f.Width, p.Width);
    f.Height = std::min(f.Height, p.Height);
    // For example, a 300-wide frame at X 250 in a 500-wide placement is pulled back to X 200.
    f.X = std::clamp(f.X, 0.0f, p.Width - f.Width);
    f.Y = std::clamp(f.Y, 0.0f, p.Height - f.Height);
    sizeFrame_ = f;
    sizeApplied_ = applied;
    sizeFrameShown_ = shown;
}

// This returns false without a source and leaves image untouched. For example, placement X 150 at
// scale 0.5 maps client x 250 to image x 200.
bool CDrawPanel::ClientToImage(POINT client, Gdiplus::PointF& image) const noexcept {
    if (!HasSource()) return false;
    const Gdiplus::RectF& p = pagePlacements_[page_];
    const float s = pageScales_[page_];
    image = Gdiplus::PointF(float(client.x) - p.X, float(client.y) - p.Y);
    if (s != 1.0f) {
        image.X /= s;
        image.Y /= s;
    }
    return true;
}

// This is the inverse of ClientToImage: image x 200 at scale 0.5 with placement X 150 gives client
// x 250.
Gdiplus::PointF CDrawPanel::ImageToClient(Gdiplus::PointF image) const noexcept {
    const Gdiplus::RectF& p = pagePlacements_[page_];
    const float s = pageScales_[page_];
    if (s != 1.0f) {
        image.X *= s;
        image.Y *= s;
    }
    return {image.X + p.X, image.Y + p.Y};
}

// A page out of range gives scale 0 and an empty rectangle in GetPagePlacement.
float CDrawPanel::GetPageScale(int page) const noexcept {
    return page >= 0 && page < kPageCount ? pageScales_[page] : 0.0f;
}

Gdiplus::RectF CDrawPanel::GetPagePlacement(int page) const noexcept {
    return page >= 0 && page < kPageCount ? pagePlacements_[page] : Gdiplus::RectF();
}

CDrawPanel::View CDrawPanel::ScreenView() const noexcept {
    return {pageScales_[page_], pagePlacements_[page_], subject_};
}

bool CDrawPanel::ZoomIn() noexcept {
    return Zoom(+kZoomStep);
}

bool CDrawPanel::ZoomOut() noexcept {
    return Zoom(-kZoomStep);
}

// Zoom works only on page 0 with a source. Zooming out is refused below one step or when the next
// scale would be about 0. Zooming in is refused once the scale is at or above kMaxZoom.
bool CDrawPanel::Zoom(float step) noexcept {
    if (page_ != kPageCutout || !HasSource()) return false;
    const float s = pageScales_[kPageCutout];
    float next = s;
    if (step < 0) {
        next = s + step;
        if (std::fabs(next) <= 0.00001f || s < kZoomStep) return false;
    } else {
        if (std::fabs(s - kMaxZoom) <= 0.00001f || s > kMaxZoom) return false;
        next = s + step;
    }
    pageScales_[kPageCutout] = next;
    ApplyZoom();
    return true;
}

bool CDrawPanel::ZoomToFit() noexcept {
    if (page_ != kPageCutout || !HasSource()) return false;
    pageScales_[kPageCutout] = GetFitScale(source_.width(), source_.height());
    ApplyZoom();
    return true;
}

// CenterImage resizes page 0's rectangle, which is then moved so its centre stays put. For
// example, an old X of 100 and width of 400, with a new width of 500, gives X = 50, and both
// centres sit at 300.
void CDrawPanel::ApplyZoom() noexcept {
    const Gdiplus::RectF old = pagePlacements_[kPageCutout];
    // The placement before the zoom is kept in previousPlacement_, as the pan on page 0 also does.
    previousPlacement_ = old;
    CenterImage(source_.width(), source_.height(), kPageCutout);
    Gdiplus::RectF& p = pagePlacements_[kPageCutout];
    p.X = old.X + (old.Width - p.Width) * 0.5f;
    p.Y = old.Y + (old.Height - p.Height) * 0.5f;
    Redraw();
}
