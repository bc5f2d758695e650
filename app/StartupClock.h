// The start-up benchmark's clock (bench/StartupBench.cpp). Two environment
// variables switch it on; without them nothing is opened or written.
//  - kFirstPaintEventVariable names an event that the program sets once its
//    main window has painted for the first time.
//  - kStartupStampsVariable names a file mapping of one StartupStamps, into
//    which the program writes QueryPerformanceCounter readings as the start
//    passes each mark, so that the benchmark can say where the time went
//    (it subtracts them from its own reading before CreateProcess).
#pragma once

#include <windows.h>

inline constexpr wchar_t kFirstPaintEventVariable[] = L"SNIPVERA_FIRST_PAINT_EVENT";
inline constexpr wchar_t kStartupStampsVariable[] = L"SNIPVERA_STARTUP_STAMPS";

// The marks, in the order the start passes them.
enum class StartupMark {
    kEntered,         // the program's first line: every imported DLL is loaded
    kWindowCreating,  // the start-up's steps are done; the main window is next
    kWindowCreated,   // the main window exists, centred, with its icon
    kLoopEntered,     // the update check has started; the message loop is next
    kPainted,         // the main window's first WM_PAINT has been handled
    kCount
};

// What the mapping holds: one reading per mark, 0 for a mark not reached.
struct StartupStamps {
    LONGLONG counter[static_cast<int>(StartupMark::kCount)];
};

// Records the mark's reading when the benchmark asked for them. UI thread.
void MarkStartup(StartupMark mark) noexcept;

// Marks kPainted and sets the event after the window's first WM_PAINT, as
// far as the benchmark asked for either.
void WatchFirstPaint(HWND wnd) noexcept;
