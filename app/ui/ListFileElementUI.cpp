/*
 * Implements a list row that shows one picture. While the source is processed it plays a looping
 * animation on a timer. Then it shows the result over a color, a background picture or a checker
 * tile, with a foot bar holding two buttons. The main window feeds it through LoadSourceFile,
 * SetResultFile and the background and crop setters. Refit maps the picture's pixel size to zoom_,
 * origin_ and pictureRect_ in row-local coordinates, which painting, hit testing and dragging
 * share. In picture mode a drag moves or resizes pictureRect_; in crop mode it edits cropBox_,
 * which is kept in picture pixels and scaled by zoom_ for display. TakeSnapshot copies this state
 * for ComposeAndSave.
 */
#include "app/ui/ListFileElementUI.h"

#include "app/imaging/CropGeometry.h"
#include "app/ui/HandlerGuard.h"
#include "core/base/Log.h"
#include "core/config/LangFile.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace DuiLib;

namespace {

// This timer id is given to SetTimer and checked in OnEvent. The 50 ms elapse gives about 20
// animation frames a second.
constexpr UINT kAnimationTimer = 100;
constexpr UINT kAnimationElapse = 50;
constexpr int kLoadingResource = 222;  // GIF, 128 x 128
constexpr int kCheckerResource = 221;  // PNG, 16 x 16
constexpr float kZoneTolerance = 5;    // row pixels, not scaled
constexpr double kDragStep = 5;        // a drag moves once the pointer is further than this
// The smallest side a drag leaves: in row pixels for the picture rectangle,
// in picture pixels for the crop box, each in the pixels it is kept in.
constexpr float kMinSide = 50;
constexpr Gdiplus::ARGB kFrameColor = 0xFF0000FF;
constexpr Gdiplus::ARGB kBarColor = 0x961C1D2F;
constexpr Gdiplus::ARGB kDividerColor = 0x96FFFFFF;
constexpr Gdiplus::ARGB kFailureTextColor = 0xFF646A73;

// 96-DPI sizes of the foot bar and the text.
constexpr int kBarBottomGap = 20;
constexpr int kBarHeight = 36;
constexpr int kDividerInset = 8;
constexpr int kFontSize = 14;
constexpr int kHandleSize = 10;
constexpr int kCornerMark = 20;
constexpr int kCornerMarkWidth = 3;

// Null or empty paths, missing files and directories all give false. GetFileAttributesW returns
// INVALID_FILE_ATTRIBUTES when the path cannot be queried.
bool FileExists(const wchar_t* path) {
    if (!path || !*path) return false;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The "DefDrawFont" face at `pixels`, or the sans-serif face when the
// language's face is not installed.
std::unique_ptr<Gdiplus::Font> DrawFont(float pixels, int style) {
    const std::wstring face = GetLangString(L"DefDrawFont", L"UI");
    auto font = std::make_unique<Gdiplus::Font>(face.c_str(), pixels, style, Gdiplus::UnitPixel);
    // A face that GDI+ cannot find leaves the Font in a failed status instead of throwing, so the
    // status is checked before falling back.
    if (font->GetLastStatus() == Gdiplus::Ok) return font;
    return std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), pixels, style,
                                           Gdiplus::UnitPixel);
}

void DrawCentred(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font& font,
                 const Gdiplus::RectF& rect, Gdiplus::ARGB color) {
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    // NoWrap keeps a label on one line instead of breaking it inside the box.
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    const Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, rect, &format, &brush);
}

// Replaces the top byte, which holds alpha in a GDI+ ARGB. For example, WithAlpha(0xFFFFFFFF, 180)
// gives 0xB4FFFFFF.
Gdiplus::ARGB WithAlpha(Gdiplus::ARGB color, BYTE alpha) { return (color & 0x00FFFFFF) | (Gdiplus::ARGB(alpha) << 24); }

// Position and size are multiplied alike. For example, a box at 100,40 of 200x100 at 0.5 becomes
// 50,20 of 100x50.
Gdiplus::RectF Scaled(const Gdiplus::RectF& r, float by) { return {r.X * by, r.Y * by, r.Width * by, r.Height * by}; }

}  // namespace

