/*
 * Checks ReadStartSwitches against a table of command lines. Each case gives the action and the
 * debug flag the whole line must yield, and a failure is printed with its command line in UTF-8.
 */
#include "app/StartSwitches.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(StartSwitches, FirstOfUninstallTjuninstallInstallActsAndDebugGoesOn) {
    struct Case {
        const wchar_t* commandLine;
        StartAction action;
        bool debug;
    };
    // The cases pin the rules: of several switches, /uninstall wins over /tjuninstall, which wins
    // over /install; matching is case-sensitive and needs the slash but finds the switch anywhere
    // in the line, so "x/debugx" turns debug on and "/installnow" installs.
    const Case cases[] = {
        {L"", StartAction::Run, false},
        {L"/install", StartAction::Install, false},
        {L"/uninstall", StartAction::Uninstall, false},
        {L"/tjuninstall", StartAction::TjUninstall, false},
        {L"/install /uninstall", StartAction::Uninstall, false},
        {L"/install /tjuninstall", StartAction::TjUninstall, false},
        {L"/tjuninstall /uninstall", StartAction::Uninstall, false},
        {L"/debug", StartAction::Run, true},
        {L"/debugger", StartAction::Run, true},
        {L"x/debugx /install", StartAction::Install, true},
        {L"/Install", StartAction::Run, false},
        {L"/UNINSTALL /Debug", StartAction::Run, false},
        {L"install uninstall debug", StartAction::Run, false},
        {L"\"C:\\Program Files\\Snipvera\\Snipvera.exe\" /installnow", StartAction::Install, false},
    };
    for (const Case& c : cases) {
        const StartSwitches switches = ReadStartSwitches(c.commandLine);
        EXPECT_EQ(switches.action, c.action) << testing_support::ToUtf8(c.commandLine);
        EXPECT_EQ(switches.debug, c.debug) << testing_support::ToUtf8(c.commandLine);
    }
}

}  // namespace
