// The command-line switches of the start-up. Each is found anywhere in the
// whole command line, case-sensitively, also inside a longer word; of
// "/uninstall", "/tjuninstall" and "/install" only the first present in
// that order acts, and each of them ends the start. "/debug" does not end
// it: RunApp then sets DebugMode and switches the debug trace on.
#pragma once

#include <string_view>

enum class StartAction {
    Run,          // none of the three
    Uninstall,    // "/uninstall": close a running main window, start uninst.exe
    TjUninstall,  // "/tjuninstall": send the uninstall report
    Install,      // "/install": start the program again as the desktop user
};

struct StartSwitches {
    StartAction action = StartAction::Run;
    bool debug = false;  // "/debug"
};

[[nodiscard]] StartSwitches ReadStartSwitches(std::wstring_view commandLine) noexcept;
