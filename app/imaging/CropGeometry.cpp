/*
 * Implements the crop geometry shared by the canvas and the batch rows: preset aspects and photo
 * pixel sizes from one table, fitting a frame or a scale into a box, frame hit zones and corner
 * drags. DragFrame builds on DragFrameFree, first adjusting the step for bounds and aspect, then
 * checking the resulting frame against minSide. HitTestZone returns the zone codes that both drag
 * functions take. All functions are pure arithmetic on their arguments.
 */
#include "app/imaging/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace imaging {
namespace {

struct PresetRatio {
    float width;
    float height;
};

// Presets 2 to 17; preset 9 has no aspect.
constexpr PresetRatio kPresetRatios[] = {
    {1, 1},       {2, 3},       {3, 2},       {3, 4},       {4, 3},       {9, 16},      {16, 9},     {0, 0},
    {260, 378},   {295, 413},   {390, 567},   {413, 579},   {413, 531},   {413, 626},   {649, 991},  {1051, 1500},
};

}  // namespace

Aspect PresetAspect(int preset, float ownWidth, float ownHeight) noexcept {
    // Truncation means a side under 1 pixel gives 0, so Has() is false.
    if (preset == 1) return {std::trunc(ownWidth), std::trunc(ownHeight)};
    if (preset < 2 || preset > kLastPreset) return {};
    const PresetRatio& r = kPresetRatios[preset - 2];
    return {r.width, r.height};
}

bool PresetPixelSize(int preset, int& width, int& height) noexcept {
    // Photo presets save at their ratio's numbers taken as pixels, such as 260 x 378 for preset
    // 10.
    if (preset < kFirstPhotoPreset || preset > kLastPreset) return false;
    const PresetRatio& r = kPresetRatios[preset - 2];
    width = static_cast<int>(r.width);
    height = static_cast<int>(r.height);
    return true;
}

Gdiplus::RectF FitAspect(float width, float height, Aspect aspect) noexcept {
    if (!aspect.Has()) return {0, 0, width, height};
    // The width the frame would have at full height; a 16:9 aspect in a 100 x 100 area gives
    // 177.8, too wide, so the frame takes full width and a height of 56.25.
    const float fullHeightWidth = aspect.width * height / aspect.height;
    if (fullHeightWidth > width) {
        const float fullWidthHeight = aspect.height * width / aspect.width;
        return {0, (height - fullWidthHeight) * 0.5f, width, fullWidthHeight};
    }
    return {(width - fullHeightWidth) * 0.5f, 0, fullHeightWidth, height};
}

float FitScale(double boxWidth, double boxHeight, double width, double height) noexcept {
    // Written as negations so a NaN size also gives 1.0.
    if (!(width > 0) || !(height > 0)) return 1.0f;
    const double scale = std::min(boxWidth / width, boxHeight / height);
    // In double, and a millionth up, so that 0.29 (stored as 0.28999...)
    // does not truncate to 0.28.
    const double hundredths = std::trunc(scale * 100 + 1e-6) / 100;
    // Box 10 wide for a picture 2000 wide gives 0.005, truncated to 0, so kMinFitScale is
    // returned.
    return hundredths > kMinFitScale ? static_cast<float>(hundredths) : kMinFitScale;
}

int HitTestZone(float left, float top, float right, float bottom, float x, float y, float tolerance) noexcept {
    const float t = tolerance;
    const auto within = [t](float value, float edge) { return edge - t < value && value < edge + t; };
    // The interior is tested first and inclusively, so a point inside a small frame counts as a
    // move before any corner.
    if (left + t <= x && x <= right - t && top + t <= y && y <= bottom - t) return kZoneMove;
    if (within(x, left) && within(y, top)) return kZoneTopLeft;
    if (within(x, left) && within(y, bottom)) return kZoneBottomLeft;
    // The top-right test spans 3t in each direction instead of the 2t the other corners use.
    if (right - 2 * t < x && x < right + t && top - 2 * t < y && y < top + t) return kZoneTopRight;
    if (within(x, right) && within(y, bottom)) return kZoneBottomRight;
    return kZoneNone;
}

