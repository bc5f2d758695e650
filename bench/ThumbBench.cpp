// Times the thumbnail loader: every JPEG of a folder goes through ThumbQueue
// into a 200 x 200 box and is delivered to a hidden window, whose handler
// takes the bitmap and draws it, as a list row would. Runs the batch several
// times with a fresh loader and prints one line "key<TAB>value" per result:
// "files", the seconds of each batch from queueing to the last delivery
// ("round"), and the time the UI thread spent in each delivery, in
// milliseconds ("delivery_median", "delivery_worst").
//   thumb_bench.exe <folder of *.jpg> <rounds>
#include "app/cutout/ThumbQueue.h"
#include "core/base/GdiHandles.h"
#include "core/base/GdiplusHandles.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kBox = 200;

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / frequency;
}

std::vector<std::wstring> Pictures(const std::wstring& folder) {
    std::vector<std::wstring> paths;
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW((folder + L"\\*.jpg").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return paths;
    do {
        paths.push_back(folder + L"\\" + entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The receiver: keeps each thumbnail and draws it into a row-sized surface.
struct Receiver {
    core::UniqueMemoryDc surface;
    core::UniqueGdiObject surfaceBitmap;
    core::UniqueMemoryDc source;
    std::vector<core::UniqueBitmap> kept;
    std::vector<double> deliveries;  // milliseconds on the UI thread

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_THUMBNAIL_READY) return DefWindowProcW(hwnd, message, wParam, lParam);
        const double start = Now();
        auto* self = reinterpret_cast<Receiver*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        ThumbItem* item = ThumbItemOf(wParam);
        self->kept.emplace_back(TakeThumbBitmap(*item));
        const core::SelectedObject selected(self->source.get(), self->kept.back().get());
        BitBlt(self->surface.get(), 2, 2, item->width, item->height, self->source.get(), 0, 0, SRCCOPY);
        self->deliveries.push_back((Now() - start) * 1000.0);
        return 0;
    }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: thumb_bench <folder of *.jpg> <rounds>\n");
        return 2;
    }
    const std::vector<std::wstring> paths = Pictures(argv[1]);
    const int rounds = std::max(1, int(std::wcstol(argv[2], nullptr, 10)));
    core::GdiplusSession gdiplus;
    if (paths.empty() || !gdiplus.ok()) {
        std::fprintf(stderr, "thumb_bench: no pictures or no GDI+\n");
        return 1;
    }

    Receiver receiver;
    receiver.surface = core::CreateMemoryDc(nullptr);
    receiver.source = core::CreateMemoryDc(nullptr);
    {
        const core::WindowDc screen(nullptr);
        receiver.surfaceBitmap.reset(CreateCompatibleBitmap(screen.get(), kBox + 4, kBox + 4));
    }
    const core::SelectedObject surfaceSelected(receiver.surface.get(), receiver.surfaceBitmap.get());
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Receiver::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ThumbBenchReceiver";
    RegisterClassW(&wc);
    const HWND window =
        CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&receiver));

    std::vector<ThumbItem> items;
    for (const std::wstring& path : paths) {
        ThumbItem item;
        item.target = window;
        item.path = path;
        item.width = kBox;
        item.height = kBox;
        items.push_back(item);
    }

    std::printf("files\t%zu\n", paths.size());
    for (int round = 0; round < rounds; ++round) {
        receiver.kept.clear();
        const double start = Now();
        ThumbQueue queue;
        queue.Enqueue(items);
        queue.Signal();
        // Sent messages are handled inside PeekMessageW (GetMessageW would
        // handle them too, but return only for a posted one). Every bench
        // picture loads, so all of them arrive.
        while (receiver.kept.size() < items.size()) {
            MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        std::printf("round\t%.4f\n", Now() - start);
        std::fflush(stdout);
    }

    std::vector<double> deliveries = receiver.deliveries;
    std::sort(deliveries.begin(), deliveries.end());
    std::printf("deliveries\t%zu\n", deliveries.size());
    std::printf("delivery_median\t%.4f\n", deliveries[deliveries.size() / 2]);
    std::printf("delivery_worst\t%.4f\n", deliveries.back());
    DestroyWindow(window);
    return 0;
}
