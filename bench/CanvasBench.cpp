// The canvas on a 4000 x 3000 photograph and its cut-out, in a 1280 x 960
// window: the time of each step the user makes (a setter or an input
// message, then the repaint), and the PNG export with its peak memory.
//
//   canvas_bench.exe <folder> pictures   writes photo.jpg and cutout.png
//   canvas_bench.exe <folder> frames     50 steps of each kind
//   canvas_bench.exe <folder> export2    ExportPng on page 2 (a 12 MP PNG)
//   canvas_bench.exe <folder> export4    ExportPng on page 4 with preset 10 applied
//
// Results are "key<TAB>value" lines for bench/canvas_bench.py. Wine keeps
// no peak of private bytes; its peak working set counts the same pages
// plus the program's code, so it stands for that peak (as in RowsBench).
#include "app/canvas/DrawPanel.h"
#include "app/canvas/PictureFiles.h"
#include "core/base/GdiplusHandles.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kClientWidth = 1280;
constexpr int kClientHeight = 960;
constexpr int kSteps = 50;

double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double PeakMb() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return double(std::max(counters.PeakPagefileUsage, counters.PeakWorkingSetSize)) / 1048576.0;
}

double FileMb(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return double((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow) / 1048576.0;
}

void Report(const char* key, double value) { printf("%s\t%.3f\n", key, value); }

bool SaveJpeg(imaging::PixelBuffer& pixels, const std::wstring& path) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
    Gdiplus::Bitmap bitmap(pixels.width(), pixels.height(), pixels.width() * 4, PixelFormat32bppARGB,
                           reinterpret_cast<BYTE*>(pixels.view().pixels));
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, L"image/jpeg") == 0) {
            return bitmap.Save(path.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
        }
    }
    return false;
}

uint32_t ClampByte(int v) { return uint32_t(std::clamp(v, 0, 255)); }

// A photograph-like picture: sky and meadow with grain, and in front a
// shaded subject whose cut-out has a soft edge.
bool WritePictures(const std::wstring& folder) {
    imaging::PixelBuffer photo(kWidth, kHeight);
    imaging::PixelBuffer cutout(kWidth, kHeight);
    uint32_t grain = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const int noise = int(grain >> 28) - 8;
            const double t = double(y) / kHeight;
            int r = y < kHeight * 0.6 ? int(120 + 100 * t) : int(110 - 40 * t);
            int g = y < kHeight * 0.6 ? int(170 + 60 * t) : int(170 - 60 * t);
            int b = y < kHeight * 0.6 ? 240 : int(80 - 30 * t);
            const double nx = (x - kWidth / 2.0) / (kWidth * 0.28);
            const double ny = (y - kHeight * 0.55) / (kHeight * 0.42);
            const double d = nx * nx + ny * ny;
            uint32_t alpha = d < 0.97 ? 255 : d < 1.0 ? uint32_t((1.0 - d) / 0.03 * 255) : 0;
            if (alpha) {
                const double nz = std::sqrt(std::max(0.0, 1 - d));
                const double shade = std::clamp(0.5 + 0.5 * (-0.5 * nx - 0.5 * ny + 0.7 * nz), 0.2, 1.0);
                const int sr = int(210 * shade + 20 * std::sin(x * 0.01));
                const int sg = int(150 * shade + 20 * std::sin(y * 0.013));
                const int sb = int(120 * shade);
                r = (sr * int(alpha) + r * int(255 - alpha)) / 255;
                g = (sg * int(alpha) + g * int(255 - alpha)) / 255;
                b = (sb * int(alpha) + b * int(255 - alpha)) / 255;
                cutout.at(x, y) =
                    imaging::MakeArgb(alpha, ClampByte(sr + noise), ClampByte(sg + noise), ClampByte(sb + noise));
            }
            photo.at(x, y) = imaging::MakeArgb(255, ClampByte(r + noise), ClampByte(g + noise), ClampByte(b + noise));
        }
    }
    const std::wstring cutoutPath = folder + L"\\cutout.png";
    return SaveJpeg(photo, folder + L"\\photo.jpg") && canvas::SavePng(cutout.view(), cutoutPath.c_str());
}

// The canvas in a plain window with the pictures loaded and the result shown.
struct Bench {
    HWND host = nullptr;
    CDrawPanel canvas;

    bool Open(const std::wstring& folder) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CanvasBenchHost";
        RegisterClassW(&wc);
        host = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kClientWidth,
                               kClientHeight, nullptr, nullptr, wc.hInstance, nullptr);
        if (!host || !canvas.Create(host, RECT{0, 0, kClientWidth, kClientHeight})) return false;
        const double start = Now();
        if (!canvas.LoadPicture((folder + L"\\photo.jpg").c_str(), 0, true) ||
            !canvas.LoadCutoutResult((folder + L"\\cutout.png").c_str())) {
            return false;
        }
        Paint();
        Report("load_ms", Now() - start);
        return true;
    }

    void Paint() { UpdateWindow(canvas.GetHWND()); }

    // The export's settings, as bench/imaging_bench.py's anchor has them
    // (EXPORT_BACKGROUND, EXPORT_SHADOW, EXPORT_BORDER, EXPORT_TONING): the
    // shadow's distance, angle and opacity and the border's thickness and
    // opacity are the canvas's defaults.
    void ExportSettings() {
        canvas.SetBackgroundColor(RGB(240, 236, 228), false);
        canvas.SetShadowColor(RGB(0, 0, 0), false);
        canvas.SetShadowBlur(20);
        canvas.SetBorderColor(RGB(255, 255, 255), false);
        canvas.SetFilterPreset(3);
        canvas.SetToningBrightness(20);
        canvas.SetToningContrast(15);
        canvas.SetToningSaturation(-30);
        canvas.SetToningSharpen(20);
        canvas.SetToningBlurry(2);
    }

    ~Bench() {
        if (host) DestroyWindow(host);
    }
};

