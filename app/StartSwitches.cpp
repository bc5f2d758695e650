/*
 * Reads the start-up switches by substring search of the command line.
 */
#include "app/StartSwitches.h"

StartSwitches ReadStartSwitches(std::wstring_view commandLine) noexcept {
    StartSwitches switches;
    // Example: "/install /uninstall" gives Uninstall, because that test comes first.
    if (commandLine.find(L"/uninstall") != std::wstring_view::npos) switches.action = StartAction::Uninstall;
    else if (commandLine.find(L"/tjuninstall") != std::wstring_view::npos) switches.action = StartAction::TjUninstall;
    else if (commandLine.find(L"/install") != std::wstring_view::npos) switches.action = StartAction::Install;
    switches.debug = commandLine.find(L"/debug") != std::wstring_view::npos;
    return switches;
}