const wchar_t* CListFileElementUI::GetClass() const noexcept { return L"ListFileElement"; }

void* CListFileElementUI::GetInterface(const wchar_t* name) noexcept {
    // Answers its own interface name with this, and passes any other name to the list element
    // base.
    return wcscmp(name, L"ListFileElement") == 0 ? this : CListElementUI::GetInterface(name);
}

// --- what the main window sets ---------------------------------------------------

void CListFileElementUI::LoadSourceFile(const wchar_t* path) noexcept {
    // A missing file leaves the row as it was: the path is not stored and no animation starts.
    if (!FileExists(path)) return;
    // The std::wstring assignment may allocate and throw. RunHandler catches that, and the
    // animation still starts.
    RunHandler(L"CListFileElementUI::LoadSourceFile", [&] { sourcePath_ = path; });
    StartAnimation();
    Invalidate();
}

void CListFileElementUI::SetResultFile(const wchar_t* path) noexcept {
    StopAnimation();
    CGdiPlusBitmap full;
    bool ok = FileExists(path) && full.LoadFile(path);
    // The size must be set before Refit, which places the picture by it. Refit must run before
    // Take, so that PlacementSize uses the new zoom.
    width_ = ok ? static_cast<int>(full->GetWidth()) : 0;
    height_ = ok ? static_cast<int>(full->GetHeight()) : 0;
    Refit(false);
    // Take gets the placed size when the row is placed, else an empty SIZE. PaintPicture fits the
    // result again on each paint.
    ok = ok && result_.Take(path, full, IsPlaced() ? PlacementSize() : SIZE{});
    resultReady_ = ok;
    // On any failure the result and size are cleared and the row refits to empty rectangles. Paint
    // then shows the failure text and the foot bar, since resultReady_ is false.
    if (!ok) {
        result_.Reset();
        width_ = height_ = 0;
        Refit(false);
    }
    // A preset chosen while the cut-out ran gets its box now that the size is known.
    if (cropActive_) SetCropRatio(preset_);
    Invalidate();
}

void CListFileElementUI::SetBackgroundColor(COLORREF color) noexcept {
    backgroundKind_ = kRowBackgroundColor;
    backgroundColor_ = color;
    background_.Reset();
    Invalidate();
}

bool CListFileElementUI::SetBackgroundFile(const wchar_t* path) noexcept {
    std::shared_ptr<const DecodedPicture> picture;
    // A null or empty path clears the background picture: picture stays null and is still passed
    // on. Only a path that fails to load returns false and keeps the old background.
    if (path && *path && !(picture = DecodedPicture::Load(path))) return false;
    SetBackgroundPicture(std::move(picture));
    return true;
}

void CListFileElementUI::SetBackgroundPicture(std::shared_ptr<const DecodedPicture> picture) noexcept {
    backgroundKind_ = kRowBackgroundPicture;
    background_.Take(std::move(picture), IsPlaced() ? PlacementSize() : SIZE{});
    Invalidate();
}

void CListFileElementUI::SetCropRatio(int preset) noexcept {
    preset_ = preset;
    cropActive_ = true;
    const float w = float(width_);
    const float h = float(height_);
    // The box is recomputed from the whole picture size, so choosing a preset discards any dragged
    // box. Before a result arrives the size is zero; SetResultFile computes the box again once the
    // size is known.
    cropBox_ = imaging::FitAspect(w, h, imaging::PresetAspect(preset, w, h));
    Invalidate();
}

void CListFileElementUI::SetMode(int mode) noexcept {
    mode_ = mode;
    // Switching mode drops any drag in progress, so a held button cannot carry a zone from one
    // mode into the other.
    held_ = false;
    zone_ = imaging::kZoneNone;
    Invalidate();
}

std::wstring CListFileElementUI::GetFilePath() const noexcept {
    return RunHandler(L"CListFileElementUI::GetFilePath", std::wstring(), [&] { return sourcePath_; });
}

