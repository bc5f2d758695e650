// Times the batch save as the main window runs it: 50 rows of a batch list
// whose result is a 4000 x 3000 cut-out with alpha, each on a colour
// background, saved by the progress dialog into an empty folder. The time
// runs from the dialog's start to its thread's last report; meanwhile a
// 5 ms timer on the UI thread measures the longest gap between its ticks,
// and every message the dialog and the list's window handle is timed, so
// that a gap can be told apart: the handlers that ran inside it, and the
// time in none of them. A thread beside it with nothing to do but tick the
// same way records its own gaps over the same time: the moments the machine
// and Wine held every thread (a program outside Wine stalls at the same
// moments). A gap of the UI thread less the part of it the idle thread was
// held too is the program's own. Prints one line "key<TAB>value" per
// result: "rows", "saved", "total_ms", "gap_ms" (the longest gap),
// "idle_gap_ms" (the idle thread's longest), "own_gap_ms" (the longest
// own part of a gap), "gap_handled_ms" (inside handlers in that gap) and
// "gap_held" (the handlers that ran in it, longest first, as text).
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

// A gap between two ticks of a thread's timer.
struct Span {
    double start;
    double end;
};

// Gaps longer than this are kept; the timers tick every 5 ms.
constexpr double kKeptGapMs = 7.0;

// The run's measurements, kept where the timer and the hooks reach them.
struct Run {
    HWND dialog = nullptr;
    WNDPROC dialogProc = nullptr;
    WNDPROC hostProc = nullptr;
    std::atomic<bool> saving{true};
    double start = 0;
    double end = 0;
    double lastTick = 0;
    std::vector<Span> gaps;  // reserved before the save, like `handled`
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

// Keeps the gap from `last` to `now` of a thread's ticks while the save runs.
void KeepGap(std::vector<Span>& gaps, double last, double now) {
    if (g_run.saving && last > 0 && now - last > kKeptGapMs && gaps.size() < gaps.capacity()) {
        gaps.push_back({last, now});
    }
}

// The idle thread's ticks: read by the main thread once it has ended.
struct IdleTicks {
    double lastTick = 0;
    std::vector<Span> gaps;
} g_idle;

void CALLBACK IdleTick(HWND, UINT, UINT_PTR, DWORD) {
    const double now = Now();
    KeepGap(g_idle.gaps, g_idle.lastTick, now);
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

double Longest(const std::vector<Span>& gaps) {
    double longest = 0;
    for (const Span& gap : gaps) longest = std::max(longest, gap.end - gap.start);
    return longest;
}

// The part of `gap` in which the idle thread was not held as well.
double OwnPart(const Span& gap) {
    double shared = 0;
    for (const Span& idle : g_idle.gaps) shared += std::max(0.0, std::min(gap.end, idle.end) - std::max(gap.start, idle.start));
    return gap.end - gap.start - shared;
}

// The UI thread's gap with the longest own part (a zero span without gaps).
Span LongestOwnGap(double& ownMs) {
    Span longest{0, 0};
    ownMs = 0;
    for (const Span& gap : g_run.gaps) {
        const double own = OwnPart(gap);
        if (own > ownMs) {
            ownMs = own;
            longest = gap;
        }
    }
    return longest;
}

// The handlers that ran inside `gap`, longest first ("snapshot (dialog)
// 0.2 ms, ..."), and the time they took together.
std::string DescribeGap(const Span& gap, double& handledMs) {
    const double from = gap.start, to = gap.end;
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
    KeepGap(g_run.gaps, g_run.lastTick, now);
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
    g_run.gaps.reserve(1 << 16);
    g_idle.gaps.reserve(1 << 16);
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

    double ownMs = 0, handledMs = 0;
    const std::string held = DescribeGap(LongestOwnGap(ownMs), handledMs);
    std::printf("rows\t%d\nsaved\t%d\ntotal_ms\t%.1f\ngap_ms\t%.1f\nidle_gap_ms\t%.1f\nown_gap_ms\t%.1f\n"
                "gap_handled_ms\t%.1f\ngap_held\t%s\n",
                kRows, g_run.saved, g_run.end - g_run.start, Longest(g_run.gaps), Longest(g_idle.gaps), ownMs,
                handledMs, held.c_str());
    return g_run.saved == kRows ? 0 : 1;
}
