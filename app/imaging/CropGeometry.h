// Geometry of frames over a picture, shared by the canvas (its subject and
// size frames) and the batch-list rows (their crop box): the size presets,
// fitting a picture into a box, the hit zones of a frame and the drags of
// its corners. Pure arithmetic on floats in whatever pixels the caller
// works in; nothing here draws.
#pragma once

#include <windows.h>
#include <objidl.h>  // PROPID, which the lean Windows headers leave out
#include <gdiplus.h>

namespace imaging {

// Size presets: 1 the picture's own proportions, 2 to 8 the ratios 1:1,
// 2:3, 3:2, 3:4, 4:3, 9:16, 16:9, and 10 to 17 photo sizes whose aspect is
// also the pixel size of the saved picture. 9 and every other number have
// no aspect: the frame covers the whole picture.
inline constexpr int kFirstPhotoPreset = 10;
inline constexpr int kLastPreset = 17;

// Width : height. A side of 0 (or less) means no aspect: a frame resizes
// freely and a preset covers the whole picture.
struct Aspect {
    float width = 0;
    float height = 0;
    [[nodiscard]] bool Has() const noexcept { return width > 0 && height > 0; }
};

// The aspect of `preset`; preset 1 takes trunc(ownWidth) : trunc(ownHeight),
// so a picture under 1 pixel in one direction has none.
[[nodiscard]] Aspect PresetAspect(int preset, float ownWidth, float ownHeight) noexcept;

// The pixel size a photo preset (10 to 17) saves at; false for the others.
[[nodiscard]] bool PresetPixelSize(int preset, int& width, int& height) noexcept;

// The largest frame of `aspect` inside (0, 0, width, height), centred along
// the direction it does not fill: with w' = aspect width x height / aspect
// height, a w' wider than `width` gives (0, (height - h'') / 2, width, h'')
// with h'' = aspect height x width / aspect width, else
// ((width - w') / 2, 0, w', height). Without an aspect, the whole area.
[[nodiscard]] Gdiplus::RectF FitAspect(float width, float height, Aspect aspect) noexcept;

// Scales below this are never used: a picture far larger than its box, or an
// empty box, would otherwise get scale 0 and divide by it later.
inline constexpr float kMinFitScale = 0.01f;

// min(boxWidth / width, boxHeight / height) truncated to hundredths (an
// exact hundredth such as 290 / 1000 stays 0.29), at least kMinFitScale;
// 1.0 for a picture without a size. A picture smaller than the box is
// enlarged.
[[nodiscard]] float FitScale(double boxWidth, double boxHeight, double width, double height) noexcept;

// Hit zones of a frame.
enum FrameZone : int {
    kZoneNone = 0,
    kZoneMove = 1,         // inside, away from the edges
    kZoneTopLeft = 2,
    kZoneBottomLeft = 3,
    kZoneTopRight = 4,
    kZoneBottomRight = 5,
};

// The zone of (x, y) for a frame with these edges, tried in the order 1 to 5:
// 1 when left + t <= x <= right - t and top + t <= y <= bottom - t; the
// corners when within t of both its edges (strictly); the top-right corner
// reaches 2t towards the inside and upwards (right - 2t < x < right + t,
// top - 2t < y < top + t). The canvas uses t = 30, the rows t = 5.
[[nodiscard]] int HitTestZone(float left, float top, float right, float bottom, float x, float y,
                              float tolerance) noexcept;

// A frame dragged by (dx, dy) inside the area (0, 0, boundWidth,
// boundHeight). Zone 1 moves the frame, then pushes it back inside. Zones 2
// to 5 move the grabbed corner while the opposite one stays:
// - with an aspect the vertical step decides and the horizontal one
//   follows the aspect; a step that would leave the area is first cut at
//   its edge (both components, so the aspect holds);
// - without one the step applies as it is and the frame is afterwards
//   pulled inside the area.
// Either way a step that would leave the frame minSide pixels or less wide
// or high is refused. Zone 0 changes nothing.
[[nodiscard]] Gdiplus::RectF DragFrame(const Gdiplus::RectF& frame, int zone, float dx, float dy, Aspect aspect,
                                       float boundWidth, float boundHeight, float minSide) noexcept;

// A frame dragged by (dx, dy) without any limit: zone 1 moves it, zones 2
// to 5 move the grabbed corner.
[[nodiscard]] Gdiplus::RectF DragFrameFree(const Gdiplus::RectF& frame, int zone, float dx, float dy) noexcept;

// Straight-line distance of two points, from their integer differences.
[[nodiscard]] double PointDistance(POINT a, POINT b) noexcept;

}  // namespace imaging