size_t CListFileElementUI::GetKeptPixels() const noexcept { return result_.PixelCount() + background_.PixelCount(); }

// --- saving -----------------------------------------------------------------------

bool CListFileElementUI::TakeSnapshot(ListFileSnapshot& snapshot) const noexcept try {
    snapshot.sourcePath = sourcePath_;
    // A row that is still loading or that failed saves no result path.
    snapshot.resultPath = HasResult() ? result_.path() : std::wstring();
    snapshot.background = background_.shared();
    snapshot.width = width_;
    snapshot.height = height_;
    snapshot.backgroundKind = backgroundKind_;
    snapshot.backgroundColor = backgroundColor_;
    snapshot.pictureRect = pictureRect_;
    snapshot.origin = origin_;
    snapshot.zoom = zoom_;
    // A crop is saved only while crop mode is on and a box was chosen. The box itself is copied
    // either way.
    snapshot.crop = mode_ == kCropMode && cropActive_;
    snapshot.preset = preset_;
    snapshot.cropBox = cropBox_;
    return true;
} catch (...) {
    LogCurrentException(L"CListFileElementUI::TakeSnapshot");
    return false;
}

bool CListFileElementUI::SaveToFile(const wchar_t* path) noexcept {
    // Both the snapshot and the compose step run inside RunHandler, so a throw from ComposeAndSave
    // also yields false.
    return RunHandler(L"CListFileElementUI::SaveToFile", false, [&] {
        ListFileSnapshot snapshot;
        return TakeSnapshot(snapshot) && ComposeAndSave(snapshot, path);
    });
}

// --- layout -----------------------------------------------------------------------

float CListFileElementUI::DpiScale() const noexcept {
    // This is the ratio of the paint manager's DPI to 96: 144 DPI gives 1.5. Without a manager it
    // is 1.
    return manager_ ? static_cast<float>(manager_->GetDPIObj()->GetDPI()) / 96.0f : 1.0f;
}

SIZE CListFileElementUI::PlacementSize() const noexcept {
    // Each side is the picture side times zoom_, rounded and never below 1. For example, 3000x2000
    // at zoom 0.2 gives 600x400.
    return {std::max(1L, std::lround(width_ * zoom_)), std::max(1L, std::lround(height_ * zoom_))};
}

void CListFileElementUI::Refit(bool keepPictureRect) noexcept {
    const int rowWidth = rcItem_.right - rcItem_.left;
    const int rowHeight = rcItem_.bottom - rcItem_.top;
    // Records the row size that was fitted to. OnSetPos compares against it, so a move without a
    // resize does not refit.
    fittedTo_ = {rowWidth, rowHeight};
    // Without a picture size the layout resets to zoom 1 with empty rectangles.
    if (width_ <= 0 || height_ <= 0) {
        zoom_ = 1.0f;
        origin_ = {};
        pictureRect_ = {};
        return;
    }
    // The picture in picture pixels, to put back where it was after the zoom changes.
    const Gdiplus::RectF onPicture(
        (pictureRect_.X - origin_.X) / zoom_, (pictureRect_.Y - origin_.Y) / zoom_, pictureRect_.Width / zoom_,
        pictureRect_.Height / zoom_);
    // The bar gap is taken off only the height that a shrinking picture may fill. A picture that
    // already fits the row keeps zoom 1, even where it reaches into the gap.
    const int usableHeight = rowHeight - Scale(kBarBottomGap);
    const bool fits = width_ <= rowWidth && height_ <= rowHeight;
    zoom_ = fits ? 1.0f : imaging::FitScale(rowWidth, usableHeight, width_, height_);
    const float placedWidth = width_ * zoom_;
    const float placedHeight = height_ * zoom_;
    // The picture is centred, rounded to whole pixels and never placed left of or above the row: a
    // 600-wide picture in an 800-wide row starts at x 100.
    origin_ = {std::max(0.0f, std::round((rowWidth - placedWidth) / 2)),
               std::max(0.0f, std::round((usableHeight - placedHeight) / 2))};
    // With keepPictureRect the dragged rectangle keeps its place on the picture at the new zoom.
    // Otherwise it resets to the whole placed picture.
    pictureRect_ = keepPictureRect ? Gdiplus::RectF(origin_.X + onPicture.X * zoom_, origin_.Y + onPicture.Y * zoom_,
                                                    onPicture.Width * zoom_, onPicture.Height * zoom_)
                                   : Gdiplus::RectF(origin_.X, origin_.Y, placedWidth, placedHeight);
}