// Times `steps` steps, each `step(i)` followed by the repaint; reports the
// median and the 95th percentile.
void TimeSteps(Bench& bench, const char* name, const std::function<void(int)>& step) {
    std::vector<double> times;
    for (int i = 1; i <= kSteps; ++i) {
        const double start = Now();
        step(i);
        bench.Paint();
        times.push_back(Now() - start);
    }
    std::sort(times.begin(), times.end());
    const std::string key(name);
    Report((key + "_median").c_str(), times[times.size() / 2]);
    Report((key + "_p95").c_str(), times[size_t(std::ceil(times.size() * 0.95)) - 1]);
}

void Frames(Bench& bench) {
    CDrawPanel& c = bench.canvas;
    c.SelectPage(canvas::kPageFilterToning);
    c.SetBackgroundColor(RGB(240, 236, 228), false);
    c.SetShadowColor(RGB(0, 0, 0), false);
    c.SetBorderColor(RGB(255, 255, 255), false);
    bench.Paint();
    // Each slider in turn, the ones before it left where the export has
    // them, so the chain grows as a user's would.
    TimeSteps(bench, "brightness", [&](int i) { c.SetToningBrightness(i); });
    c.SetToningBrightness(20);
    TimeSteps(bench, "saturation", [&](int i) { c.SetToningSaturation(-i); });
    c.SetToningSaturation(-30);
    TimeSteps(bench, "sharpen", [&](int i) { c.SetToningSharpen(i); });
    c.SetToningSharpen(20);
    TimeSteps(bench, "toning_blur", [&](int i) { c.SetToningBlurry(i); });
    c.SetToningBlurry(2);
    TimeSteps(bench, "shadow_blur", [&](int i) { c.SetShadowBlur(i * 2); });
    c.SetShadowBlur(20);
    TimeSteps(bench, "resize", [&](int i) {
        const int w = i % 2 ? kClientWidth - 80 : kClientWidth;
        const int h = i % 2 ? kClientHeight - 60 : kClientHeight;
        SetWindowPos(c.GetHWND(), nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    });

    // Page 0: the brush with 200 strokes recorded, then one more being drawn.
    c.SelectPage(canvas::kPageCutout);
    c.SetEditMode(false);
    c.SetBrushActive(true);
    HWND wnd = c.GetHWND();
    const auto send = [wnd](UINT msg, int x, int y) { SendMessageW(wnd, msg, MK_LBUTTON, MAKELPARAM(x, y)); };
    for (int s = 0; s < 200; ++s) {
        const int x = 200 + (s * 37) % 880;
        const int y = 150 + (s * 53) % 660;
        send(WM_LBUTTONDOWN, x, y);
        for (int k = 1; k <= 3; ++k) send(WM_MOUSEMOVE, x + 8 * k, y + 6 * k);
        send(WM_LBUTTONUP, x + 24, y + 18);
    }
    bench.Paint();
    send(WM_LBUTTONDOWN, 300, 300);
    TimeSteps(bench, "brush_move", [&](int i) { send(WM_MOUSEMOVE, 300 + 7 * i, 300 + 3 * i); });
    send(WM_LBUTTONUP, 650, 450);
    c.SetBrushActive(false);

    // Zoom by the wheel: in to 2.0 and back out, and in again.
    TimeSteps(bench, "zoom", [&](int i) {
        const bool in = i <= 17 || i > 34;
        SendMessageW(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, in ? WHEEL_DELTA : -WHEEL_DELTA), MAKELPARAM(640, 480));
    });
}

void Export(Bench& bench, const std::wstring& folder, bool page4) {
    CDrawPanel& c = bench.canvas;
    c.SelectPage(page4 ? canvas::kPageSize : canvas::kPageFilterToning);
    bench.ExportSettings();
    if (page4) {
        c.SetSizePreset(10);
        c.ApplySizeChange();
    }
    bench.Paint();
    const std::wstring path = folder + (page4 ? L"\\export_page4.png" : L"\\export_page2.png");
    const double before = PeakMb();
    const double start = Now();
    const bool ok = c.ExportPng(path.c_str());
    const double elapsed = Now() - start;
    const std::string key = page4 ? "export4" : "export2";
    Report((key + "_ok").c_str(), ok ? 1 : 0);
    Report((key + "_ms").c_str(), elapsed);
    Report((key + "_file_mb").c_str(), FileMb(path));
    Report((key + "_peak_before_mb").c_str(), before);
    Report((key + "_peak_mb").c_str(), PeakMb());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: canvas_bench <folder> pictures|frames|export2|export4\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const std::wstring mode = argv[2];
    core::GdiplusSession gdiplus;
    if (!gdiplus.ok()) return 1;
    if (mode == L"pictures") return WritePictures(folder) ? 0 : 1;
    Bench bench;
    if (!bench.Open(folder)) {
        fwprintf(stderr, L"canvas_bench: the pictures could not be loaded\n");
        return 1;
    }
    if (mode == L"frames") {
        Frames(bench);
    } else {
        Export(bench, folder, mode == L"export4");
    }
    return 0;
}
