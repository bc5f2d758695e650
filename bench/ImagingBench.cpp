// Times the imaging kernels on a 4000 x 3000 cut-out with alpha and on the
// screen-size picture of the toning sliders. Writes the picture as raw RGBA
// bytes for the reference run of bench/imaging_bench.py and prints one line
// "key<TAB>best<TAB>median" per measurement, in milliseconds, over kRuns runs
// of the kernel alone (preparing its input is not counted).
//   imaging_bench.exe <folder for picture.rgba>
#include "app/imaging/Blur.h"
#include "app/imaging/ColorAdjust.h"
#include "app/imaging/ColorMatrixEffect.h"
#include "app/imaging/Compose.h"
#include "app/imaging/Parallel.h"
#include "app/imaging/Resample.h"
#include "app/imaging/Sharpen.h"
#include "app/imaging/Silhouette.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace imaging;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRuns = 11;
// Short radii (one combined kernel up to 8), the first of the running boxes, and long ones.
constexpr int kBlurRadii[] = {2, 5, 8, 9, 20, 60};

// A photograph-like cut-out: smooth colour fields with grain, an elliptic
// subject with a 6-pixel soft edge, transparent black around it.
PixelBuffer MakePicture() {
    PixelBuffer picture(kWidth, kHeight);
    uint32_t grain = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = (x - kWidth * 0.5) / (kWidth * 0.36);
            const double dy = (y - kHeight * 0.52) / (kHeight * 0.42);
            const double inside = (1.0 - std::sqrt(dx * dx + dy * dy)) * kWidth * 0.36 / 6.0;
            const int alpha = int(std::clamp(inside, 0.0, 1.0) * 255.0 + 0.5);
            if (alpha == 0) continue;
            grain = grain * 1664525u + 1013904223u;
            const int n = int(grain >> 28) - 8;
            const int r = std::clamp(int(128 + 100 * std::sin(x * 0.003) + n), 0, 255);
            const int g = std::clamp(int(110 + 90 * std::cos(y * 0.004) + n), 0, 255);
            const int b = std::clamp(int(90 + 60 * std::sin((x + y) * 0.002) + n), 0, 255);
            picture.at(x, y) = MakeArgb(alpha, r, g, b);
        }
    return picture;
}

bool WriteRgba(const PixelBuffer& picture, const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    std::vector<uint8_t> row(size_t(picture.width()) * 4);
    bool ok = true;
    for (int y = 0; y < picture.height() && ok; ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const uint32_t p = picture.at(x, y);
            uint8_t* out = &row[size_t(x) * 4];
            out[0] = uint8_t(Red(p));
            out[1] = uint8_t(Green(p));
            out[2] = uint8_t(Blue(p));
            out[3] = uint8_t(Alpha(p));
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    return std::fclose(file) == 0 && ok;
}

struct Timing {
    double best;
    double median;
};

// kRuns runs: prepare() is not timed, run() is.
Timing Time(const std::function<void()>& prepare, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

void Report(const std::string& key, const Timing& t) {
    std::printf("%s\t%.2f\t%.2f\n", key.c_str(), t.best, t.median);
    std::fflush(stdout);
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

// The export's toning chain with the canvas's order of effects (sharpen 20:
// amount 40 at radius 2).
void ToningChain(PixelBuffer& image, float blur) {
    ApplyBrightnessContrast(image.view(), {20, 15});
    ApplyHueSaturationLightness(image.view(), {0, -30, 0});
    Check(ApplySharpen(image.view(), {2.0f, 40.0f}), "sharpen");
    ApplyColorMatrix(image.view(), FilterPresetMatrix(3, 0.9f));
    Check(ApplyBlur(image.view(), {blur, FALSE}), "toning blur");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: imaging_bench <folder>\n");
        return 2;
    }
    PixelBuffer picture = MakePicture();
    Check(WriteRgba(picture, std::wstring(argv[1]) + L"\\picture.rgba"), "writing picture.rgba");
    std::printf("threads\t%d\n", ThreadCount());

    PixelBuffer work;
    auto fresh = [&] { work = picture; };
    for (int radius : kBlurRadii)
        Report("blur" + std::to_string(radius),
               Time(fresh, [&] { Check(ApplyBlur(work.view(), {float(radius), TRUE}), "blur"); }));
    SetThreadLimit(1);
    for (int radius : {5, 20})
        Report("blur" + std::to_string(radius) + "_1thread",
               Time(fresh, [&] { Check(ApplyBlur(work.view(), {float(radius), TRUE}), "blur"); }));
    SetThreadLimit(0);
    Report("sharpen2", Time(fresh, [&] { Check(ApplySharpen(work.view(), {2.0f, 40.0f}), "sharpen"); }));
    Report("matrix", Time(fresh, [&] { ApplyColorMatrix(work.view(), FilterPresetMatrix(1, 0.8f)); }));
    Report("brightness_contrast", Time(fresh, [&] { ApplyBrightnessContrast(work.view(), {20, 15}); }));
    Report("saturation_down", Time(fresh, [&] { ApplyHueSaturationLightness(work.view(), {0, -30, 0}); }));
    Report("saturation_up", Time(fresh, [&] { ApplyHueSaturationLightness(work.view(), {0, 30, 0}); }));

    // The export chain: shadow, border, toning, then the layers composed over a
    // colour background. The layers are allocated once, before the timing.
    PixelBuffer shadow(kWidth, kHeight), silhouette(kWidth, kHeight), border(kWidth + 4, kHeight + 4),
        toned(kWidth, kHeight), composite(kWidth, kHeight);
    auto shadowLayer = [&] {
        Colorize(picture.view(), 0xFF202020, shadow.view());
        Check(ApplyBlur(shadow.view(), {20.0f, TRUE}), "shadow blur");
        ApplyColorMatrix(shadow.view(), OpacityMatrix(0.5f));
    };
    auto borderLayer = [&] {
        Colorize(picture.view(), 0xFFFFFFFF, silhouette.view());
        Check(Resample(silhouette.view(), border.view()), "border resize");
        ApplyColorMatrix(border.view(), OpacityMatrix(0.8f));
    };
    auto toningLayer = [&] {
        CopyPixels(picture.view(), toned.view());
        ToningChain(toned, 2.0f);
    };
    auto compose = [&] {
        for (int y = 0; y < kHeight; ++y) std::fill_n(composite.view().row(y), kWidth, 0xFFF0F0F0u);
        BlendOver(composite.view(), shadow.view(), 20, 0);
        BlendOver(composite.view(), border.view(), -2, -2);
        BlendOver(composite.view(), toned.view(), 0, 0);
    };
    auto none = [] {};
    Report("export_shadow", Time(none, shadowLayer));
    Report("export_border", Time(none, borderLayer));
    Report("export_toning", Time(none, toningLayer));
    Report("export_compose", Time(none, compose));
    Report("export_chain", Time(none, [&] {
               shadowLayer();
               borderLayer();
               toningLayer();
               compose();
           }));

    // The slider path: the toning chain on the screen-size copy of the result,
    // copied into a picture kept from one move to the next.
    PixelBuffer screen(1280, 960);
    Check(Resample(picture.view(), screen.view()), "screen resize");
    PixelBuffer slider(1280, 960);
    for (float blur : {0.0f, 5.0f}) {
        Report("screen_toning_blur" + std::to_string(int(blur)), Time(none, [&] {
                   CopyPixels(screen.view(), slider.view());
                   ToningChain(slider, blur);
               }));
    }
    return 0;
}
