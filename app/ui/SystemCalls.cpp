/*
 * Holds the one call table, and the function its createWindow entry starts out pointing at.
 */
#include "app/ui/SystemCalls.h"

#include "duilib/WindowWnd.h"

SystemCallTable SystemCalls;

HWND CreateUiWindow(DuiLib::CWindowWnd& window, HWND parent, LPCWSTR title, DWORD style, DWORD exStyle, int x, int y,
                    int width, int height) {
    return window.Create(parent, title, style, exStyle, x, y, width, height);
}