Gdiplus::RectF DragFrameFree(const Gdiplus::RectF& frame, int zone, float dx, float dy) noexcept {
    Gdiplus::RectF r = frame;
    switch (zone) {
    case kZoneMove:
        r.X += dx;
        r.Y += dy;
        break;
    case kZoneTopLeft:
        r.X += dx;
        r.Y += dy;
        r.Width -= dx;
        r.Height -= dy;
        break;
    case kZoneBottomLeft:
        r.X += dx;
        r.Width -= dx;
        r.Height += dy;
        break;
    case kZoneTopRight:
        r.Y += dy;
        r.Width += dx;
        r.Height -= dy;
        break;
    case kZoneBottomRight:
        r.Width += dx;
        r.Height += dy;
        break;
    default:
        break;
    }
    return r;
}

Gdiplus::RectF DragFrame(const Gdiplus::RectF& frame, int zone, float dx, float dy, Aspect aspect, float boundWidth,
                         float boundHeight, float minSide) noexcept {
    const float x = frame.X;
    const float y = frame.Y;
    const float w = frame.Width;
    const float h = frame.Height;
    if (zone == kZoneMove) {
        Gdiplus::RectF r = DragFrameFree(frame, zone, dx, dy);
        r.X = std::max(r.X, 0.0f);
        r.Y = std::max(r.Y, 0.0f);
        // The right and bottom pushes come after the left and top ones, so they decide when the
        // frame cannot fit.
        if (r.X + r.Width > boundWidth) r.X = boundWidth - r.Width;
        if (r.Y + r.Height > boundHeight) r.Y = boundHeight - r.Height;
        return r;
    }
    if (zone < kZoneTopLeft || zone > kZoneBottomRight) return frame;

    if (!aspect.Has()) {
        Gdiplus::RectF r = DragFrameFree(frame, zone, dx, dy);
        // A step that would leave the frame minSide or smaller is dropped whole before the pull
        // inside the area.
        if (!(r.Width > minSide && r.Height > minSide)) r = frame;
        if (r.X < 0) {
            r.Width += r.X;
            r.X = 0;
        }
        if (r.Y < 0) {
            r.Height += r.Y;
            r.Y = 0;
        }
        if (r.X + r.Width > boundWidth) r.Width = boundWidth - r.X;
        if (r.Y + r.Height > boundHeight) r.Height = boundHeight - r.Y;
        return r;
    }

    // With an aspect the vertical step leads; each edge the step would cross
    // cuts it there, and the other component follows the aspect again.
    const float rw = aspect.width;
    const float rh = aspect.height;
    switch (zone) {
    case kZoneTopLeft:
        // At 1:1, dy = 10 gives dx = 10, so the corner slides along the diagonal.
        dx = rw * dy / rh;
        if (x + dx < 0) {
            dx = -x;
            dy = rh * dx / rw;
        }
        if (y + dy < 0) {
            dy = -y;
            dx = rw * dy / rh;
        }
        break;
    case kZoneBottomLeft: {
        // Lowering the bottom by dy moves the left edge out by e; e may not pass x = 0.
        float e = rw * dy / rh;
        if (x - e < 0) {
            e = x;
            dy = rh * x / rw;
        }
        dx = -e;
        if (y + h + dy > boundHeight) {
            dy = boundHeight - (y + h);
            dx = -(rw * dy / rh);
        }
        break;
    }
    case kZoneTopRight:
        if (y + dy < 0) dy = -y;
        // Raising the top (dy < 0) moves the right edge out, hence the sign flip.
        dx = -(rw * dy / rh);
        if (x + w + dx > boundWidth) {
            dx = boundWidth - (x + w);
            dy = -(rh * dx / rw);
        }
        break;
    case kZoneBottomRight:
        dx = rw * dy / rh;
        if (x + w + dx > boundWidth) {
            dx = boundWidth - (x + w);
            dy = rh * dx / rw;
        }
        if (y + h + dy > boundHeight) {
            dy = boundHeight - (y + h);
            dx = rw * dy / rh;
        }
        break;
    default:
        break;
    }
    const Gdiplus::RectF r = DragFrameFree(frame, zone, dx, dy);
    // The whole step is refused, not shortened, when the frame would become minSide or smaller.
    return r.Width > minSide && r.Height > minSide ? r : frame;
}

double PointDistance(POINT a, POINT b) noexcept {
    // The differences are taken in double so large coordinates cannot overflow int.
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace imaging
