// Times the batch save as the main window runs it: 50 rows of a batch list
// whose result is a 4000 x 3000 cut-out with alpha, each on a colour
// background, saved by the progress dialog into an empty folder. The time
// runs from the dialog's start to its thread's last report; meanwhile a
// 5 ms timer on the UI thread measures the longest gap between its ticks,
// and every message the dialog and the list's window handle is timed, so
// that the longest gap can be told apart: the handlers that ran inside it,
// and the time in none of them. A thread beside it with nothing to do but
// tick the same way measures its own longest gap over the same time: the
// delay the machine and Wine give any waiting thread. Prints one line
// "key<TAB>value" per result: "rows", "saved", "total_ms", "gap_ms",
// "gap_handled_ms" (inside handlers), "gap_held" (the handlers that ran in
// the gap, longest first, as text) and "idle_gap_ms".
//   batch_save_bench.exe <work folder> <skin folder>
#include "app/dialogs/ProgressDlg.h"
#include "app/ui/AppMessages.h"
#include "app/ui/ListFileElementUI.h"
#include "core/base/GdiplusHandles.h"
#include "core/base/Handles.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"

#include "ListBenchSupport.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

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

// One message handled by the dialog or the list's window: the outermost
// handler's time on the UI thread.
struct Handled {
    double start;
    double end;
    UINT msg;
    bool dialog;
};

// The run's measurements, kept where the timer and the hooks reach them.
struct Run {
    HWND dialog = nullptr;
    WNDPROC dialogProc = nullptr;
    WNDPROC hostProc = nullptr;
    std::atomic<bool> saving{true};
    double start = 0;
    double end = 0;
    double lastTick = 0;
    double longestGap = 0;
    double gapStart = 0;  // the longest gap: from this tick to the next
    int saved = -1;
    int depth = 0;  // handlers running, counting nested sends
    std::vector<Handled> handled;  // reserved before the save: no allocation inside it
} g_run;

LRESULT Timed(WNDPROC proc, bool dialog, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const double start = Now();
    ++g_run.depth;
    const LRESULT result = CallWindowProcW(proc, wnd, msg, wParam, lParam);
    if (--g_run.depth == 0 && g_run.saving && g_run.handled.size() < g_run.handled.capacity()) {
        g_run.handled.push_back({start, Now(), msg, dialog});
    }
    return result;
}

// Sees the thread's last report before the dialog shows its summary.
LRESULT CALLBACK DialogHook(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_BATCH_SAVE_DONE && g_run.saving) {
        g_run.end = Now();
        g_run.saving = false;
        g_run.saved = static_cast<int>(wParam);
    }
    return Timed(g_run.dialogProc, true, wnd, msg, wParam, lParam);
}

LRESULT CALLBACK HostHook(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Timed(g_run.hostProc, false, wnd, msg, wParam, lParam);
}

// The idle thread's ticks: read by the main thread once it has ended.
struct IdleTicks {
    double lastTick = 0;
    double longestGap = 0;
} g_idle;

void CALLBACK IdleTick(HWND, UINT, UINT_PTR, DWORD) {
    const double now = Now();
    if (g_run.saving && g_idle.lastTick > 0) g_idle.longestGap = std::max(g_idle.longestGap, now - g_idle.lastTick);
    g_idle.lastTick = now;
}

DWORD WINAPI IdleTicker(void* started) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before the others post to it
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, &IdleTick);
    SetEvent(static_cast<HANDLE>(started));
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    KillTimer(nullptr, timer);
    return 0;
}

std::string MessageName(UINT msg) {
    switch (msg) {
    case WM_PAINT: return "WM_PAINT";
    case WM_TIMER: return "WM_TIMER";
    case WM_BATCH_SAVE_PROGRESS: return "progress";
    case WM_BATCH_SAVE_SNAPSHOT: return "snapshot";
    case WM_BATCH_SAVE_DONE: return "done";
    default: {
        char name[16];
        std::snprintf(name, sizeof(name), "0x%04X", msg);
        return name;
    }
    }
}

// The handlers that ran inside the longest gap, longest first ("snapshot
// (dialog) 0.2 ms, ..."), and the time they took together.
std::string DescribeGap(double& handledMs) {
    const double from = g_run.gapStart, to = g_run.gapStart + g_run.longestGap;
    std::vector<Handled> inside;
    handledMs = 0;
    for (const Handled& h : g_run.handled) {
        const double start = std::max(h.start, from), end = std::min(h.end, to);
        if (end <= start) continue;
        inside.push_back({start, end, h.msg, h.dialog});
        handledMs += end - start;
    }
    std::sort(inside.begin(), inside.end(),
              [](const Handled& a, const Handled& b) { return a.end - a.start > b.end - b.start; });
    std::string text;
    for (const Handled& h : inside) {
        char part[96];
        std::snprintf(part, sizeof(part), "%s%s (%s) %.1f ms", text.empty() ? "" : ", ", MessageName(h.msg).c_str(),
                      h.dialog ? "dialog" : "list window", h.end - h.start);
        text += part;
    }
    return text.empty() ? "none" : text;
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
    if (g_run.saving && g_run.lastTick > 0 && now - g_run.lastTick > g_run.longestGap) {
        g_run.longestGap = now - g_run.lastTick;
        g_run.gapStart = g_run.lastTick;
    }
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
    g_run.hostProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(host.wnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostHook)));
    g_run.handled.reserve(1 << 16);
    const core::UniqueHandle idleStarted(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    DWORD idleThreadId = 0;
    const core::UniqueHandle idle(CreateThread(nullptr, 0, &IdleTicker, idleStarted.get(), 0, &idleThreadId));
    if (!idle || WaitForSingleObject(idleStarted.get(), 10000) != WAIT_OBJECT_0) return 1;
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, &Tick);
    g_run.start = Now();
    dialog.ShowModal();
    KillTimer(nullptr, timer);
    PostThreadMessageW(idleThreadId, WM_QUIT, 0, 0);
    WaitForSingleObject(idle.get(), INFINITE);

    double handledMs = 0;
    const std::string held = DescribeGap(handledMs);
    std::printf("rows\t%d\nsaved\t%d\ntotal_ms\t%.1f\ngap_ms\t%.1f\ngap_handled_ms\t%.1f\ngap_held\t%s\nidle_gap_ms\t%.1f\n",
                kRows, g_run.saved, g_run.end - g_run.start, g_run.longestGap, handledMs, held.c_str(),
                g_idle.longestGap);
    return g_run.saved == kRows ? 0 : 1;
}
