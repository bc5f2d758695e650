// Memory of the batch list: 50 rows whose results are 4000 x 3000 pictures
// with alpha, in one list of a window, loaded and painted as the main window
// does it. Prints the process's peak private bytes, its private bytes before
// the rows and after them, and what the rows keep. Then a 4000 x 3000
// background picture is chosen for every row as the main window does it
// (decoded once, shared by the rows) and the rows painted again: prints what
// that adds. Wine counts private bytes
// (PagefileUsage) as they are touched but keeps no peak of them; its peak
// working set counts the same pages plus the program's code, so under Wine
// that peak stands for the peak of private bytes.
#include "app/ui/DecodedPicture.h"
#include "app/ui/ListFileElementUI.h"
#include "core/GdiplusHandles.h"

#include "ListBenchSupport.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace DuiLib;

namespace {

constexpr int kRows = 50;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

struct Memory {
    double privateMb;
    double peakMb;
};

Memory ReadMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    const SIZE_T peak = std::max(counters.PeakPagefileUsage, counters.PeakWorkingSetSize);
    return {counters.PagefileUsage / 1048576.0, peak / 1048576.0};
}

}  // namespace

// Writes the result picture in a process of its own, so that making it
// leaves no mark on the peak measured here.
bool MakeResult(const std::wstring& path) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --write \"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

int wmain(int argc, wchar_t** argv) {
    core::GdiplusSession gdiplus;
    if (argc == 3 && wcscmp(argv[1], L"--write") == 0) {
        return gdiplus.ok() && bench::WriteCutout(argv[2], kWidth, kHeight) ? 0 : 1;
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring result = std::wstring(temp) + L"snipvera_rows_bench.png";
    const std::wstring background = std::wstring(temp) + L"snipvera_rows_bench_bg.png";
    if (!gdiplus.ok() || !MakeResult(result) || !MakeResult(background)) {
        std::fprintf(stderr, "rows bench: the pictures could not be written\n");
        return 1;
    }
    CPaintManagerUI::SetAllDPI(96);
    bench::ListHost host(L"RowsBenchHost", 1000, 800);
    if (!host.list) return 1;
    const Memory before = ReadMemory();

    std::vector<CListFileElementUI*> rows;
    for (int i = 0; i < kRows; ++i) {
        auto* row = new CListFileElementUI;
        row->SetFixedHeight(200);
        if (!host.list->Add(row)) {
            delete row;
            return 1;
        }
        row->LoadSourceFile(result.c_str());
        rows.push_back(row);
    }
    host.pm.UpdateLayout();
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    int failed = 0;
    for (CListFileElementUI* row : rows) {
        row->SetResultFile(result.c_str());
        failed += row->IsFailed() ? 1 : 0;
        // Each result arrives as its own message; the window repaints between them.
        RedrawWindow(host.wnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    QueryPerformanceCounter(&end);
    const Memory after = ReadMemory();
    size_t kept = 0;
    for (CListFileElementUI* row : rows) kept += row->GetKeptPixels() * 4;
    DeleteFileW(result.c_str());

    // The background picture, as a click in the background list gives it.
    const std::shared_ptr<const DecodedPicture> picture = DecodedPicture::Load(background.c_str());
    DeleteFileW(background.c_str());
    if (!picture) {
        std::fprintf(stderr, "rows bench: the background picture could not be decoded\n");
        return 1;
    }
    for (CListFileElementUI* row : rows) row->SetBackgroundPicture(picture);
    RedrawWindow(host.wnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const Memory withBackground = ReadMemory();
    size_t keptWithBackground = 0;
    for (CListFileElementUI* row : rows) keptWithBackground += row->GetKeptPixels() * 4;

    const double ms = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart) / kRows;
    const double fullMb = double(kRows) * kWidth * kHeight * 4 / 1048576.0;
    std::printf("Rows: %d rows of %d x %d results in one list: peak private %.0f MB; private %.0f MB before the "
                "rows, %.0f MB after; the rows keep %.1f MB of pictures (full-size results would take %.0f MB); "
                "%.0f ms per result loaded%s\n",
                kRows, kWidth, kHeight, after.peakMb, before.privateMb, after.privateMb, kept / 1048576.0, fullMb, ms,
                failed ? " (SOME FAILED)" : "");
    std::printf("Rows: one %d x %d background picture behind all %d rows: private %.0f MB (%+.0f MB; the picture "
                "decoded once is %.0f MB), peak private %.0f MB; the rows keep %.1f MB of pictures\n",
                kWidth, kHeight, kRows, withBackground.privateMb, withBackground.privateMb - after.privateMb,
                picture->PixelCount() * 4 / 1048576.0, withBackground.peakMb, keptWithBackground / 1048576.0);
    return failed ? 1 : 0;
}
