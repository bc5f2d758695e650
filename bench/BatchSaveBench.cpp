// Times the batch save as the main window runs it: 50 rows of a batch list
// whose result is a 4000 x 3000 cut-out with alpha, each on a colour
// background, saved by the progress dialog into an empty folder. The time
// runs from the dialog's start to its thread's last report; meanwhile a
// 5 ms timer on the UI thread measures the longest gap between its ticks.
// Prints one line "key<TAB>value" per result: "rows", "saved", "total_ms",
// "gap_ms".
//   batch_save_bench.exe <work folder> <skin folder>
#include "app/dialogs/ProgressDlg.h"
#include "app/ui/AppMessages.h"
#include "app/ui/ListFileElementUI.h"
#include "core/base/GdiplusHandles.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"

#include "ListBenchSupport.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace DuiLib;

namespace {

constexpr int kRows = 50;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / frequency;
}

// The run's measurements, kept where the timer and the hook reach them.
struct Run {
    HWND dialog = nullptr;
    WNDPROC dialogProc = nullptr;
    bool saving = true;
    double start = 0;
    double end = 0;
    double lastTick = 0;
    double longestGap = 0;
    int saved = -1;
} g_run;

// Sees the thread's last report before the dialog shows its summary.
LRESULT CALLBACK DialogHook(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_BATCH_SAVE_DONE && g_run.saving) {
        g_run.end = Now();
        g_run.saving = false;
        g_run.saved = static_cast<int>(wParam);
    }
    return CallWindowProcW(g_run.dialogProc, wnd, msg, wParam, lParam);
}

BOOL CALLBACK CloseSummary(HWND wnd, LPARAM) {
    if (wnd != g_run.dialog && IsWindowVisible(wnd) && IsWindowEnabled(wnd) &&
        GetWindow(wnd, GW_OWNER) == g_run.dialog) {
        PostMessageW(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    return TRUE;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    const double now = Now();
    if (g_run.saving && g_run.lastTick > 0) g_run.longestGap = std::max(g_run.longestGap, now - g_run.lastTick);
    g_run.lastTick = now;
    if (!g_run.saving) EnumThreadWindows(GetCurrentThreadId(), &CloseSummary, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: batch_save_bench <work folder> <skin folder>\n");
        return 2;
    }
    const std::wstring work = argv[1];
    core::GdiplusSession gdiplus;
    if (!gdiplus.ok()) return 1;
    InitEnvironment();
    LanguageCode = 1033;
    AppConfig.enableShadow = 0;
    AppConfig.timestamp = 1;
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CPaintManagerUI::SetSkinPath(std::wstring(argv[2]) + L"\\");
    CPaintManagerUI::SetAllDPI(96);

    const std::wstring result = work + L"\\result.png";
    const std::wstring sources = work + L"\\sources";
    const std::wstring output = work + L"\\ours";
    CreateDirectoryW(sources.c_str(), nullptr);
    CreateDirectoryW(output.c_str(), nullptr);
    if (GetFileAttributesW(result.c_str()) == INVALID_FILE_ATTRIBUTES && !bench::WriteCutout(result, kWidth, kHeight)) {
        std::fprintf(stderr, "batch save bench: the result picture could not be written\n");
        return 1;
    }

    bench::ListHost host(L"BatchSaveBenchHost", 900, 700, L"listBatchFile");
    if (!host.list) return 1;
    for (int i = 0; i < kRows; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"\\photo%02d.jpg", i);
        const std::wstring source = sources + name;
        HANDLE file = CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
        auto* row = new CListFileElementUI;
        row->SetFixedHeight(120);
        if (!host.list->Add(row)) {
            delete row;
            return 1;
        }
        row->LoadSourceFile(source.c_str());
        host.pm.UpdateLayout();
        row->SetResultFile(result.c_str());
        row->SetBackgroundColor(RGB(40 + i * 4, 200 - i * 3, 160));
    }
    RedrawWindow(host.wnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

    CProgressDlg dialog(&host.pm, output);
    g_run.dialog = dialog.Create(host.wnd(), L"", kDialogStyle, 0, 0, 0, 0, 0);
    if (!g_run.dialog) return 1;
    dialog.CenterWindow();
    g_run.dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(g_run.dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogHook)));
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, &Tick);
    g_run.start = Now();
    dialog.ShowModal();
    KillTimer(nullptr, timer);

    std::printf("rows\t%d\nsaved\t%d\ntotal_ms\t%.1f\ngap_ms\t%.1f\n", kRows, g_run.saved, g_run.end - g_run.start,
                g_run.longestGap);
    return g_run.saved == kRows ? 0 : 1;
}