void CListFileElementUI::OnSetPos(RECT rc) {
    // The base must place the row first, because rcItem_ is read right after.
    CListElementUI::SetPos(rc);
    const SIZE size{rcItem_.right - rcItem_.left, rcItem_.bottom - rcItem_.top};
    // Refit(true) keeps a dragged picture rectangle across a resize.
    if (size.cx != fittedTo_.cx || size.cy != fittedTo_.cy) Refit(true);
}

Gdiplus::RectF CListFileElementUI::FootBar() const noexcept {
    const float rowWidth = float(rcItem_.right - rcItem_.left);
    // The bar sits just above the bottom gap, in row-local coordinates. If Scale leaves sizes
    // unchanged, a 300-high row puts the bar from y 244 to 280.
    const float bottom = float(rcItem_.bottom - rcItem_.top - Scale(kBarBottomGap));
    const float height = float(Scale(kBarHeight));
    return {0, bottom - height, rowWidth, height};
}

bool CListFileElementUI::IsPlaced() const noexcept {
    // A row that has not yet been fitted to a nonzero size has no placement, even with a picture.
    return width_ > 0 && height_ > 0 && fittedTo_.cx > 0 && fittedTo_.cy > 0;
}

bool CListFileElementUI::HasResult() const noexcept {
    return !loading_ && resultReady_ && width_ > 0 && height_ > 0 && !result_.path().empty();
}

bool CListFileElementUI::CanDrag() const noexcept {
    return HasResult() && (mode_ == kPictureMode || (mode_ == kCropMode && cropActive_));
}

Gdiplus::RectF CListFileElementUI::CropBoxOnRow() const noexcept {
    // Scaling by zoom_ and shifting by origin_ turns picture pixels into row coordinates. For
    // example, box x 100 at zoom 0.5 with origin x 40 lands at x 90.
    const Gdiplus::RectF r = Scaled(cropBox_, zoom_);
    return {origin_.X + r.X, origin_.Y + r.Y, r.Width, r.Height};
}

POINT CListFileElementUI::Local(POINT client) const noexcept {
    // Event points are in the window's client coordinates, while hit tests use coordinates
    // relative to the row's top-left corner.
    return {client.x - rcItem_.left, client.y - rcItem_.top};
}

int CListFileElementUI::ZoneAt(POINT local) const noexcept {
    if (!CanDrag()) return imaging::kZoneNone;
    // Crop mode hit-tests the crop box and picture mode the picture rectangle, both with
    // kZoneTolerance.
    const Gdiplus::RectF r = mode_ == kCropMode ? CropBoxOnRow() : pictureRect_;
    return imaging::HitTestZone(r.X, r.Y, r.X + r.Width, r.Y + r.Height, float(local.x), float(local.y),
                                kZoneTolerance);
}

int CListFileElementUI::HandleAt(POINT local) const noexcept {
    // Handles count only where they are drawn: on the crop box while it is active, and on the
    // picture frame while the row is selected.
    const bool shown = mode_ == kCropMode ? cropActive_ : IsSelected();
    const int zone = shown ? ZoneAt(local) : imaging::kZoneNone;
    // The inside of the frame is not a handle, so it does not take a point away from the foot bar.
    return zone == imaging::kZoneMove ? imaging::kZoneNone : zone;
}

bool CListFileElementUI::OnFootBar(POINT local) const noexcept {
    // A handle that overlaps the bar takes the point, matching OnMouseMove, where the bar's
    // highlight gives way to handles.
    return FootBar().Contains(float(local.x), float(local.y)) && HandleAt(local) == imaging::kZoneNone;
}

