// The system dialogs and program starts of the windows go through one table
// of function pointers, so that tests can answer and record them while the
// code around each call runs as it does for the user. The table starts with
// the system's own functions; only tests change it, on the UI thread, while
// no window that uses it is open.
//
//   getOpenFileName  ChooseImageFiles
//   browseForFolder  BrowseForFolder
//   chooseColor      the main window's colour picker
//   shellExecute     OpenUrl, AskOpenOutputFolder (Explorer) and every other
//                    program the windows start
//   shellExecuteEx   the toolbox's installer start as administrator ("runas")
//   createProcess    the toolbox's installer start otherwise
// The toolbox calls the last two on its install threads.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

struct SystemCallTable {
    BOOL(WINAPI* getOpenFileName)(LPOPENFILENAMEW) = &GetOpenFileNameW;
    // The chosen item, freed by the caller with CoTaskMemFree; null on cancel.
    PIDLIST_ABSOLUTE(WINAPI* browseForFolder)(LPBROWSEINFOW) = &SHBrowseForFolderW;
    BOOL(WINAPI* chooseColor)(LPCHOOSECOLORW) = &ChooseColorW;
    HINSTANCE(WINAPI* shellExecute)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) = &ShellExecuteW;
    BOOL(WINAPI* shellExecuteEx)(SHELLEXECUTEINFOW*) = &ShellExecuteExW;
    BOOL(WINAPI* createProcess)(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID,
                                LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) = &CreateProcessW;
};

extern SystemCallTable SystemCalls;
