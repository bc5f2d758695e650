// The program's run on its one UI thread, from the first instruction to the
// exit code: the crash handling, the single-instance check, the globals in
// the order each needs the one before (language code before the language
// files, the user data folder before the log and the settings, the
// settings before the dump upload and the DPI choice, the skin archive
// before the first window), the online services' start-up steps at their
// places, the main window and its message loop, then the exit report and
// the bounded wait for the one-shot threads.
//
// The online services are reached through OnlineServices() and the system
// calls that reach beyond the process through SystemCalls, so that tests
// run this very flow with both answered and recorded. wWinMain (Main.cpp)
// puts the program's services in place and calls RunStartUp.
#pragma once

#include <windows.h>

// The main window's class; a window of it means the program runs already.
inline constexpr wchar_t kMainWindowClass[] = L"SnipveraWndClass";

// wWinMain's whole work; `commandLine` is wWinMain's (the arguments).
// Always 0. Hands the crash filter its restart switch and the dump upload
// its reporter, both from OnlineServices().
int RunStartUp(HINSTANCE instance, const wchar_t* commandLine);

// The second half: the skin archive, the switches, the pending installer,
// ext.dll, GDI+, the start report and the main window until it is closed.
// Always 0.
int RunApp(HINSTANCE instance, const wchar_t* commandLine);