int CListFileElementUI::PressZoneAt(POINT local) const noexcept {
    // A press on the bar never starts a drag.
    return OnFootBar(local) ? imaging::kZoneNone : ZoneAt(local);
}

// --- input ------------------------------------------------------------------------

void CListFileElementUI::OnEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_TIMER:
        // Every timer event ends here and never reaches the base's DoEvent.
        if (event.wParam == kAnimationTimer) OnAnimationTimer();
        return;
    case UIEVENT_SETCURSOR:
        // While the button is held, the cursor keeps the zone of the press, even after the pointer
        // leaves that zone.
        SetZoneCursor(held_ ? zone_ : PressZoneAt(Local(event.ptMouse)));
        return;
    case UIEVENT_MOUSEMOVE:
        OnMouseMove(Local(event.ptMouse));
        return;
    case UIEVENT_MOUSELEAVE:
        hover_ = {};
        break;
    case UIEVENT_BUTTONDOWN:
        // The bar's buttons end the event: the row may be gone once they
        // return (deleted when the event is over).
        if (OnButtonDown(Local(event.ptMouse))) return;
        break;
    case UIEVENT_BUTTONUP:
        // Release ends any drag. The event still reaches the base, as a press off the bar does.
        held_ = false;
        zone_ = imaging::kZoneNone;
        break;
    default:
        break;
    }
    CListElementUI::DoEvent(event);
}

bool CListFileElementUI::OnButtonDown(POINT local) noexcept {
    if (OnFootBar(local)) {
        // The left half of the bar is the delete button and the right half the download button.
        // Local x can be compared with the bar's width because the bar starts at x 0.
        if (local.x <= FootBar().Width / 2) {
            if (manager_) manager_->SendNotify(this, L"clickbottom_deletebtn");
        } else if (HasResult()) {
            if (manager_) manager_->SendNotify(this, L"clickbottom_downloadbtn");
        }
        return true;
    }
    // A drag starts only where dragging is allowed. zone_ may still be kZoneNone, which DragTo
    // then ignores.
    if (CanDrag()) {
        held_ = true;
        last_ = local;
        zone_ = PressZoneAt(local);
    }
    return false;
}

void CListFileElementUI::OnMouseMove(POINT local) noexcept {
    if (held_) {
        DragTo(local);
        return;
    }
    // Over a handle the bar gives way, so the handle shows whole.
    Hover hover;
    hover.bar = OnFootBar(local);
    // left and right both depend on bar, so outside the bar all three are false.
    hover.left = hover.bar && local.x <= FootBar().Width / 2;
    hover.right = hover.bar && !hover.left;
    // The row repaints only when the highlight changes, not on every move.
    if (!(hover == hover_)) {
        hover_ = hover;
        Invalidate();
    }
    SetZoneCursor(PressZoneAt(local));
}

void CListFileElementUI::DragTo(POINT local) noexcept {
    // Moves within kDragStep of last_ are dropped without moving last_, so slow motion builds up
    // until it passes the step. From x 0, moves to 3 and 5 are skipped and a move to 6 applies dx
    // 6.
    if (imaging::PointDistance(local, last_) <= kDragStep) return;
    const float dx = float(local.x - last_.x);
    const float dy = float(local.y - last_.y);
    last_ = local;
    if (zone_ == imaging::kZoneNone || !CanDrag()) return;
    // The crop box stays within the whole picture in picture pixels and keeps the preset's aspect.
    if (mode_ == kCropMode) {
        // The box follows the pointer: the step on the row is step / zoom
        // picture pixels.
        cropBox_ = imaging::DragFrame(cropBox_, zone_, dx / zoom_, dy / zoom_,
                                      imaging::PresetAspect(preset_, float(width_), float(height_)), float(width_),
                                      float(height_), kMinSide);
    } else {
        // Dragged as the screen shows it, inside the picture's place.
        const Gdiplus::RectF placed(pictureRect_.X - origin_.X, pictureRect_.Y - origin_.Y, pictureRect_.Width,
                                    pictureRect_.Height);
        // The aspect of preset 1 and the placed size as bounds keep the frame inside the placed
        // picture, in pixels relative to origin_.
        const Gdiplus::RectF r = imaging::DragFrame(placed, zone_, dx, dy,
                                                    imaging::PresetAspect(1, float(width_), float(height_)),
                                                    width_ * zoom_, height_ * zoom_, kMinSide);
        // The frame is shifted back by origin_ into row coordinates.
        pictureRect_ = {origin_.X + r.X, origin_.Y + r.Y, r.Width, r.Height};
    }
    Invalidate();
}

