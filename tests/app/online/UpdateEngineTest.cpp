#include "core/AppContext.h"
#include "core/Log.h"
#include "core/OneShotThreads.h"
#include "core/Utilities.h"
#include "services/Update.h"
#include "UpdateHost.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <thread>

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;
using update_test::Exists;
using update_test::Reply;

namespace {

// What the update engine asked of the program during a test.
struct Asked {
    // Static because the hooks are plain function pointers with no context; SetUp clears the
    // vectors for each test.
    static inline std::vector<std::wstring> boxes;
    static inline std::vector<HWND> owners;
    static inline std::vector<DWORD> threads;
    static inline std::vector<std::pair<int, bool>> reports;

    // Always answers 1; it records the calling thread so a test can check that boxes come from the
    // UI thread.
    static int Box(const wchar_t* key, HWND owner, uint32_t) {
        boxes.push_back(key);
        owners.push_back(owner);
        threads.push_back(GetCurrentThreadId());
        return 1;
    }
    static void Report(int typeId, bool async) { reports.emplace_back(typeId, async); }
};

// The byte count includes the terminating null, as REG_SZ data requires.
void SetRegText(const wchar_t* name, const std::wstring& value, HKEY root = HKEY_CURRENT_USER) {
    RegSetKeyValueW(root, L"Software\\Snipvera", name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::wstring GetRegText(const wchar_t* name) {
    wchar_t text[300] = {};
    // One character is held back so the text always ends in a null; any failure, including a value
    // too long for the buffer, reads as "<absent>".
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return L"<absent>";
    return text;
}

bool RegExists(const wchar_t* name) {
    // No data buffer is passed, so the call only tests whether the value exists, whatever its
    // type.
    return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

DWORD GetRegDword(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0xFFFFFFFF;
    return value;
}

int Today() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Day of the month, 1 to 31, which is what UpdateDay is compared with.
    return now.wDay;
}

// A window of the test thread that receives what the engine posts to the
// main window.
class MainWindowStandIn {
public:
    MainWindowStandIn()
        : wnd_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~MainWindowStandIn() { DestroyWindow(wnd_); }
    MainWindowStandIn(const MainWindowStandIn&) = delete;
    MainWindowStandIn& operator=(const MainWindowStandIn&) = delete;
    HWND get() const { return wnd_; }
    // Takes the posted WM_UPDATE_READY messages waiting in the queue.
    int TakeUpdateReady() {
        int count = 0;
        MSG msg;
        while (PeekMessageW(&msg, wnd_, kUpdateReadyMessage, kUpdateReadyMessage, PM_REMOVE)) ++count;
        return count;
    }

private:
    HWND wnd_;
};

// Dispatches this thread's waiting messages (the engine's notices among them).
void Pump() {
    MSG msg;
    // The user check's boxes appear only once this runs, which shows the check thread posts them
    // rather than showing them itself.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class UpdateEngine : public update_test::UpdateHost {
protected:
    void SetUp() override {
        UpdateHost::SetUp();
        Asked::boxes.clear();
        Asked::owners.clear();
        Asked::threads.clear();
        Asked::reports.clear();
        UpdateHooks hooks;
        hooks.messageBox = &Asked::Box;
        hooks.sendActionReport = &Asked::Report;
        // The hooks are installed before the engine exists, so no box or report escapes to the
        // real program.
        SetUpdateHooks(hooks);
        InitEnvironment();
        LanguageCode = 1033;
        // The test program has no version resource: the registry's version counts.
        SetRegText(L"SoftwareVersion", L"1.2.0.0");
        update = std::make_unique<CUpdate>(AppFolder);
        ASSERT_EQ(update->GetVersion(), L"1.2.0.0");
    }
    void TearDown() override {
        if (update) {
            // Waits up to 20 seconds so no check thread outlives the engine; update is null if
            // SetUp stopped before creating it.
            EXPECT_TRUE(update->WaitForCheck(20000));
        }
        update.reset();
        // Cleared only after the engine is gone.
        SetUpdateHooks({});
        UpdateHost::TearDown();
    }

    void WriteDayAndStart(DWORD day) {
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"UpdateDay", REG_DWORD, &day, sizeof(day));
        update->StartDailyCheck(main.get());
    }

    // Runs the daily check and answers what it posted.
    int RunDaily() {
        // Today() % 28 + 1 is never today: day 28 gives 1 and day 31 gives 4, so the check always
        // starts.
        WriteDayAndStart(static_cast<DWORD>(Today() % 28 + 1));
        EXPECT_TRUE(update->WaitForCheck(20000));
        return main.TakeUpdateReady();
    }

    MainWindowStandIn main;
    std::unique_ptr<CUpdate> update;
};

// --- documents ------------------------------------------------------------------------

TEST(UpdateDocuments, TaggedValues) {
    const struct {
        const wchar_t* text;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"version=<#1.0.7.0#>", L"version", L"1.0.7.0"},
        {L"a version=<#1.2#> b version=<#3#>", L"version", L"1.2"},
        {L"version =<#1.2#>", L"version", L""},            // one character only after the key
        {L"version=<#1.2#", L"version", L""},              // no closing mark
        {L"version=<# 1.2 #>", L"version", L" 1.2 "},      // untrimmed
        {L"newversion=<#9#>version=<#1.2#>", L"version", L"9"},  // found inside a longer word
        {L"Version=<#1.2#>", L"version", L""},             // case counts
        {L"version:<#1.2#>", L"version", L"1.2"},          // any separator character
        {L"version=", L"version", L""},                    // text ends after the separator
        {L"version=<#", L"version", L""},
        {L"version=<##>", L"version", L""},
        {L"ReleaseNotes_en=<#Faster cut-outs#>", L"ReleaseNotes_en", L"Faster cut-outs"},
        {L"", L"version", L""},
    };
    // The cases take the first key found anywhere, even inside a longer word, and match it
    // case-sensitively. Exactly one separator character must follow, then "<#", and the untrimmed
    // text up to "#>" is returned. Anything missing yields empty text.
    for (const auto& c : cases) EXPECT_EQ(ReadTaggedValue(c.text, c.key), c.value) << c.text;
}

TEST(UpdateDocuments, VersionDocuments) {
    const struct {
        const wchar_t* text;
        const wchar_t* version;
    } cases[] = {
        {L"version=1.0.1", L"1.0.1"},
        {L"version=\n1.0.1\t", L"1.0.1"},
        {L"version=1.0.1\r\n", L"1.0.1\r"},  // a CR stays
        {L"\nversion=2", L"2"},
        {L" version=2", L""},
        {L"Version=2", L""},
        {L"version=", L""},
        {L"<html>404</html>", L""},
        {L"", L""},
    };
    // The key must open the text or a line; newlines and tabs around the value go, but a trailing
    // CR stays.
    for (const auto& c : cases) EXPECT_EQ(ReadVersionDocument(c.text), c.version) << c.text;
    // A version still ending in CR compares as newer than 1.0.0.
    EXPECT_GT(CompareVersions(L"1.0.1\r", L"1.0.0"), 0);
}

// --- switches, partner, pending installer -----------------------------------------------

TEST_F(UpdateEngine, SwitchFileReadsZeroOneOneWhenMissing) {
    // With no cd.dat the switches read 0, 1 and 1, and a file missing a key gives that key's same
    // default.
    EXPECT_EQ(GetExcepRunAuto(), 0);
    EXPECT_EQ(GetOpenBatchSwitch(), 1);
    EXPECT_EQ(GetToolboxSwitch(), 1);
    ASSERT_TRUE(WriteFileBytes(folder.file(L"cd.dat"), "[Config]\r\nExcepRunAuto=1\r\nOpenBatch=0\r\nToolbox=0\r\n"));
    EXPECT_EQ(GetExcepRunAuto(), 1);
    EXPECT_EQ(GetOpenBatchSwitch(), 0);
    EXPECT_EQ(GetToolboxSwitch(), 0);
    ASSERT_TRUE(WriteFileBytes(folder.file(L"cd.dat"), "[Config]\r\nOpenBatch=0\r\n"));
    EXPECT_EQ(GetExcepRunAuto(), 0);
    EXPECT_EQ(GetToolboxSwitch(), 1);
}

TEST_F(UpdateEngine, InstallPartnerComesFromTheInstallerName) {
    const struct {
        const wchar_t* installer;
        const wchar_t* partner;
    } cases[] = {
        {L"SnipveraSetup_acme.exe", L"acme"},
        {L"C:\\dl\\Setup_a_b.1.exe", L"a_b.1"},  // only the last extension goes
        {L"Setup_.exe", L""},
        {L"Setup.exe", L""},
    };
    // The partner is the text after the last underscore, minus the final extension; for
    // "Setup_a_b.1.exe" that is "a_b.1".
    for (const auto& c : cases) {
        // Cleared each time so one case's saved partner cannot answer the next.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"partner");
        SetRegText(L"InstallerName", c.installer, HKEY_LOCAL_MACHINE);
        EXPECT_EQ(GetInstallPartner(), c.partner) << c.installer;
        // A found partner is written to the user key; an empty one writes nothing.
        EXPECT_EQ(GetRegText(L"partner"), *c.partner ? c.partner : L"<absent>") << c.installer;
    }
    SetRegText(L"partner", L"kept");
    // A partner already stored wins over the installer name.
    EXPECT_EQ(GetInstallPartner(), L"kept");
}

// Both the HasNewInstaller setting and the installer file are needed; either alone reads as
// nothing pending.
TEST_F(UpdateEngine, PendingInstallerNeedsTheFlagAndTheFile) {
    EXPECT_FALSE(HasPendingInstaller());
    SetHasNewInstaller();
    EXPECT_FALSE(HasPendingInstaller());
    ASSERT_TRUE(WriteFileBytes(folder.file(L"SnipveraSetup.exe"), "MZ"));
    EXPECT_TRUE(HasPendingInstaller());
    ASSERT_TRUE(AppConfig.WriteIntSetting(L"main", L"HasNewInstaller", 0));
    EXPECT_FALSE(HasPendingInstaller());
}

TEST_F(UpdateEngine, UserCheckAddressTakesAnOemAddressOnlyWhenItBeginsWithHttp) {
    const struct {
        const wchar_t* oem;
        bool taken;
    } cases[] = {
        {L"http://oem.example/v.htm", true},
        {L"https://oem.example/v.htm", true},
        {L"ftp://oem.example/v.htm", false},
        {L"HTTP://oem.example/v.htm", false},
        {L"", false},
    };
    // Only the exact lower-case "http" prefix is accepted, which covers https; anything else falls
    // back to NewVersionUrl.
    for (const auto& c : cases) {
        OemConfig.newVersion = c.oem;
        EXPECT_EQ(GetUpdateInfoUrl(), c.taken ? std::wstring(c.oem) : ServerUrls.NewVersionUrl) << c.oem;
    }
}

TEST_F(UpdateEngine, LiveUpdateLibraryAnswersZeroAndIsMissedWithMinusOne) {
    // The library beside the program answers 0; an engine built on a folder without it answers -1.
    EXPECT_EQ(update->GetUpdateEx(1, 2, 3, 4, 5, 6), 0);
    CUpdate without(folder.path());
    EXPECT_EQ(without.GetUpdateEx(1, 2, 3, 4, 5, 6), -1);
}

// The worker, check and download threads may ask for the version first at
// the same time: each gets the whole text.
TEST_F(UpdateEngine, VersionIsReadOnceForConcurrentCallers) {
    CUpdate fresh(AppFolder);
    std::vector<std::wstring> seen(8);
    std::vector<std::thread> threads;
    // Eight threads ask a fresh engine at once, and every one must get the whole version text.
    for (auto& text : seen) threads.emplace_back([&] { text = fresh.GetVersion(); });
    for (auto& thread : threads) thread.join();
    for (const auto& text : seen) EXPECT_EQ(text, L"1.2.0.0");
}

// --- the daily check ---------------------------------------------------------------------

TEST_F(UpdateEngine, DailyCheckAnnouncesOnlyANewerVersion) {
    const struct {
        const char* document;
        int posted;
    } cases[] = {
        {"version=<#1.3.0.0#>ReleaseNotes_en=<#Better#>", 1},
        {"version=<#1.2.0.0#>", 0},
        {"version=<#1.1.9.9#>", 0},
        {"nothing here", 0},
        {"\xff\xfe garbage <# #>", 0},
    };
    // Only a strictly newer version posts, and the daily check never shows a box, even for
    // garbage.
    for (const auto& c : cases) {
        ScriptText("newversion.htm", c.document);
        EXPECT_EQ(RunDaily(), c.posted) << c.document;
        EXPECT_TRUE(Asked::boxes.empty()) << c.document;
    }
    ScriptText("newversion.htm", "version=<#1.3.0.0#>ReleaseNotes_en=<#Better#>");
    ASSERT_EQ(RunDaily(), 1);
    // With LanguageCode 1033 the notes come from ReleaseNotes_en.
    EXPECT_EQ(update->NewVersion(), L"1.3.0.0");
    EXPECT_EQ(update->ReleaseNotes(), L"Better");
}

TEST_F(UpdateEngine, DailyCheckIsSilentWhenTheVersionDocumentIsMissing) {
    ScriptText("newversion.htm", "not found", 404);
    EXPECT_EQ(RunDaily(), 0);
    EXPECT_TRUE(Asked::boxes.empty());
}

TEST_F(UpdateEngine, DailyCheckOffersNothingWhileAnInstallerIsPendingOrSettingsAreNotLoaded) {
    ScriptText("newversion.htm", "version=<#1.3.0.0#>");
    // With settings not loaded, the check offers nothing.
    AppConfig.loaded = false;
    EXPECT_EQ(RunDaily(), 0);
    AppConfig.loaded = true;
    // A pending installer, flag plus file, also blocks the offer.
    SetHasNewInstaller();
    ASSERT_TRUE(WriteFileBytes(folder.file(L"SnipveraSetup.exe"), "MZ"));
    ScriptText("newversion.htm", "version=<#1.3.0.0#>");
    EXPECT_EQ(RunDaily(), 0);
}

TEST_F(UpdateEngine, InstallMessageIsReportedOnceAndDeleted) {
    SetRegText(L"SendInstallMessage", L"1");
    RunDaily();
    // Exactly one synchronous type-1 report, after which the value is deleted so the next day
    // sends none.
    EXPECT_EQ(Asked::reports, (std::vector<std::pair<int, bool>>{{1, false}}));
    EXPECT_FALSE(RegExists(L"SendInstallMessage"));
    RunDaily();
    EXPECT_EQ(Asked::reports.size(), 1u);
}

TEST_F(UpdateEngine, DownloadedVersionIsForgottenOnceItRuns) {
    SetRegText(L"DownloadedUpdateVersion", L"1.1.0.0");
    RunDaily();
    // An older downloaded version than the running one is kept.
    EXPECT_EQ(GetRegText(L"DownloadedUpdateVersion"), L"1.1.0.0");
    SetRegText(L"DownloadedUpdateVersion", L"1.2.0.0");
    RunDaily();
    // Once it matches the running version, the value is deleted.
    EXPECT_FALSE(RegExists(L"DownloadedUpdateVersion"));
}

// The patch library is fetched and its version recorded, but never loaded:
// its DllMain would leave a marker beside it.
TEST_F(UpdateEngine, PatchIsDownloadedAndRecordedButNeverLoaded) {
    RunDaily();
    const std::wstring patch = folder.file(L"patch.dll");
    ASSERT_TRUE(Exists(patch));
    EXPECT_EQ(GetRegText(L"patch"), L"1.0.1");
    EXPECT_EQ(ReadFileBytes(patch), ReadFileBytes(AppPath(L"TestPatch.dll")));
    EXPECT_FALSE(Exists(patch + L".loaded"));
    EXPECT_EQ(GetModuleHandleW(patch.c_str()), nullptr);
    // The same version again: no second download.
    RunDaily();
    // The recorded version matches the served one, so the second day does not fetch the cab again.
    EXPECT_EQ(Requests("patch.dll.cab"), 1u);
}

// The longest version the engine records (260 characters) is read back, so
// the next day's check finds it current.
TEST_F(UpdateEngine, ALongestPatchVersionIsDownloadedOnce) {
    // "1" plus ".1" pairs reaches 261 characters; dropping the last gives the 260-character
    // maximum.
    std::string version = "1";
    while (version.size() < 260) version += ".1";
    ASSERT_EQ(version.size(), 261u);
    version.pop_back();
    // One reply per daily check, both with the same version.
    Script("patchversion.htm", {Reply("version=" + version), Reply("version=" + version)});
    RunDaily();
    EXPECT_EQ(GetRegText(L"patch").size(), 260u);
    RunDaily();
    EXPECT_EQ(Requests("patch.dll.cab"), 1u);
}

// A reply whose body stops before its announced length.
Json::Value CutReply(const std::string& body, size_t announced) {
    Json::Value cut = Reply("");
    cut["raw_b64"] =
        Base64Encode("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n" + body);
    return cut;
}

// A reply of `bytes` bytes of filler.
Json::Value FillerReply(size_t bytes) {
    Json::Value reply = Reply("");
    // Asks the host for a body of that many filler bytes.
    reply["filler"] = static_cast<Json::UInt64>(bytes);
    return reply;
}

TEST_F(UpdateEngine, FailedPatchDownloadLeavesThePatchVersionAndNoPartialFile) {
    const struct {
        const char* name;
        Json::Value reply;
    } cases[] = {
        {"missing", Reply("gone", 404)},
        {"cut", CutReply("MZ", 20000)},
    };
    for (const auto& c : cases) {
        SetRegText(L"patch", L"1.0.0");
        Script("patch.dll.cab", {c.reply});
        RunDaily();
        // A failed fetch must leave the recorded version as it was, so the patch is tried again
        // later.
        EXPECT_EQ(GetRegText(L"patch"), L"1.0.0") << c.name;
        EXPECT_FALSE(Exists(folder.file(L"patch.dll"))) << c.name;
        EXPECT_FALSE(Exists(folder.file(L"patch.dll.upd"))) << c.name;
    }
}

TEST_F(UpdateEngine, SwitchFileIsReplacedOnlyByAWholeOneOfAtMostItsCap) {
    ASSERT_TRUE(WriteFileBytes(folder.file(L"cd.dat"), "[Config]\r\nExcepRunAuto=1\r\n"));
    // First a cut reply, then one a single byte over the cap; both must leave the old file
    // untouched.
    Script("cd.cab", {CutReply("[Config]\r\nToolbox=0", 100), FillerReply(CUpdate::kMaxSwitchFileBytes + 1)});
    for (const char* reply : {"cut", "over the cap"}) {
        RunDaily();
        EXPECT_EQ(ReadFileBytes(folder.file(L"cd.dat")), "[Config]\r\nExcepRunAuto=1\r\n") << reply;
        EXPECT_FALSE(Exists(folder.file(L"cd.dat.upd"))) << reply;
    }
    // The third check gets the host's default cd.cab, which sets the switches back to 0 and 1.
    RunDaily();
    EXPECT_EQ(GetExcepRunAuto(), 0);
    EXPECT_EQ(GetToolboxSwitch(), 1);
    EXPECT_FALSE(Exists(folder.file(L"cd.dat.upd")) && ReadFileBytes(folder.file(L"cd.dat")).empty());
}

TEST_F(UpdateEngine, DailyCheckRequestsInOrder) {
    RunDaily();
    // Only this fixture's requests count, matched by its address prefix.
    const Json::Value requests = testing_support::FixtureRequests(
        "update", [&](const std::string& target) { return target.rfind(prefix, 0) == 0; });
    std::vector<std::string> files;
    for (const Json::Value& request : requests) {
        const std::string target = request["target"].asString();
        files.push_back(target.substr(target.rfind('/') + 1));
    }
    // The daily check asks for the patch version, the patch, the version document and then the
    // switch file.
    EXPECT_EQ(files, (std::vector<std::string>{"patchversion.htm", "patch.dll.cab", "newversion.htm", "cd.cab"}));
}

// --- starting the checks -------------------------------------------------------------------

TEST_F(UpdateEngine, DayOfMonthGatesTheDailyCheck) {
    // UpdateDay equal to today starts no check and sends no request.
    WriteDayAndStart(static_cast<DWORD>(Today()));
    EXPECT_FALSE(update->IsChecking());
    EXPECT_EQ(Requests("newversion.htm"), 0u);
    WriteDayAndStart(static_cast<DWORD>(Today() % 28 + 1));
    // Starting the check writes today into UpdateDay, so a second start on the same day is
    // skipped.
    EXPECT_EQ(GetRegDword(L"UpdateDay"), static_cast<DWORD>(Today()));
    ASSERT_TRUE(update->WaitForCheck(20000));
    EXPECT_EQ(Requests("newversion.htm"), 1u);
    EXPECT_EQ(main.TakeUpdateReady(), 1);
    update->StartDailyCheck(main.get());
    EXPECT_FALSE(update->IsChecking());
}

TEST_F(UpdateEngine, CheckThreadIsTrackedAndReapedWhenItEnds) {
    Json::Value stalled = Reply("version=<#1.3.0.0#>");
    // The two-second stall keeps the check thread alive while the test looks at it.
    stalled["stall"] = 2;
    Script("newversion.htm", {stalled});
    update->StartUserCheck(main.get(), nullptr);
    EXPECT_TRUE(update->IsChecking());
    // The check runs on a one-shot thread, so at least one such thread is counted.
    EXPECT_GE(core::CountOneShotThreads(), 1u);
    // A second start while it runs starts nothing.
    update->StartUserCheck(main.get(), nullptr);
    ASSERT_TRUE(update->WaitForCheck(20000));
    EXPECT_FALSE(update->IsChecking());
    EXPECT_EQ(Requests("newversion.htm"), 1u);
    EXPECT_EQ(main.TakeUpdateReady(), 1);
}

// The user's check shows its boxes on the UI thread, owned by the main window.
TEST_F(UpdateEngine, UserCheckTellsWhatItFound) {
    const struct {
        const char* document;
        const wchar_t* box;
        int posted;
    } cases[] = {
        {"", L"NoVersion", 0},
        {"version=<#1.2.0.0#>", L"NotUpdate", 0},
        {"version=<#1.1.0.0#>", L"NotUpdate", 0},
        {"version=\n<#1.3.0.0#>", L"", 1},  // line feeds go before the parse
    };
    for (const auto& c : cases) {
        Asked::boxes.clear();
        Asked::threads.clear();
        Asked::owners.clear();
        ScriptText("newversion.htm", c.document);
        update->StartUserCheck(main.get(), nullptr);
        ASSERT_TRUE(update->WaitForCheck(20000));
        // The check thread itself shows no box; the box arrives through the main window's queue.
        EXPECT_TRUE(Asked::boxes.empty());  // nothing on the check thread
        EXPECT_EQ(main.TakeUpdateReady(), c.posted) << c.document;
        Pump();
        if (*c.box) {
            EXPECT_EQ(Asked::boxes, std::vector<std::wstring>{c.box}) << c.document;
            EXPECT_EQ(Asked::threads, std::vector<DWORD>{GetCurrentThreadId()});
            // The box belongs to the main window and is shown on the test thread.
            EXPECT_EQ(Asked::owners, std::vector<HWND>{main.get()});
        } else {
            EXPECT_TRUE(Asked::boxes.empty()) << c.document;
        }
    }
    // The user check also fetches the switch file.
    EXPECT_TRUE(Exists(folder.file(L"cd.dat")));
}

TEST_F(UpdateEngine, UserCheckReadsTheOemAddress) {
    OemConfig.newVersion = ServerUrls.NewVersionUrl + L"?oem=1";
    ScriptText("newversion.htm", "version=<#1.3.0.0#>");
    update->StartUserCheck(main.get(), nullptr);
    ASSERT_TRUE(update->WaitForCheck(20000));
    EXPECT_EQ(main.TakeUpdateReady(), 1);
    // The OEM address, with its query, is the one requested, exactly once.
    EXPECT_EQ(testing_support::FixtureRequests("update", [&](const std::string& target) {
                  return target == prefix + "/snipvera/newversion.htm?oem=1";
              }).size(),
              1u);
}

}  // namespace
