// The start-up benchmark's anchor: the least a Win32 program does to show
// an 800 x 600 window, paint it once and end on WM_CLOSE. Like the program,
// it sets the event named by SNIPVERA_FIRST_PAINT_EVENT after its first
// WM_PAINT, and writes the marks it passes into the mapping named by
// SNIPVERA_STARTUP_STAMPS (app/StartupClock.h; it has no steps of its own
// before its window).
#include "app/StartupClock.h"
#include "core/base/Handles.h"

#include <windows.h>

namespace {

core::UniqueHandle firstPaint;
core::UniqueMappedView stamps;

// The value of the environment variable, or false when it is not set.
bool ReadName(const wchar_t* variable, wchar_t (&name)[MAX_PATH]) {
    const DWORD length = GetEnvironmentVariableW(variable, name, MAX_PATH);
    return length > 0 && length < MAX_PATH;
}

void Mark(StartupMark mark) {
    if (!stamps) return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    static_cast<StartupStamps*>(stamps.get())->counter[static_cast<int>(mark)] = now.QuadPart;
}

LRESULT CALLBACK AnchorProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(wnd, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(wnd, &paint);
        Mark(StartupMark::kPainted);
        stamps.reset();
        if (firstPaint) SetEvent(firstPaint.get());
        firstPaint.reset();
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    wchar_t name[MAX_PATH] = {};
    if (ReadName(kStartupStampsVariable, name)) {
        const core::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_WRITE, FALSE, name));
        if (mapping) stamps.reset(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof(StartupStamps)));
    }
    Mark(StartupMark::kEntered);
    if (ReadName(kFirstPaintEventVariable, name)) firstPaint.reset(OpenEventW(EVENT_MODIFY_STATE, FALSE, name));

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &AnchorProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"SnipveraStartupAnchor";
    if (!RegisterClassW(&windowClass)) return 1;
    Mark(StartupMark::kWindowCreating);
    const HWND wnd = CreateWindowExW(0, windowClass.lpszClassName, L"Anchor", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, nullptr);
    if (!wnd) return 1;
    Mark(StartupMark::kWindowCreated);
    Mark(StartupMark::kLoopEntered);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