void CListFileElementUI::SetZoneCursor(int zone) noexcept {
    // Any zone without a case, kZoneNone included, gets the arrow.
    const wchar_t* cursor = IDC_ARROW;
    switch (zone) {
    case imaging::kZoneMove: cursor = IDC_SIZEALL; break;
    case imaging::kZoneTopLeft:
    case imaging::kZoneBottomRight: cursor = IDC_SIZENWSE; break;
    case imaging::kZoneBottomLeft:
    case imaging::kZoneTopRight: cursor = IDC_SIZENESW; break;
    default: break;
    }
    ::SetCursor(::LoadCursorW(nullptr, cursor));
}

// --- loading animation --------------------------------------------------------------

void CListFileElementUI::OnSetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    CListElementUI::SetManager(manager, parent, init);
    // A row that began loading before it had a manager starts its timer here.
    if (loading_) StartAnimation();
}

void CListFileElementUI::StartAnimation() noexcept {
    loading_ = true;
    frame_ = 0;
    // Without a manager yet, SetManager starts it; without the timer the
    // first frame stays.
    if (manager_) (void)manager_->SetTimer(this, kAnimationTimer, kAnimationElapse);
}

void CListFileElementUI::StopAnimation() noexcept {
    loading_ = false;
    if (manager_) (void)manager_->KillTimer(this, kAnimationTimer);
    // Frees the animation; LoadAnimation loads it again the next time the row is loading.
    animation_.reset();
    frameCount_ = 0;
    frame_ = 0;
}

bool CListFileElementUI::LoadAnimation() noexcept {
    if (animation_) return true;
    // The animation loads lazily on the first paint or tick, and is kept until StopAnimation.
    if (!animation_.Load(kLoadingResource, "GIF", GetModuleHandleW(nullptr))) return false;
    GUID dimension{};
    // A GIF whose frame dimension can be read reports its frame count. Otherwise one frame is
    // assumed.
    frameCount_ = animation_->GetFrameDimensionsList(&dimension, 1) == Gdiplus::Ok
                      ? animation_->GetFrameCount(&dimension)
                      : 1;
    return true;
}

void CListFileElementUI::OnAnimationTimer() noexcept {
    if (!loading_ || !LoadAnimation()) return;
    // Frames step cyclically: with 12 frames, frame 11 goes back to 0. A count of 0 pins the frame
    // at 0, avoiding a modulo by zero.
    frame_ = frameCount_ > 0 ? (frame_ + 1) % frameCount_ : 0;
    Invalidate();
}

// --- painting -----------------------------------------------------------------------

void CListFileElementUI::OnPaint(HDC dc, const RECT& rcPaint) {
    CListElementUI::DoPaint(dc, rcPaint);
    RECT clip;
    // Only the part of the dirty rectangle that lies inside this row is painted, and nothing at
    // all if they do not overlap.
    if (IntersectRect(&clip, &rcPaint, &rcItem_)) Paint(dc, clip);
}

