// CDrawPanel: the finished picture as a PNG file. The layers are those of
// the screen made again at full size from the result, one at a time, and
// composed over a transparent picture of the result's size; with a size
// applied only the frame's part is saved, at the preset's size, whichever
// page is on show.
#include "app/canvas/DrawPanel.h"

#include "app/canvas/PictureFiles.h"
#include "app/imaging/Blur.h"
#include "app/imaging/ColorMatrixEffect.h"
#include "app/imaging/Compose.h"
#include "app/imaging/CropGeometry.h"
#include "app/imaging/Resample.h"
#include "app/imaging/Silhouette.h"

#include <cmath>

using namespace canvas;

namespace {

constexpr uint32_t kOpaque = 0xFF000000;

// Draws a full-size layer into `rect` of the composite; false when its
// stretched copy cannot be made.
bool DrawExportLayer(const imaging::PixelView& composite, const imaging::PixelView& layer,
                     const Gdiplus::RectF& rect) noexcept {
    const int width = DrawnSize(layer.width, rect.Width);
    const int height = DrawnSize(layer.height, rect.Height);
    if (width <= 0 || height <= 0) return true;
    StretchCache stretched;
    const imaging::PixelView drawn = stretched.Get(layer, 1, width, height);
    if (drawn.empty()) return false;
    imaging::BlendOver(composite, drawn, int(std::lround(rect.X)), int(std::lround(rect.Y)));
    return true;
}

}  // namespace

bool CDrawPanel::ReserveExportLayer(imaging::PixelBuffer& layer, int width, int height) noexcept {
    return Reserve(layer, width, height);
}

bool CDrawPanel::ExportPng(const wchar_t* path) noexcept {
    if (!path || !HasResult() || !RebuildForeground()) return false;
    imaging::PixelBuffer composite;
    if (!ExportComposite(composite)) return false;
    if (!sizeApplied_) return SavePng(composite.view(), path);

    // The frame lies over page 4's placement, at page 4's scale.
    const float s = pageScales_[kPageSize];
    const imaging::SourceRect from{sizeFrame_.X / s, sizeFrame_.Y / s, sizeFrame_.Width / s, sizeFrame_.Height / s};
    int width = 0;
    int height = 0;
    if (!imaging::PresetPixelSize(sizePreset_, width, height)) {
        width = std::max(1, int(from.width));
        height = std::max(1, int(from.height));
    }
    imaging::PixelBuffer cropped;
    if (!ReserveExportLayer(cropped, width, height) || !imaging::Resample(composite.view(), from, cropped.view())) {
        return false;
    }
    return SavePng(cropped.view(), path);
}

bool CDrawPanel::ExportComposite(imaging::PixelBuffer& composite) noexcept {
    const int width = result_.width();
    const int height = result_.height();
    const float s = pageScales_[page_];
    const View view{1.0f, Gdiplus::RectF(0, 0, float(width), float(height)),
                    Gdiplus::RectF(subject_.X / s, subject_.Y / s, subject_.Width / s, subject_.Height / s)};
    if (!ReserveExportLayer(composite, width, height)) return false;
    const imaging::PixelView out = composite.view();
    FillRect(out, 0, 0, width, height, 0x00FFFFFF);
    const imaging::PixelView result = ReadView(result_);

    // The background: only pages 1 to 4 have one; otherwise the file stays
    // transparent where the picture is.
    if (page_ != kPageCutout && settings_.backgroundKind == kBackgroundColour) {
        FillRect(out, 0, 0, width, height, settings_.backgroundColour | kOpaque);
    } else if (page_ != kPageCutout && settings_.backgroundKind == kBackgroundImage &&
               !backgroundImage_.pixels().empty() && !imaging::Resample(ReadView(backgroundImage_), out)) {
        return false;
    }

    const LayerRects rects = Rects(view);
    imaging::PixelBuffer layer;  // one full-size layer at a time
    const ShadowSettings& shadow = settings_.shadow;
    if (shadow.colour & kOpaque) {
        if (!ReserveExportLayer(layer, width, height)) return false;
        imaging::Colorize(result, shadow.colour, layer.view());
        if (!imaging::ApplyBlur(layer.view(), {float(shadow.blur), TRUE})) return false;
        if (shadow.opacity != 1.0f) imaging::ApplyColorMatrix(layer.view(), imaging::OpacityMatrix(shadow.opacity));
        if (!DrawExportLayer(out, layer.view(), rects.shadow)) return false;
    }
    const BorderSettings& border = settings_.border;
    if (border.colour & kOpaque) {
        // Made straight at its drawn size: the result scaled, then recoloured.
        const int w = int(std::lround(rects.border.Width));
        const int h = int(std::lround(rects.border.Height));
        if (w > 0 && h > 0) {
            if (!ReserveExportLayer(layer, w, h) || !imaging::Resample(result, layer.view())) return false;
            imaging::Colorize(layer.view(), border.colour, layer.view());
            if (border.opacity != 1.0f) imaging::ApplyColorMatrix(layer.view(), imaging::OpacityMatrix(border.opacity));
            imaging::BlendOver(out, layer.view(), int(std::lround(rects.border.X)), int(std::lround(rects.border.Y)));
        }
    }
    if (ToningIsPlain()) return DrawExportLayer(out, result, rects.picture);
    if (!ReserveExportLayer(layer, width, height)) return false;
    imaging::CopyPixels(result, layer.view());
    bool ok = true;
    RunToningBase(layer.view(), 1.0f, ok);
    RunToningBlur(layer.view(), 1.0f, ok);
    return ok && DrawExportLayer(out, layer.view(), rects.picture);
}
