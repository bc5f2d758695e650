/*
 * Implements the brightness/contrast and hue/saturation/lightness effects on straight ARGB pixels,
 * splitting rows across threads. Brightness/contrast and lightness become 256-entry lookup tables
 * built once per call. Hue turns and desaturation run per pixel in integers and doubles, while
 * saturation above 0 runs four pixels at a time in SSE single precision. Within each row the steps
 * run in the order hue, saturation, lightness, each reading what the previous one wrote. Alpha is
 * carried through every step untouched.
 */
#include "app/imaging/ColorAdjust.h"

#include "app/imaging/Parallel.h"
#include "app/imaging/Simd.h"

#include <algorithm>
#include <cmath>

namespace imaging {
namespace {

template <typename RowFn>
void ForEachRow(const PixelView& image, RowFn fn) {
    ParallelRows(image.height, image.width, [&](int y) { fn(image.row(y)); });
}

// Floor of v + 0.5, so halves go up: 2.5 gives 3 and -0.5 gives 0.
int RoundHalfUp(double v) { return int(std::floor(v + 0.5)); }

int ClampByte(int v) { return std::clamp(v, 0, 255); }

struct Rgb {
    int c[3];  // R, G, B
};

void TurnHue(Rgb& p, int degrees) {
    int& r = p.c[0];
    int& g = p.c[1];
    int& b = p.c[2];
    const int hi = std::max({r, g, b});
    const int lo = std::min({r, g, b});
    const int chroma = hi - lo;
    // A grey pixel has no hue to turn and stays as it is.
    if (chroma == 0) return;
    double h;  // sector 0..6
    if (hi == r)
        h = double(g - b) / chroma;
    else if (hi == g)
        h = double(b - r) / chroma + 2.0;
    else
        h = double(r - g) / chroma + 4.0;
    // A negative turn can leave fmod below 0; the next line wraps it into 0..6.
    h = std::fmod(h + degrees / 60.0, 6.0);
    if (h < 0.0) h += 6.0;
    // A tiny negative h plus 6.0 can round to exactly 6.0, which would index past the table; the
    // min keeps it in sector 5.
    const int sector = std::min(int(h), 5);
    // The middle channel sits chroma x (1 - |h mod 2 - 1|) above lo. Pure red (255, 0, 0) turned
    // by 60 gives h = 1, sector 1 and mid = 255; kOrder[1] then yields (255, 255, 0), yellow.
    const int mid = lo + RoundHalfUp(chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0)));
    static constexpr int kOrder[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
    const int values[3] = {hi, mid, lo};  // kOrder picks which of these each channel takes
    for (int i = 0; i < 3; ++i) p.c[i] = values[kOrder[sector][i]];
}

// Saturation below 0: v' = L + (v - L) * (100 + s) / 100, exactly.
void Desaturate(Rgb& p, int saturation) {
    const int sum = std::max({p.c[0], p.c[1], p.c[2]}) + std::min({p.c[0], p.c[1], p.c[2]});  // 2L
    // Doubled to stay in integers; the +100 rounds half up, since the result lies between v and L
    // and is never negative. At -100 every channel becomes (sum + 1) / 2, L rounded half up.
    for (int& v : p.c) v = (2 * v * (100 + saturation) - sum * saturation + 100) / 200;
}

// Saturation above 0 for four pixels: f = 1 + s / 100, reduced to what keeps
// the largest channel <= 255 and the smallest >= 0, in single precision.
void Saturate(uint32_t* px, int saturation) {
    const simd::Planes p = simd::LoadPlanes(px);
    const __m128 hi = _mm_max_ps(_mm_max_ps(p.r, p.g), p.b);
    const __m128 lo = _mm_min_ps(_mm_min_ps(p.r, p.g), p.b);
    const __m128 sum = _mm_add_ps(hi, lo);
    // Both limits divide by hi - lo; grey pixels give inf or NaN there, which
    // _mm_min_ps passes over (it returns its second operand on NaN).
    const __m128 chroma = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sub_ps(hi, lo));
    __m128 f = _mm_set1_ps(1.0f + saturation / 100.0f);
    // The largest channel reaches 255 at f = (510 - sum) / (hi - lo), from L + (hi - L) f <= 255.
    f = _mm_min_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(510.0f), sum), chroma), f);
    // The smallest channel reaches 0 at f = sum / (hi - lo), from L - (L - lo) f >= 0.
    f = _mm_min_ps(_mm_mul_ps(sum, chroma), f);
    auto channel = [&](__m128 v) {
        const __m128 spread = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(v, v), sum), f);
        // (sum + spread) / 2 is L + (v - L) f; adding 0.5 before truncating rounds half up for
        // these non-negative values.
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_add_ps(sum, spread), _mm_set1_ps(0.5f)), _mm_set1_ps(0.5f)));
    };
    // Alpha goes back from its loaded plane without any arithmetic.
    simd::StorePlanes(px, channel(p.r), channel(p.g), channel(p.b), _mm_cvttps_epi32(p.a));
}

}  // namespace