void CListFileElementUI::Paint(HDC dc, const RECT& clip) {
    Gdiplus::Graphics g(dc);
    if (g.GetLastStatus() != Gdiplus::Ok) return;
    // The clip is set in window coordinates before the translation. All drawing after that uses
    // row-local coordinates.
    g.SetClip(Gdiplus::Rect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    g.TranslateTransform(float(rcItem_.left), float(rcItem_.top));
    if (loading_) {
        PaintLoading(g);
    } else if (!resultReady_) {
        PaintFailure(g);
    } else {
        PaintPicture(g);
        if (mode_ == kPictureMode && IsSelected()) PaintSelection(g);
        if (mode_ == kCropMode && cropActive_) PaintCropBox(g);
    }
    // The foot bar shows on hover, and whenever resultReady_ is false.
    if (hover_.bar || !resultReady_) PaintFootBar(g);
}

void CListFileElementUI::PaintLoading(Gdiplus::Graphics& g) {
    if (!LoadAnimation()) return;
    GUID dimension = Gdiplus::FrameDimensionTime;
    (void)animation_->SelectActiveFrame(&dimension, frame_);
    // The animation is 128 pixels scaled by DPI, centred in the whole row.
    const float size = 128 * DpiScale();
    const float x = std::round((rcItem_.right - rcItem_.left - size) / 2);
    const float y = std::round((rcItem_.bottom - rcItem_.top - size) / 2);
    g.DrawImage(animation_.get(), Gdiplus::RectF(x, y, size, size));
}

void CListFileElementUI::PaintPicture(Gdiplus::Graphics& g) {
    // Nothing is drawn without a result or with an empty picture rectangle.
    if (!HasResult() || pictureRect_.Width <= 0 || pictureRect_.Height <= 0) return;
    const SIZE placement = PlacementSize();
    // Both pictures are fitted to the placed size on each paint, before they are drawn.
    result_.Fit(placement);
    if (backgroundKind_ == kRowBackgroundPicture) background_.Fit(placement);

    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    if (backgroundKind_ == kRowBackgroundColor) {
        const COLORREF c = backgroundColor_;
        const Gdiplus::SolidBrush brush{Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c))};
        g.FillRectangle(&brush, pictureRect_);
    } else if (backgroundKind_ == kRowBackgroundPicture && background_.get()) {
        g.DrawImage(background_.get(), pictureRect_);
    } else {
        // When the checker tile cannot load, the function returns and nothing is drawn, the result
        // included.
        if (!checker_ && !checker_.Load(kCheckerResource, "PNG", GetModuleHandleW(nullptr))) return;
        Gdiplus::TextureBrush tile(checker_.get(), Gdiplus::WrapModeTile);
        // The tile is anchored at the picture's corner and scaled by DPI, so its squares grow with
        // the display.
        tile.TranslateTransform(pictureRect_.X, pictureRect_.Y);
        tile.ScaleTransform(DpiScale(), DpiScale());
        g.FillRectangle(&tile, pictureRect_);
    }
    if (result_.get()) g.DrawImage(result_.get(), pictureRect_);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeDefault);
}

void CListFileElementUI::PaintFailure(Gdiplus::Graphics& g) {
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const auto font = DrawFont(kFontSize * DpiScale(), Gdiplus::FontStyleRegular);
    // Centred in the part of the row above its foot bar, which a failed row always shows.
    const Gdiplus::RectF above(0, 0, float(rcItem_.right - rcItem_.left), FootBar().Y);
    DrawCentred(g, GetLangString(L"SnipvraFailed", L"UI"), *font, above, kFailureTextColor);
}

void CListFileElementUI::PaintSelection(Gdiplus::Graphics& g) {
    const Gdiplus::RectF& r = pictureRect_;
    const Gdiplus::Pen pen{Gdiplus::Color(kFrameColor), 1.0f};
    // Subtracting 1 from width and height keeps the 1-pixel outline on the rectangle's last row
    // and column.
    g.DrawRectangle(&pen, r.X, r.Y, r.Width - 1, r.Height - 1);
    const Gdiplus::SolidBrush brush{Gdiplus::Color(kFrameColor)};
    const float handle = kHandleSize * DpiScale();
    for (const Gdiplus::PointF& corner : {Gdiplus::PointF(r.X, r.Y), Gdiplus::PointF(r.X + r.Width - 1, r.Y),
                                          Gdiplus::PointF(r.X, r.Y + r.Height - 1),
                                          Gdiplus::PointF(r.X + r.Width - 1, r.Y + r.Height - 1)}) {
        // Each handle is a DPI-scaled square centred on a corner. At scale 1 it is 10 pixels,
        // reaching 5 outside the frame.
        g.FillRectangle(&brush, corner.X - handle / 2, corner.Y - handle / 2, handle, handle);
    }
}

