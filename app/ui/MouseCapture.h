// CMouseCapture: holds the mouse capture for a window while a button is
// held, and gives it back exactly once.
#pragma once

#include <windows.h>

class CMouseCapture {
public:
    explicit CMouseCapture(HWND wnd = nullptr) : wnd_(wnd) {}
    void SetWindow(HWND wnd) { wnd_ = wnd; }
    // SetCapture when not captured yet and the window is alive.
    void Capture();
    // ReleaseCapture when captured.
    void Release();
    bool IsCaptured() const { return captured_; }

private:
    HWND wnd_;  // not owned
    bool captured_ = false;
};
