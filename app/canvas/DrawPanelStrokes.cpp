// CDrawPanel: the brush of page 0. Strokes are recorded in picture pixels,
// one step per button press; the mask they paint is applied to the result
// whenever they changed, and every undo, redo or clear reads the result
// file again (erased pixels are lost in the result) before the visible
// strokes are replayed.
#include "app/canvas/DrawPanel.h"

#include "app/canvas/PictureFiles.h"
#include "app/imaging/BrushMask.h"
#include "app/imaging/CropGeometry.h"
#include "app/ui/HandlerGuard.h"
#include "app/ui/MessageBoxes.h"

#include <algorithm>
#include <new>

using namespace canvas;

namespace {

constexpr uint32_t kMaskKeep = 0xFFFFFFFF;   // the service's pixel stays
constexpr uint32_t kMaskAdd = 0xFF000000;    // the photograph's pixel comes back
constexpr uint32_t kMaskErase = 0x00FFFFFF;  // the pixel becomes transparent
constexpr double kStrokeStep = 5.0;          // pixels the cursor travels before a segment is recorded
constexpr int kAnswerYes = 6;

}  // namespace

void CDrawPanel::ResetStrokes() noexcept {
    strokes_.reset(new (std::nothrow) BrushStrokes);
    ++strokesRevision_;
}

void CDrawPanel::PaintStrokes(const imaging::PixelView& target, uint32_t addColour, bool paintAdd, float scale,
                              float offsetX, float offsetY, size_t first) const noexcept {
    if (!strokes_) return;
    const auto& records = strokes_->records();
    for (size_t i = first; i < records.size(); ++i) {
        const BrushStroke& s = records[i];
        if (!s.visible || (s.add && !paintAdd)) continue;
        const uint32_t colour = s.add ? addColour : kMaskErase;
        const float x1 = s.x1 * scale + offsetX;
        const float y1 = s.y1 * scale + offsetY;
        const bool line = s.kind == BrushStroke::kLine;
        PaintCapsule(target, x1, y1, line ? s.x2 * scale + offsetX : x1, line ? s.y2 * scale + offsetY : y1,
                     float(s.size) * scale, colour);
    }
}

bool CDrawPanel::RebuildForeground() noexcept {
    if (!reloadResult_ && !maskDirty_) return true;
    maskDirty_ = false;
    if (!HasResult()) return false;
    resultVersion_ = NextVersion();
    if (reloadResult_) {
        result_ = {};  // the old result goes first, so that two never need memory at once
        strokesApplied_ = false;
        if (!LoadPixels(resultPath_.c_str(), result_)) return false;
        reloadResult_ = false;
    }
    const int width = result_.width();
    const int height = result_.height();
    if (!Reserve(mask_, width, height, kMaskKeep)) return false;
    // A result of another size than the photograph has nothing to take
    // back from it: the add brush does nothing there, and the result stands
    // in for the photograph, which is then never read.
    const bool sameSize = source_.width() == width && source_.height() == height;
    PaintStrokes(mask_.view(), kMaskAdd, sameSize, 1.0f, 0, 0, 0);
    if (!imaging::ApplyBrushMask(result_.view(), sameSize ? source_.view() : result_.view(), mask_.view())) {
        return false;
    }
    strokesApplied_ = true;
    return true;
}

void CDrawPanel::TrimUndoneSteps() noexcept {
    if (stepCount_ <= visibleSteps_) return;
    if (strokes_) strokes_->RemoveFromStep(visibleSteps_);
    stepCount_ = visibleSteps_;
    ++strokesRevision_;
}

void CDrawPanel::StrokeMove(POINT at) noexcept {
    if (buttonDown_) {
        TrimUndoneSteps();
        Gdiplus::PointF from;
        Gdiplus::PointF to;
        if (imaging::PointDistance(at, lastPoint_) > kStrokeStep && strokes_ && ClientToImage(lastPoint_, from) &&
            ClientToImage(at, to)) {
            strokes_->Append({from.X, from.Y, to.X, to.Y, settings_.brushSize, BrushStroke::kLine, stepCount_,
                              uint8_t(brushMode_ == 0), 1});
            maskDirty_ = true;
            lastPoint_ = at;
        }
    }
    Invalidate();  // the brush circle follows the cursor
}

void CDrawPanel::StrokeButtonUp(POINT at) noexcept {
    if (!buttonDown_) return;
    buttonDown_ = false;
    capture_.Release();
    TrimUndoneSteps();
    ++stepCount_;
    visibleSteps_ = stepCount_;
    Gdiplus::PointF point;
    if (imaging::PointDistance(at, downPoint_) <= kStrokeStep && strokes_ && ClientToImage(at, point)) {
        strokes_->Append({point.X, point.Y, 0, 0, settings_.brushSize, BrushStroke::kDot, stepCount_ - 1,
                          uint8_t(brushMode_ == 0), 1});
        maskDirty_ = true;
    }
    Invalidate();
}

void CDrawPanel::StrokeUndoRedo(int operation) noexcept {
    if (stepCount_ == 0) return;
    switch (operation) {
    case kUndo:
        visibleSteps_ = std::max(visibleSteps_ - 1, 0);
        if (strokes_) strokes_->ShowSteps(visibleSteps_);
        break;
    case kRedo:
        visibleSteps_ = std::min(stepCount_, visibleSteps_ + 1);
        if (strokes_) strokes_->ShowSteps(visibleSteps_);
        break;
    case kClear:
        if (RunHandler(L"CDrawPanel::StrokeUndoRedo", 0, [this] { return LangMessageBox(L"SureReset", wnd_, 4); }) ==
            kAnswerYes) {
            stepCount_ = 0;
            visibleSteps_ = 0;
            ResetStrokes();
        }
        break;
    default:
        return;
    }
    ++strokesRevision_;
    reloadResult_ = true;
    Invalidate();
}

void CDrawPanel::OnUndoRedoKey(int flags) noexcept {
    if (page_ != kPageCutout || !(flags & kKeyCtrl)) return;
    if (flags & kKeyZ) {
        StrokeUndoRedo(kUndo);
    } else if (flags & kKeyY) {
        StrokeUndoRedo(kRedo);
    }
}
