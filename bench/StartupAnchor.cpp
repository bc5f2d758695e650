// The start-up benchmark's anchor: the least a Win32 program does to show
// an 800 x 600 window, paint it once and end on WM_CLOSE. Like the program,
// it sets the event named by SNIPVERA_FIRST_PAINT_EVENT after its first
// WM_PAINT.
#include <windows.h>

namespace {

HANDLE firstPaint = nullptr;

LRESULT CALLBACK AnchorProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(wnd, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(wnd, &paint);
        if (firstPaint) {
            SetEvent(firstPaint);
            CloseHandle(firstPaint);
            firstPaint = nullptr;
        }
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
    const DWORD length = GetEnvironmentVariableW(L"SNIPVERA_FIRST_PAINT_EVENT", name, MAX_PATH);
    if (length > 0 && length < MAX_PATH) firstPaint = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &AnchorProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"SnipveraStartupAnchor";
    if (!RegisterClassW(&windowClass)) return 1;
    const HWND wnd = CreateWindowExW(0, windowClass.lpszClassName, L"Anchor", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, nullptr);
    if (!wnd) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
