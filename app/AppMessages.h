// Private window messages of the program's windows, with the numbers their senders
// and receivers agree on.
#pragma once

#include <windows.h>

// Sent by the thumbnail loader. wParam: ThumbItem* (the loader's, valid
// during the call; a receiver that keeps the bitmap takes it with
// TakeThumbBitmap); lParam: 0.
inline constexpr UINT WM_THUMBNAIL_READY = WM_USER + 9;
// wParam: CutoutTask* (passes to the receiver); lParam: 1 ok, 0 failed.
inline constexpr UINT WM_CUTOUT_DONE = WM_USER + 14;

// The batch save's thread to its progress dialog (CProgressDlg).
// Posted before each row. wParam: BatchSaveProgress* (passes to the
// receiver; freed by the thread when the post fails); lParam: 0.
inline constexpr UINT WM_BATCH_SAVE_PROGRESS = WM_USER + 11;
// Posted once, the thread's last act. wParam: rows saved; lParam: rows not saved.
inline constexpr UINT WM_BATCH_SAVE_DONE = WM_USER + 13;
// Sent for each row. wParam: the row's index; lParam: ListFileSnapshot* the
// dialog fills on the UI thread. Result: 1 filled, 0 no such row (or the
// save is stopping).
inline constexpr UINT WM_BATCH_SAVE_SNAPSHOT = WM_USER + 40;
