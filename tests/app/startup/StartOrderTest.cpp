// The start-up's order: the globals and the online services' steps, each at
// its place, for a plain start and for every way the start ends early.
// Letters name the service steps: A crash handling, B shadow class, C
// service addresses, D saved session, E remote configuration, F reporter
// fields, G dump upload, H exit report, I uninstall report, J pending
// installer, K start report, L daily update check.
#include "StartRecorder.h"

#include "app/CrashHandling.h"
#include "app/StartUp.h"
#include "core/AppContext.h"
#include "core/SystemHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace start_test {
namespace {

using Names = std::vector<std::wstring>;

TEST(StartOrder, APlainStartRunsEveryStepInOrder) {
    StartRun run;
    run.PutDump();
    run.PutExtension();
    EXPECT_EQ(run.Run(L""), 0);
    EXPECT_EQ(run.Names(), (Names{L"FindWindow", L"D", L"E", L"F", L"G", L"J?", L"LoadLibrary", L"GdiplusStartup",
                                  L"K", L"CreateWindow", L"L?", L"L", L"GdiplusShutdown", L"H"}));

    // Each step finds what the steps before it filled.
    const Filled atFind = run.Find(L"FindWindow")->filled;
    EXPECT_TRUE(atFind.crashFilter);
    EXPECT_FALSE(atFind.shadowClass || atFind.serverUrls || atFind.userData || atFind.settings);
    const Filled atD = run.Find(L"D")->filled;
    EXPECT_TRUE(atD.shadowClass && atD.serverUrls && atD.userData && atD.settings);
    EXPECT_FALSE(atD.productName);
    // The log's place is set before the remote configuration's thread starts.
    const Filled atE = run.Find(L"E")->filled;
    EXPECT_TRUE(atE.log);
    EXPECT_FALSE(atE.productName);
    EXPECT_TRUE(run.Find(L"F")->filled.productName);

    EXPECT_EQ(run.Find(L"FindWindow")->detail, L"SnipveraWndClass");
    EXPECT_EQ(run.Find(L"G")->detail, run.appFolder() + L"/Error.tmp|async");
    EXPECT_EQ(run.Find(L"LoadLibrary")->detail, run.userFolder() + L"\\ext.dll");
    EXPECT_EQ(run.Find(L"GdiplusStartup")->detail, L"1||0|0");
    EXPECT_EQ(run.Find(L"K")->detail, L"async");
    EXPECT_EQ(run.Find(L"CreateWindow")->detail, L"Snipvera Photo Cutout|281739264|0|0,0,800,600");
    EXPECT_EQ(run.Find(L"L")->detail, L"main window");
    EXPECT_EQ(AppProductName, L"Snipvera Photo Cutout");
    for (const Event& event : StartRun::events) EXPECT_EQ(event.threadId, GetCurrentThreadId());
}

TEST(StartOrder, SendActionOffLeavesTheDumpAndTheExitReportOut) {
    StartRun run;
    run.SetSendAction(0);
    run.PutDump();
    EXPECT_EQ(run.Run(L""), 0);
    EXPECT_EQ(run.Names(), (Names{L"FindWindow", L"D", L"E", L"F", L"J?", L"GdiplusStartup", L"K", L"CreateWindow",
                                  L"L?", L"L", L"GdiplusShutdown"}));
}

// Switches that end the start skip GDI+, the start report and the window;
// the exit report still follows.
TEST(StartOrder, SwitchesThatEndTheStart) {
    struct Case {
        const wchar_t* arguments;
        Names steps;
    };
    const Case cases[] = {
        {L"/tjuninstall", {L"FindWindow", L"D", L"E", L"F", L"I", L"H"}},
        {L"/install /tjuninstall", {L"FindWindow", L"D", L"E", L"F", L"I", L"H"}},
        {L"/uninstall /install", {L"FindWindow", L"D", L"E", L"F", L"FindWindow", L"ShellExecute", L"H"}},
        // IsUserAnAdmin holds under Wine, but there is no desktop shell to
        // take the token from: the program starts through the shell.
        {L"/install", {L"FindWindow", L"D", L"E", L"F", L"ShellExecute", L"H"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing_support::ToUtf8(c.arguments));
        StartRun run;
        EXPECT_EQ(run.Run(c.arguments), 0);
        EXPECT_EQ(run.Names(), c.steps);
        if (const Event* report = run.Find(L"I")) {
            EXPECT_EQ(report->detail, L"");  // on the calling thread
            EXPECT_EQ(report->threadId, GetCurrentThreadId());
        }
    }
}

TEST(StartOrder, UninstallClosesAWindowThatAppearedAndStartsUninst) {
    StartRun run;
    const HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    // The single-instance check found nothing; the window appeared later.
    struct Later {
        static HWND WINAPI Find(LPCWSTR, LPCWSTR) {
            Note(L"FindWindow");
            return StartRun::events.size() > 1 ? StartRun::runningWindow : nullptr;
        }
    };
    StartRun::runningWindow = other;
    SystemCalls.findWindow = &Later::Find;
    EXPECT_EQ(run.Run(L"\"x\" /uninstall"), 0);
    MSG msg{};
    EXPECT_TRUE(PeekMessageW(&msg, other, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    const Event* start = run.Find(L"ShellExecute");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->detail, L"open|" + run.appFolder() + L"\\uninst.exe||" + run.appFolder() + L"|5");
    DestroyWindow(other);
}

TEST(StartOrder, InstallStartsTheProgramsOwnFile) {
    StartRun run;
    EXPECT_EQ(run.Run(L"/install"), 0);
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const Event* start = run.Find(L"ShellExecute");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->detail, std::wstring(L"open|") + own + L"|||5");
}

TEST(StartOrder, DebugSwitchGoesOnToTheWindow) {
    StartRun run;
    DebugMode = 0;
    EXPECT_EQ(run.Run(L"/debugger"), 0);
    EXPECT_EQ(DebugMode, 1);
    EXPECT_NE(run.Find(L"L"), nullptr);
    DebugMode = 0;
}

TEST(StartOrder, AStartedPendingInstallerEndsTheStart) {
    StartRun run;
    run.services.pendingInstaller = true;
    run.services.installerStarted = true;
    EXPECT_EQ(run.Run(L""), 0);
    EXPECT_EQ(run.Names(), (Names{L"FindWindow", L"D", L"E", L"F", L"J?", L"J", L"H"}));
    EXPECT_EQ(run.Find(L"J")->detail, L"");  // no owner
}

TEST(StartOrder, AnInstallerTheUserDeclinedLetsTheStartGoOn) {
    StartRun run;
    run.services.pendingInstaller = true;
    EXPECT_EQ(run.Run(L""), 0);
    EXPECT_EQ(run.Names(), (Names{L"FindWindow", L"D", L"E", L"F", L"J?", L"J", L"GdiplusStartup", L"K",
                                  L"CreateWindow", L"L?", L"L", L"GdiplusShutdown", L"H"}));
}

TEST(StartOrder, ARunningUpdateCheckGetsNoSecond) {
    StartRun run;
    run.services.updateChecking = true;
    EXPECT_EQ(run.Run(L""), 0);
    EXPECT_EQ(run.Names(), (Names{L"FindWindow", L"D", L"E", L"F", L"J?", L"GdiplusStartup", L"K", L"CreateWindow",
                                  L"L?", L"GdiplusShutdown", L"H"}));
}

TEST(StartOrder, ARunningInstanceIsRaisedAndNothingElseHappens) {
    StartRun run;
    const HWND other = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MINIMIZE, 0, 0, 200,
                                       100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(IsIconic(other));
    StartRun::runningWindow = other;
    EXPECT_EQ(run.Run(L"/tjuninstall"), 0);
    EXPECT_EQ(run.Names(), (Names{L"FindWindow"}));
    EXPECT_FALSE(IsIconic(other));
    DestroyWindow(other);
}

// The archive the program carries, damaged in memory: the library refuses
// it, the user is told, and the start ends before GDI+, the start report and
// the window (the remote configuration has started by then).
TEST(StartOrder, ADamagedSkinArchiveEndsTheStartWithABox) {
    DWORD size = 0;
    auto* archive = static_cast<unsigned char*>(
        const_cast<void*>(GetResourceData(GetModuleHandleW(nullptr), 202, &size, "DATA")));
    ASSERT_NE(archive, nullptr);
    const std::vector<unsigned char> intact(archive, archive + size);
    DWORD protection = 0;
    ASSERT_TRUE(VirtualProtect(archive, size, PAGE_READWRITE, &protection));
    std::memset(archive, 0x5A, size);

    StartRun run;
    EXPECT_EQ(run.Run(L""), 0);
    EXPECT_EQ(run.Names(), (Names{L"FindWindow", L"D", L"E", L"F", L"MessageBox", L"H"}));
    EXPECT_EQ(run.Find(L"MessageBox")->detail,
              L"The program's interface files are missing or damaged. Please reinstall Snipvera.|Error|64");

    std::memcpy(archive, intact.data(), size);
    VirtualProtect(archive, size, protection, &protection);
}

// A main window the system refuses: no daily check and no message loop,
// which with no window to close would never end; GDI+ ends and the exit
// report follows.
TEST(StartOrder, AMainWindowThatCannotBeMadeEndsTheRun) {
    StartRun run;
    struct Refuse {
        static HWND Create(DuiLib::CWindowWnd&, HWND, LPCWSTR, DWORD, DWORD, int, int, int, int) {
            Note(L"CreateWindow");
            return nullptr;
        }
    };
    SystemCalls.createWindow = &Refuse::Create;
    EXPECT_EQ(run.Run(L""), 0);
    EXPECT_EQ(run.Names(), (Names{L"FindWindow", L"D", L"E", L"F", L"J?", L"GdiplusStartup", L"K", L"CreateWindow",
                                  L"GdiplusShutdown", L"H"}));
}

int restarts = 0;

BOOL WINAPI RecordRestart(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR,
                          LPSTARTUPINFOW, LPPROCESS_INFORMATION) {
    ++restarts;
    return FALSE;
}

// After the start the crash filter takes its restart switch from the online
// services (the restart itself is recorded, never made).
TEST(StartOrder, TheCrashRestartAsksTheServices) {
    StartRun run;
    EXPECT_EQ(run.Run(L"/tjuninstall"), 0);
    restarts = 0;
    SystemCalls.createProcess = &RecordRestart;
    RestartIfExcepRunAuto();
    EXPECT_EQ(restarts, 0);
    run.services.excepRunAuto = 1;
    RestartIfExcepRunAuto();
    EXPECT_EQ(restarts, 1);
}

}  // namespace
}  // namespace start_test
