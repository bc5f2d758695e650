#include "app/ui/ListFileSave.h"

#include "app/imaging/Compose.h"
#include "app/imaging/CropGeometry.h"
#include "app/imaging/GdiplusImaging.h"
#include "app/ui/GdiPlusBitmap.h"
#include "core/base/Log.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The picture rectangle in picture pixels, edges rounded to whole pixels and
// cut to the picture; empty when nothing of it lies on the picture.
RECT PictureArea(const ListFileSnapshot& s) {
    const double zoom = s.zoom > 0 ? s.zoom : 1.0;
    const auto toPicture = [zoom](double at, double origin, int limit) {
        const double p = std::round((at - origin) / zoom);
        return static_cast<LONG>(std::clamp(p, 0.0, static_cast<double>(limit)));
    };
    RECT area;
    area.left = toPicture(s.pictureRect.X, s.origin.X, s.width);
    area.top = toPicture(s.pictureRect.Y, s.origin.Y, s.height);
    area.right = toPicture(double(s.pictureRect.X) + s.pictureRect.Width, s.origin.X, s.width);
    area.bottom = toPicture(double(s.pictureRect.Y) + s.pictureRect.Height, s.origin.Y, s.height);
    return area;
}

imaging::PixelView Part(const imaging::PixelView& view, const RECT& area) {
    return {view.row(area.top) + area.left, int(area.right - area.left), int(area.bottom - area.top), view.stride};
}

void Fill(const imaging::PixelView& view, uint32_t argb) {
    for (int y = 0; y < view.height; ++y) std::fill_n(view.row(y), view.width, argb);
}

// `pixels` holding width x height pixels, its memory kept for the next use.
imaging::PixelView Reuse(std::vector<uint32_t>& pixels, int width, int height) {
    pixels.resize(size_t(width) * size_t(height));
    return {pixels.data(), width, height, width};
}

// Draws the result scaled to fill `area`, over what is there. False when it
// cannot be locked or memory runs out.
bool DrawResult(const CGdiPlusBitmap& result, const imaging::PixelView& area, ComposeBuffers& buffers) {
    imaging::LockedBitmap locked(result.get(), Gdiplus::ImageLockModeRead);
    if (!locked.ok()) return false;
    const imaging::PixelView source = locked.view();
    if (source.width == area.width && source.height == area.height) {
        imaging::BlendOver(area, source, 0, 0);
        return true;
    }
    const imaging::PixelView scaled = Reuse(buffers.scaled, area.width, area.height);
    if (!imaging::Resample(source, scaled)) return false;
    imaging::BlendOver(area, scaled, 0, 0);
    return true;
}

// Composes the picture at its full size, with its result read already,
// into buffers.composed; false on failure.
bool Compose(const ListFileSnapshot& s, const CGdiPlusBitmap& result, ComposeBuffers& buffers) {
    const imaging::PixelView composed = Reuse(buffers.composed, s.width, s.height);
    Fill(composed, 0);
    const RECT area = PictureArea(s);
    if (area.right <= area.left || area.bottom <= area.top) return true;
    const imaging::PixelView part = Part(composed, area);
    if (s.backgroundKind == kRowBackgroundColor) {
        const COLORREF c = s.backgroundColor;
        Fill(part, imaging::MakeArgb(0xFF, GetRValue(c), GetGValue(c), GetBValue(c)));
    } else if (s.backgroundKind == kRowBackgroundPicture && s.background &&
               !imaging::Resample(s.background->view(), part)) {
        return false;
    }
    return DrawResult(result, part, buffers);
}

ListFileSaveOutcome Written(bool saved) {
    return saved ? ListFileSaveOutcome::kSaved : ListFileSaveOutcome::kNotWritten;
}

}  // namespace

bool ComposeAndSave(const ListFileSnapshot& snapshot, const wchar_t* path) noexcept try {
    ComposeBuffers buffers;
    return ComposeAndSave(snapshot, path, buffers) == ListFileSaveOutcome::kSaved;
} catch (...) {
    LogCurrentException(L"ComposeAndSave");
    return false;
}

ListFileSaveOutcome ComposeAndSave(const ListFileSnapshot& snapshot, const wchar_t* path,
                                   ComposeBuffers& buffers) noexcept try {
    if (snapshot.resultPath.empty() || snapshot.width <= 0 || snapshot.height <= 0) {
        return ListFileSaveOutcome::kNoResult;
    }
    if (!path || !*path) return ListFileSaveOutcome::kNotWritten;
    // The file first: a result that cannot be read fails the save, wherever
    // the picture rectangle lies.
    CGdiPlusBitmap result;
    if (!result.LoadFile(snapshot.resultPath.c_str())) return ListFileSaveOutcome::kNoResult;
    if (!Compose(snapshot, result, buffers)) return ListFileSaveOutcome::kFailed;
    // A bitmap over the composed pixels, which stay in the buffer.
    Gdiplus::Bitmap composed(snapshot.width, snapshot.height, snapshot.width * 4, PixelFormat32bppARGB,
                             reinterpret_cast<BYTE*>(buffers.composed.data()));
    if (composed.GetLastStatus() != Gdiplus::Ok) return ListFileSaveOutcome::kFailed;
    if (!snapshot.crop) return Written(imaging::SavePng(&composed, path));

    const Gdiplus::RectF& box = snapshot.cropBox;
    int width = 0;
    int height = 0;
    if (!imaging::PresetPixelSize(snapshot.preset, width, height)) {
        width = std::max(1, static_cast<int>(std::lround(box.Width)));
        height = std::max(1, static_cast<int>(std::lround(box.Height)));
    }
    const imaging::SourceRect from{box.X, box.Y, box.Width, box.Height};
    const std::unique_ptr<Gdiplus::Bitmap> cropped(imaging::CropToSize(&composed, from, width, height));
    if (!cropped) return ListFileSaveOutcome::kFailed;
    return Written(imaging::SavePng(cropped.get(), path));
} catch (...) {
    LogCurrentException(L"ComposeAndSave");
    return ListFileSaveOutcome::kFailed;
}
