/*
 * Tests the update entry points of CProgramServices against the update host fixture. Covered are
 * offering and starting a pending installer through a box, the menu's check when an installer
 * waits or a check is already running, the toolbox switch, how the update hooks describe a
 * hardware fault, and the one-time install report to the statistics service. Boxes are answered by
 * a BoxWatcher that clicks a named button in each box it sees. Program starts are read from
 * FakeSystemCalls' static record, so each test reads only what it caused.
 */
#include "app/online/ProgramServices.h"
#include "app/online/SEHException.h"
#include "app/online/UpdateHooks.h"
#include "core/base/Base64.h"
#include "services/StatReporter.h"
#include "services/Update.h"
#include "FakeSystemCalls.h"
#include "UpdateHost.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <stdexcept>

using testing_support::WriteFileBytes;
using window_driver::BoxWatcher;
using window_driver::ClickIn;

namespace {

class UpdateEntries : public update_test::UpdateHost {
protected:
    void SetUp() override {
        UpdateHost::SetUp();
        window_driver::UseProgramSkinsAndEnglish();
    }
    // Writes the HasNewInstaller setting and a two-byte installer file into the fixture folder. An
    // ASSERT failing here returns only from this helper, not from the calling test.
    void PendingInstaller() {
        ASSERT_TRUE(AppConfig.WriteIntSetting(L"main", L"HasNewInstaller", 1));
        ASSERT_TRUE(WriteFileBytes(folder.file(L"SnipveraSetup.exe"), "MZ"));
    }

