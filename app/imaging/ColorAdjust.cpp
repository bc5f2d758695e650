#include "app/imaging/ColorAdjust.h"

#include "app/imaging/Parallel.h"

#include <algorithm>
#include <cmath>

namespace imaging {
namespace {

template <typename RowFn>
void ForEachRow(const PixelView& image, RowFn fn) {
    ParallelRows(image.height, image.width, [&](int y) { fn(image.row(y)); });
}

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
    if (chroma == 0) return;
    double h;  // sector 0..6
    if (hi == r)
        h = double(g - b) / chroma;
    else if (hi == g)
        h = double(b - r) / chroma + 2.0;
    else
        h = double(r - g) / chroma + 4.0;
    h = std::fmod(h + degrees / 60.0, 6.0);
    if (h < 0.0) h += 6.0;
    const int sector = std::min(int(h), 5);
    const int mid = lo + RoundHalfUp(chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0)));
    static constexpr int kOrder[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
    const int values[3] = {hi, mid, lo};  // kOrder picks which of these each channel takes
    for (int i = 0; i < 3; ++i) p.c[i] = values[kOrder[sector][i]];
}

void Saturate(Rgb& p, int saturation) {
    const int hi = std::max({p.c[0], p.c[1], p.c[2]});
    const int lo = std::min({p.c[0], p.c[1], p.c[2]});
    const int sum = hi + lo;  // 2L
    if (hi == lo) return;
    if (saturation <= 0) {
        // v' = L + (v - L) * (100 + s) / 100, exactly, rounded half up.
        for (int& v : p.c) v = (2 * v * (100 + saturation) - sum * saturation + 100) / 200;
        return;
    }
    double f = 1.0 + saturation / 100.0;
    if (2 * hi > sum) f = std::min(f, double(510 - sum) / (2 * hi - sum));
    if (2 * lo < sum) f = std::min(f, double(sum) / (sum - 2 * lo));
    for (int& v : p.c) v = ClampByte(RoundHalfUp((sum + (2 * v - sum) * f) / 2.0));
}

}  // namespace

void ApplyBrightnessContrast(const PixelView& image, const BrightnessContrastParams& params) {
    const int brightness = std::clamp(params.brightnessLevel, -255, 255);
    const int contrast = std::clamp(params.contrastLevel, -100, 100);
    if (image.empty() || (brightness == 0 && contrast == 0)) return;
    const double k = contrast <= 0 ? (100.0 + contrast) / 100.0 : 100.0 / std::max(100 - contrast, 1);
    uint32_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = uint32_t(ClampByte(RoundHalfUp((v - 127.5) * k + 127.5 + brightness)));
    ForEachRow(image, [&](uint32_t* row) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = row[x];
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
        for (int x = 0; x < image.width; ++x) {
            const uint32_t px = row[x];
            Rgb p{{int(Red(px)), int(Green(px)), int(Blue(px))}};
            if (hue != 0) TurnHue(p, hue);
            if (saturation != 0) Saturate(p, saturation);
            row[x] = MakeArgb(Alpha(px), light[p.c[0]], light[p.c[1]], light[p.c[2]]);
        }
    });
}

}  // namespace imaging
