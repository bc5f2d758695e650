// Private window messages of the program's windows, with the numbers their
// senders and receivers agree on. A payload "posted owned" travels with
// PostOwned and is taken with TakePosted (app/ui/PostOwned.h); its receiver
// frees those still queued when its window goes.
#pragma once

#include <windows.h>

// --- to the main window --------------------------------------------------------
// wParam: an error code to log; lParam: 0. No sender in the program.
inline constexpr UINT WM_LOG_ERROR = WM_USER + 1;
// Queries the user's data again on the UI thread. No sender in the program.
inline constexpr UINT WM_REFRESH_USERINFO = WM_USER + 3;
// Posted by the toolbox when its content is ready.
inline constexpr UINT WM_TOOLBOX_READY = WM_USER + 4;
// The login changed: the login button shows the session again.
inline constexpr UINT WM_LOGIN_CHANGED = WM_USER + 5;
// Posted by the update checks when an update is ready to install.
inline constexpr UINT WM_UPDATE_READY = WM_USER + 8;
// Sent by the thumbnail loader. wParam: ThumbItem* (the loader's, valid
// during the call; a receiver that keeps the bitmap takes it with
// TakeThumbBitmap); lParam: 0.
inline constexpr UINT WM_THUMBNAIL_READY = WM_USER + 9;
// wParam: CutoutTask*, posted owned; lParam: 1 ok, 0 failed.
inline constexpr UINT WM_CUTOUT_DONE = WM_USER + 14;
// The menu's choice (the library's WM_MENUCLICK). wParam: DuiLib::MenuCmd*,
// released by the receiver with CPaintManagerUI::DeletePtr.
inline constexpr UINT WM_MENU_COMMAND = WM_USER + 121;
// Posted once by the user-info thread. wParam: UserInfoOutcome*, posted
// owned; lParam: 0.
inline constexpr UINT WM_USERINFO_DONE = WM_USER + 41;

// --- the batch save's thread to its progress dialog (CProgressDlg) ---------------------
// Posted before each row. wParam: BatchSaveProgress*, posted owned; lParam: 0.
inline constexpr UINT WM_BATCH_SAVE_PROGRESS = WM_USER + 11;
// Posted once, the thread's last act. wParam: rows saved; lParam: rows not saved.
inline constexpr UINT WM_BATCH_SAVE_DONE = WM_USER + 13;
// Sent for each row. wParam: the row's index; lParam: ListFileSnapshot* the
// dialog fills on the UI thread. Result: 1 filled, 0 no such row (or the
// save is stopping).
inline constexpr UINT WM_BATCH_SAVE_SNAPSHOT = WM_USER + 40;

// --- the login dialog (CRegDlg) and its completion thread ------------------------------
// Reloads the QR login page; posted by the dialog itself after a page reply it could not use.
inline constexpr UINT WM_RELOAD_QR_LOGIN = WM_USER + 1;
// Posted once by the completion thread after a login that got the user's data: the dialog closes (result 1).
inline constexpr UINT WM_LOGIN_COMPLETED = WM_USER + 42;
// Posted once by the completion thread when the user's data could not be had. wParam:
// std::wstring* with the service's text, empty when it could not be reached, posted owned;
// lParam: 0.
inline constexpr UINT WM_LOGIN_FAILED = WM_USER + 43;