void ApplyBrightnessContrast(const PixelView& image, const BrightnessContrastParams& params) {
    const int brightness = std::clamp(params.brightnessLevel, -255, 255);
    const int contrast = std::clamp(params.contrastLevel, -100, 100);
    if (image.empty() || (brightness == 0 && contrast == 0)) return;
    // Contrast 50 gives k = 2; contrast 100 would divide by 0, so the divisor is held at 1 and k =
    // 100.
    const double k = contrast <= 0 ? (100.0 + contrast) / 100.0 : 100.0 / std::max(100 - contrast, 1);
    uint32_t table[256];
    // Contrast -100 gives k = 0, so every value becomes 127.5 + brightness rounded up, 128 at
    // brightness 0.
    for (int v = 0; v < 256; ++v) table[v] = uint32_t(ClampByte(RoundHalfUp((v - 127.5) * k + 127.5 + brightness)));
    ForEachRow(image, [&](uint32_t* row) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = row[x];
            // The same table serves all three colour channels; alpha is masked through.
            row[x] = (p & 0xFF000000) | (table[Red(p)] << 16) | (table[Green(p)] << 8) | table[Blue(p)];
        }
    });
}

void ApplyHueSaturationLightness(const PixelView& image, const HueSaturationLightnessParams& params) {
    const int hue = std::clamp(params.hueLevel, -180, 180);
    const int saturation = std::clamp(params.saturationLevel, -100, 100);
    const int lightness = std::clamp(params.lightnessLevel, -100, 100);
    if (image.empty() || (hue == 0 && saturation == 0 && lightness == 0)) return;
    uint8_t light[256];
    for (int v = 0; v < 256; ++v)
        light[v] = uint8_t(lightness <= 0 ? (v * (100 + lightness) + 50) / 100
                                          : (v * 100 + (255 - v) * lightness + 50) / 100);
    ForEachRow(image, [&](uint32_t* row) {
        // Hue and desaturation share one per-pixel pass, so a pixel is read and written once for
        // both.
        if (hue != 0 || saturation < 0)
            for (int x = 0; x < image.width; ++x) {
                const uint32_t px = row[x];
                Rgb p{{int(Red(px)), int(Green(px)), int(Blue(px))}};
                if (hue != 0) TurnHue(p, hue);
                if (saturation < 0) Desaturate(p, saturation);
                row[x] = MakeArgb(Alpha(px), uint32_t(p.c[0]), uint32_t(p.c[1]), uint32_t(p.c[2]));
            }
        if (saturation > 0) simd::ForEachFour(row, image.width, [&](uint32_t* px) { Saturate(px, saturation); });
        if (lightness != 0)
            for (int x = 0; x < image.width; ++x) {
                const uint32_t px = row[x];
                row[x] = MakeArgb(Alpha(px), light[Red(px)], light[Green(px)], light[Blue(px)]);
            }
    });
}

}  // namespace imaging
