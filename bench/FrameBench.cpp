// The main window on a 4000 x 3000 photograph and its cut-out: a drag of
// the brightness slider on the filter and toning panel, as the user makes
// it. Each step is one mouse move over the slider, which goes through the
// slider's delegate to the edit beside it and the canvas's setter, and then
// the repaint of the window and of the canvas (UpdateWindow of both).
//
//   frame_bench.exe <folder with photo.jpg and cutout.png> <skin folder>
//
// Results are "key<TAB>value" lines for bench/frame_bench.py.
#include "app/mainframe/MainFrame.h"
#include "core/base/GdiplusHandles.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSteps = 50;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 1000;

double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

void Report(const char* key, double value) { printf("%s\t%.3f\n", key, value); }

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!DuiLib::CPaintManagerUI::TranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

POINT Centre(CMainFrame& frame, const wchar_t* name) {
    DuiLib::CPaintManagerUI& pm = frame.GetPaintManager();
    pm.UpdateLayout();
    const RECT& rc = pm.FindControl(name)->GetPos();
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

void Click(CMainFrame& frame, const wchar_t* name) {
    const POINT at = Centre(frame, name);
    SendMessageW(frame.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(frame.GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: frame_bench <picture folder> <skin folder>\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    InitEnvironment();
    LanguageCode = 1033;
    AppConfig.enableShadow = 0;
    DuiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    DuiLib::CPaintManagerUI::SetSkinPath(std::wstring(argv[2]) + L"/");
    core::GdiplusSession gdiplus;

    auto made = std::make_unique<CMainFrame>();
    if (!made->Create(nullptr, L"Snipvera", 0x10CB0000, 0, 0, 0, kWindowWidth, kWindowHeight)) return 1;
    CMainFrame* const frame = made.release();  // the window deletes it from here on
    SetWindowPos(frame->GetHWND(), nullptr, 0, 0, kWindowWidth, kWindowHeight, SWP_NOZORDER);
    UpdateWindow(frame->GetHWND());
    Pump();
    CDrawPanel& canvas = frame->Canvas();
    const double load = Now();
    if (!canvas.LoadPicture((folder + L"\\photo.jpg").c_str(), 0.0f, true) ||
        !canvas.LoadCutoutResult((folder + L"\\cutout.png").c_str())) {
        fwprintf(stderr, L"frame_bench: the pictures could not be loaded\n");
        return 1;
    }
    Report("load_ms", Now() - load);
    frame->SelectTool(kPageSingle, L"tabMain");
    Click(*frame, L"optTabEff");
    Click(*frame, L"optFilterToning");
    UpdateWindow(frame->GetHWND());
    UpdateWindow(canvas.GetHWND());
    Pump();
    RECT client;
    GetClientRect(canvas.GetHWND(), &client);
    Report("canvas_width", client.right);
    Report("canvas_height", client.bottom);

    // The drag: pressed on the thumb, then moved right and back in steps that
    // each change the value.
    auto* slider = static_cast<DuiLib::CSliderUI*>(
        frame->GetPaintManager().FindControl(L"sliderToolFilterToning_brightness")->GetInterface(L"Slider"));
    const RECT thumb = slider->GetThumbRect();
    const RECT& track = slider->GetPos();
    const int y = (thumb.top + thumb.bottom) / 2;
    int x = (thumb.left + thumb.right) / 2;
    const int reach = (track.right - track.left) / 3;
    const int step = std::max(4, 2 * reach / kSteps);  // at least two values of the slider
    SendMessageW(frame->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    std::vector<double> steps;
    int direction = 1;
    int moved = 0;
    const int toningRuns = canvas.GetEffectRuns().toning;
    for (int i = 0; i < kSteps; ++i) {
        if (moved + step > reach || moved - step < -reach) direction = -direction;
        moved += direction * step;
        const double begin = Now();
        SendMessageW(frame->GetHWND(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + moved, y));
        UpdateWindow(frame->GetHWND());
        UpdateWindow(canvas.GetHWND());
        steps.push_back(Now() - begin);
    }
    SendMessageW(frame->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(x + moved, y));
    Report("steps", double(steps.size()));
    Report("setter_runs", double(canvas.GetEffectRuns().toning - toningRuns));
    Report("median_ms", Percentile(steps, 0.5));
    Report("p95_ms", Percentile(steps, 0.95));
    Report("max_ms", *std::max_element(steps.begin(), steps.end()));

    DestroyWindow(frame->GetHWND());
    Pump();
    DuiLib::CPaintManagerUI::Shutdown();
    return 0;
}
