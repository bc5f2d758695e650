// The layout dump for tests that drive the program from outside: when the
// environment variable DUIKITU_LAYOUT_DUMP names a file, each window's
// manager appends after every layout (and after a control's selected or
// enabled state or the window's place changes) one line per named visible
// control:
//   window handle (hex) TAB window class TAB control name TAB left top right
//   bottom (screen pixels) TAB visible TAB enabled TAB selected
// "visible" is 1 when the window itself is visible; "selected" is 1 for a
// selected option. Each block opens with a line for the window itself: no
// control name, the window's rectangle; the controls it does not list are
// out of sight. A block is written with one write, so a reader never sees
// half of one. Without the variable nothing is written. Inside the DLL only.
#pragma once

#include <windows.h>

namespace DuiLib {

class CControlUI;

namespace LayoutDump {

// True when the variable names a file (read once per process).
bool Enabled() noexcept;
// Appends the lines of `root`'s named visible controls in window `wnd`.
void Write(HWND wnd, CControlUI* root) noexcept;

}  // namespace LayoutDump
}  // namespace DuiLib
