// The system dialogs, program starts and the other system calls whose
// effect reaches beyond the program's own windows go through one table of
// function pointers, so that tests can answer and record them while the
// code around each call runs as it does for the user. The table starts with
// the system's own functions; only tests change it, on the UI thread, while
// no window that uses it is open.
//
//   getOpenFileName  ChooseImageFiles
//   browseForFolder  BrowseForFolder
//   chooseColor      the main window's colour picker
//   shellExecute     OpenUrl, AskOpenOutputFolder (Explorer), the start-up's
//                    "/uninstall" and "/install", and every other program
//                    the windows start
//   shellExecuteEx   the toolbox's installer start as administrator ("runas")
//   findWindow       the start-up's single-instance check and "/uninstall"
//   messageBox       the start-up's "SkinLost" box and the crash filter's
//                    "except" box
//   loadLibrary      the start-up's optional ext.dll
//   createProcess    the crash filter's restart, and the toolbox's installer
//                    start otherwise
//   gdiplusStartup,  GDI+ for the run of the main window
//   gdiplusShutdown
//   createWindow     the start-up's main window (CWindowWnd::Create)
// The toolbox calls shellExecuteEx and createProcess on its install threads.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlobj.h>

namespace DuiLib {
class CWindowWnd;
}

// CWindowWnd::Create of `window`.
HWND CreateUiWindow(DuiLib::CWindowWnd& window, HWND parent, LPCWSTR title, DWORD style, DWORD exStyle, int x, int y,
                    int width, int height);

struct SystemCallTable {
    BOOL(WINAPI* getOpenFileName)(LPOPENFILENAMEW) = &GetOpenFileNameW;
    // The chosen item, freed by the caller with CoTaskMemFree; null on cancel.
    PIDLIST_ABSOLUTE(WINAPI* browseForFolder)(LPBROWSEINFOW) = &SHBrowseForFolderW;
    BOOL(WINAPI* chooseColor)(LPCHOOSECOLORW) = &ChooseColorW;
    HINSTANCE(WINAPI* shellExecute)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) = &ShellExecuteW;
    BOOL(WINAPI* shellExecuteEx)(SHELLEXECUTEINFOW*) = &ShellExecuteExW;
    HWND(WINAPI* findWindow)(LPCWSTR, LPCWSTR) = &FindWindowW;
    int(WINAPI* messageBox)(HWND, LPCWSTR, LPCWSTR, UINT) = &MessageBoxW;
    HMODULE(WINAPI* loadLibrary)(LPCWSTR) = &LoadLibraryW;
    BOOL(WINAPI* createProcess)(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID,
                                LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) = &CreateProcessW;
    Gdiplus::Status(WINAPI* gdiplusStartup)(ULONG_PTR*, const Gdiplus::GdiplusStartupInput*,
                                            Gdiplus::GdiplusStartupOutput*) = &Gdiplus::GdiplusStartup;
    void(WINAPI* gdiplusShutdown)(ULONG_PTR) = &Gdiplus::GdiplusShutdown;
    HWND (*createWindow)(DuiLib::CWindowWnd&, HWND, LPCWSTR, DWORD, DWORD, int, int, int, int) = &CreateUiWindow;
};

extern SystemCallTable SystemCalls;
