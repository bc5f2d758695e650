// Private window messages of the main window, with the numbers its senders
// and receivers agree on.
#pragma once

#include <windows.h>

// wParam: CutoutTask* (passes to the receiver); lParam: 1 ok, 0 failed.
inline constexpr UINT WM_CUTOUT_DONE = WM_USER + 14;
