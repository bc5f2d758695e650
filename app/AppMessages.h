// Private window messages of the main window, with the numbers its senders
// and receivers agree on.
#pragma once

#include <windows.h>

// Sent by the thumbnail loader. wParam: ThumbItem* (the loader's, valid
// during the call; a receiver that keeps the bitmap takes it with
// TakeThumbBitmap); lParam: 0.
inline constexpr UINT WM_THUMBNAIL_READY = WM_USER + 9;
// wParam: CutoutTask* (passes to the receiver); lParam: 1 ok, 0 failed.
inline constexpr UINT WM_CUTOUT_DONE = WM_USER + 14;