    window_driver::OwnerWindow owner;
    FakeSystemCalls calls;
    CProgramServices services;
};

// starts is static and is cleared for each case, or the No case would still see the Yes case's
// start. Yes must return true and record one "open" of the folder's installer with SW_SHOWDEFAULT.
// Close must return false and record none.
TEST_F(UpdateEntries, PendingInstallerIsOfferedAndStartedOnYes) {
    PendingInstaller();
    EXPECT_TRUE(services.HasPendingInstaller());
    const struct {
        const wchar_t* answer;
        size_t starts;
    } cases[] = {{L"btnYes", 1}, {L"btnClose", 0}};
    for (const auto& c : cases) {
        FakeSystemCalls::starts.clear();
        BoxWatcher boxes([&](CMessageDlg& box) { ClickIn(box, c.answer); });
        EXPECT_EQ(services.AskRunInstaller(owner.get()), c.starts == 1) << c.answer;
        EXPECT_EQ(boxes.seen, 1) << c.answer;
        ASSERT_EQ(FakeSystemCalls::starts.size(), c.starts) << c.answer;
        if (c.starts) {
            EXPECT_EQ(FakeSystemCalls::starts[0].verb, L"open");
            EXPECT_EQ(FakeSystemCalls::starts[0].file, folder.file(L"SnipveraSetup.exe"));
            EXPECT_EQ(FakeSystemCalls::starts[0].show, SW_SHOWDEFAULT);
        }
    }
}

// The menu's check offers a pending installer instead of looking online.
TEST_F(UpdateEntries, MenuCheckOffersAPendingInstallerInstead) {
    PendingInstaller();
    BoxWatcher boxes([&](CMessageDlg& box) { ClickIn(box, L"btnYes"); });
    // With an installer pending, the check asks once and starts it on Yes. It leaves no check
    // running, and the host never receives a newversion.htm request.
    services.CheckForUpdate(owner.get(), nullptr);
    EXPECT_EQ(boxes.seen, 1);
    EXPECT_EQ(FakeSystemCalls::starts.size(), 1u);
    EXPECT_FALSE(services.IsUpdateChecking());
    EXPECT_EQ(Requests("newversion.htm"), 0u);
}

// A second request while a check runs only says so.
TEST_F(UpdateEntries, MenuCheckDuringACheckSaysUpdating) {
    // A "stall" of 2 makes the host hold the reply, so the first check is still running when the
    // second call arrives. That call shows the single box and starts nothing; the one recorded
    // request after WaitForCheck proves it.
    Json::Value stalled = update_test::Reply("version=<#9.9#>");
    stalled["stall"] = 2;
    Script("newversion.htm", {stalled});
    BoxWatcher boxes;
    services.CheckForUpdate(owner.get(), nullptr);
    ASSERT_TRUE(services.IsUpdateChecking());
    services.CheckForUpdate(owner.get(), nullptr);
    EXPECT_EQ(boxes.seen, 1);
    ASSERT_TRUE(g_Update.WaitForCheck(20000));
    EXPECT_EQ(Requests("newversion.htm"), 1u);
    EXPECT_FALSE(services.IsUpdateChecking());
}

// Readiness follows the fixture folder. With no toolbox.dat it is not ready, and the archive makes
// it ready. A cd.dat whose [Config] has Toolbox=0 turns it off again even with the archive
// present.
TEST_F(UpdateEntries, ToolboxIsReadyWithTheArchiveUnlessSwitchedOff) {
    EXPECT_FALSE(services.IsToolboxReady());
    ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"), "PK"));
    EXPECT_TRUE(services.IsToolboxReady());
    ASSERT_TRUE(WriteFileBytes(folder.file(L"cd.dat"), "[Config]\r\nToolbox=0\r\n"));
    EXPECT_FALSE(services.IsToolboxReady());
    EXPECT_EQ(services.GetExcepRunAuto(), 0);
}

// A hardware fault inside the daily check is described by its code and
// address, and the check ends normally.
TEST_F(UpdateEntries, HardwareFaultsInTheDailyCheckAreDescribed) {
    // describeHardwareFault is read only after InstallUpdateHooks and must be set by then.
    InstallUpdateHooks();
    const auto describe = GetUpdateHooks().describeHardwareFault;
    ASSERT_NE(describe, nullptr);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<void*>(0x1234);
    const CONTEXT context{};
    // An access violation at 0x1234, wrapped in an exception_ptr, must come back with that code
    // and that address. Any other exception type, here a runtime_error, gives false.
    const CSEHException fault(EXCEPTION_ACCESS_VIOLATION, record, context);
    uint32_t code = 0;
    uintptr_t address = 0;
    EXPECT_TRUE(describe(std::make_exception_ptr(fault), code, address));
    EXPECT_EQ(code, static_cast<uint32_t>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(address, 0x1234u);
    EXPECT_FALSE(describe(std::make_exception_ptr(std::runtime_error("not a fault")), code, address));

    // The constructor is inherited, so thrown is set after construction. DailyCheck must catch the
    // thrown fault itself, or the test would end with an uncaught exception. CheckNow then runs on
    // the same object.
    struct Faulting final : CUpdate {
        using CUpdate::CUpdate;
        const CSEHException* thrown = nullptr;
        void DownloadCdConfig() override { throw *thrown; }
    } update(AppFolder);
    update.thrown = &fault;
    update.DailyCheck();  // caught inside
    update.CheckNow();
}

// The first daily check after the installation reports it once (TypeId 1)
// at the statistics service and forgets the request.
TEST_F(UpdateEntries, InstallMessageReachesTheStatisticsService) {
    const std::wstring stat = testing_support::FixtureUrl("stat");
    ASSERT_FALSE(stat.empty());
    ServerUrls.StatHost = stat.substr(7) + testing_support::FromUtf8(prefix);
    // The previous provider is put back after the wait, so later tests do not report through this
    // fixture's services.
    IOnlineServices* previous = SetOnlineServices(&services);
    services.InitStatReporterFields();
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"SendInstallMessage", REG_SZ, L"1", 4);
    // The value is 1..28 and never equals today. Day 5 gives 6, day 28 gives 1, day 31 gives 4.
    // The stored UpdateDay therefore always names another day.
    const DWORD yesterday = static_cast<DWORD>(TodayDayOfMonth() % 28 + 1);
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"UpdateDay", REG_DWORD, &yesterday, sizeof(yesterday));
    services.StartDailyCheck(owner.get());
    EXPECT_TRUE(g_Update.WaitForCheck(20000));
    SetOnlineServices(previous);
    // Only the stat fixture's requests whose target starts with this test's prefix are kept, so
    // reports from parallel tests do not count. Exactly one must be action.ashx, carrying the
    // encrypted type-1 action text as base64. The SendInstallMessage value must then be deleted.
    const Json::Value reports = testing_support::FixtureRequests(
        "stat", [&](const std::string& target) { return target.rfind(prefix, 0) == 0; });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["target"].asString(), prefix + "/action.ashx");
    EXPECT_EQ(Base64Decode(reports[0]["body"].asString()),
              StatReporter::EncryptReportBody(g_StatReporter.ActionReportText(1)));
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"SendInstallMessage", RRF_RT_ANY, nullptr,
                           nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
}

}  // namespace