void CListFileElementUI::PaintCropBox(Gdiplus::Graphics& g) {
    const Gdiplus::RectF r = CropBoxOnRow();
    if (r.Width <= 0 || r.Height <= 0) return;
    const float left = r.X;
    const float top = r.Y;
    // right and bottom are the last pixel inside the box, matching the outline's minus 1.
    const float right = r.X + r.Width - 1;
    const float bottom = r.Y + r.Height - 1;
    const Gdiplus::Pen outline{Gdiplus::Color(kFrameColor), 1.0f};
    g.DrawRectangle(&outline, left, top, r.Width - 1, r.Height - 1);

    Gdiplus::Pen guide{Gdiplus::Color(kFrameColor), 1.0f};
    guide.SetDashStyle(Gdiplus::DashStyleDot);
    // Dotted guides run at one third and two thirds of each side, rounded to whole pixels.
    for (float third : {1.0f / 3, 2.0f / 3}) {
        const float x = std::round(left + r.Width * third);
        const float y = std::round(top + r.Height * third);
        g.DrawLine(&guide, x, top, x, bottom);
        g.DrawLine(&guide, left, y, right, y);
    }

    // Corner marks along both edges, inside the box.
    const float width = kCornerMarkWidth * DpiScale();
    const Gdiplus::Pen mark{Gdiplus::Color(kFrameColor), width};
    // Insetting by half the pen width keeps the thick marks inside the box.
    const float inset = width / 2;
    // On small boxes the marks shrink to at most half a side, so opposite marks never cross.
    const float length = std::min({kCornerMark * DpiScale(), r.Width / 2, r.Height / 2});
    const float l = left + inset;
    const float t = top + inset;
    // Adding 1 puts the mark's outer edge at X + Width, the box's far edge.
    const float rr = right - inset + 1;
    const float b = bottom - inset + 1;
    // Each corner is a three-point polyline: one arm, the corner point, the other arm.
    const Gdiplus::PointF marks[][3] = {
        {{l, t + length}, {l, t}, {l + length, t}},
        {{rr - length, t}, {rr, t}, {rr, t + length}},
        {{l, b - length}, {l, b}, {l + length, b}},
        {{rr - length, b}, {rr, b}, {rr, b - length}},
    };
    for (const auto& corner : marks) g.DrawLines(&mark, corner, 3);
}

void CListFileElementUI::PaintFootBar(Gdiplus::Graphics& g) {
    const Gdiplus::RectF bar = FootBar();
    const Gdiplus::SolidBrush fill{Gdiplus::Color(kBarColor)};
    g.FillRectangle(&fill, bar);

    const float half = bar.Width / 2;
    const auto font = DrawFont(kFontSize * DpiScale(), Gdiplus::FontStyleBold);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const Gdiplus::ARGB white = 0xFFFFFFFF;
    const BYTE leftAlpha = hover_.left ? 255 : 180;
    // Without a result the right label is dimmed further, since a press there sends nothing.
    const BYTE rightAlpha = !HasResult() ? 88 : hover_.right ? 255 : 180;
    DrawCentred(g, GetLangString(L"BottomBtn1", L"UI"), *font, {bar.X, bar.Y, half, bar.Height},
                WithAlpha(white, leftAlpha));
    DrawCentred(g, GetLangString(L"BottomBtn2", L"UI"), *font, {bar.X + half, bar.Y, bar.Width - half, bar.Height},
                WithAlpha(white, rightAlpha));

    const Gdiplus::Pen divider{Gdiplus::Color(kDividerColor), 1.0f};
    const float inset = float(Scale(kDividerInset));
    // The divider sits at the rounded middle of the bar, inset from its top and bottom.
    const float x = std::round(half);
    g.DrawLine(&divider, x, bar.Y + inset, x, bar.Y + bar.Height - inset);
}
