// The real program, started from a private copy of its folder: a second
// start, the switches that start other programs, the user's ext.dll, the
// OEM title, a clean end, and an end while the last crash dump's upload
// stalls.
#include "ProgramRun.h"

#include "core/AppContext.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <optional>
#include <string>

namespace program_test {
namespace {

using testing_support::FixtureCall;
using testing_support::FixtureRequests;
using testing_support::FixtureUrl;
using testing_support::ReadFileBytes;

std::wstring BinFile(const std::wstring& name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

std::wstring ReadWideFile(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// The prefix's user data folder, as the program finds it.
std::wstring UserDataFile(const std::wstring& name) {
    InitAppDataFolder();
    return UserDataPath(name);
}

// What the program's runs add to the prefix's log from now on.
class LogSince {
public:
    LogSince() : before_(ReadFileBytes(UserDataFile(L"run.dat"))) {}
    std::string Added() const {
        const std::string after = ReadFileBytes(UserDataFile(L"run.dat"));
        EXPECT_GE(after.size(), before_.size());
        return after.size() >= before_.size() ? after.substr(before_.size()) : std::string();
    }

private:
    std::string before_;
};

// Closes the main window: the program ends with 0 and leaves nothing running.
void CloseCleanly(const ProgramRun& run, HWND wnd) {
    PostMessageW(wnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(), 0u);
    EXPECT_TRUE(run.WaitForAll());
}

// A setting of the user's Config.ini, restored (or removed again) when the
// test ends: the runs share the prefix's user data folder.
class UserSettingOverride {
public:
    UserSettingOverride(const wchar_t* key, const wchar_t* value)
        : key_(key), path_(UserDataFile(L"Config.ini")) {
        wchar_t old[64] = {};
        GetPrivateProfileStringW(L"Setting", key_, L"\x01", old, 64, path_.c_str());
        if (std::wstring(old) != L"\x01") old_ = old;
        EXPECT_TRUE(WritePrivateProfileStringW(L"Setting", key_, value, path_.c_str()));
    }
    ~UserSettingOverride() {
        WritePrivateProfileStringW(L"Setting", key_, old_ ? old_->c_str() : nullptr, path_.c_str());
    }
    UserSettingOverride(const UserSettingOverride&) = delete;
    UserSettingOverride& operator=(const UserSettingOverride&) = delete;

private:
    const wchar_t* key_;
    std::wstring path_;
    std::optional<std::wstring> old_;
};

// HKCU "Software\Snipvera" "UpDumpDay" (the dump the program handled last),
// restored (or removed again) when the test ends.
class UpDumpDayGuard {
public:
    UpDumpDayGuard() {
        DWORD value = 0;
        DWORD size = sizeof(value);
        if (RegGetValueW(HKEY_CURRENT_USER, kKey, L"UpDumpDay", RRF_RT_REG_DWORD, nullptr, &value, &size) ==
            ERROR_SUCCESS)
            old_ = value;
    }
    ~UpDumpDayGuard() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
        if (old_)
            RegSetValueExW(key, L"UpDumpDay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*old_), sizeof(*old_));
        else
            RegDeleteValueW(key, L"UpDumpDay");
        RegCloseKey(key);
    }
    UpDumpDayGuard(const UpDumpDayGuard&) = delete;
    UpDumpDayGuard& operator=(const UpDumpDayGuard&) = delete;
    // Seconds since 1970 that the program has not handled yet.
    DWORD UnhandledTime() const { return old_ == kTime ? kTime + 1 : kTime; }

private:
    static constexpr wchar_t kKey[] = L"Software\\Snipvera";
    // 2021-01-01 00:00:00 UTC.
    static constexpr DWORD kTime = 1609459200;
    std::optional<DWORD> old_;
};

void SetWriteTime(const std::wstring& path, DWORD unixSeconds) {
    const uint64_t ticks = (uint64_t{unixSeconds} + 11644473600ULL) * 10000000ULL;
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const core::UniqueFile file(
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
}

// The crash-dump uploads the statistics stand-in has received so far. The
// program's Config.ini cannot name a path segment, so these come without
// the test's own; only this test sends them.
size_t ErrorFileUploads() {
    return FixtureRequests("stat", [](const std::string& target) {
               return target.rfind("/errorfile.ashx", 0) == 0;
           }).size();
}

BOOL CALLBACK FindExceptBox(HWND wnd, LPARAM param) {
    if (WindowTitle(wnd) != L"except") return TRUE;
    *reinterpret_cast<bool*>(param) = true;
    return FALSE;
}

bool ExceptBoxShown(const TestDesktop& desktop) {
    bool found = false;
    EnumDesktopWindows(desktop.get(), &FindExceptBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(ProgramRun, ASecondStartRestoresTheMinimisedFirstAndEnds) {
    ProgramFolder folder;
    TestDesktop desktop;
    ProgramRun first(folder, desktop, L"");
    const HWND wnd = first.WaitForMainWindow();
    ASSERT_NE(wnd, nullptr);
    ShowWindow(wnd, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(wnd));

    ProgramRun second(folder, desktop, L"");
    EXPECT_EQ(second.WaitForExit(), 0u);
    EXPECT_FALSE(IsIconic(wnd));
    EXPECT_TRUE(GetWindowLongW(wnd, GWL_STYLE) & WS_VISIBLE);

    PostMessageW(wnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit(), 0u);
}

TEST(ProgramRun, UninstallStartsUninstInTheProgramFolder) {
    ProgramFolder folder;
    ASSERT_TRUE(CopyFileW(BinFile(L"stand_in_uninstaller.exe").c_str(), folder.file(L"uninst.exe").c_str(), FALSE));
    TestDesktop desktop;
    ProgramRun run(folder, desktop, L"/uninstall");
    EXPECT_EQ(run.WaitForExit(), 0u);
    ASSERT_TRUE(run.WaitForAll());
    const std::wstring ran = ReadWideFile(folder.file(L"uninst.ran"));
    const size_t lineEnd = ran.find(L'\n');
    ASSERT_NE(lineEnd, std::wstring::npos);
    EXPECT_NE(ran.find(L"uninst.exe"), std::wstring::npos);
    EXPECT_EQ(_wcsicmp(ran.substr(lineEnd + 1).c_str(), folder.path().c_str()), 0) << testing_support::ToUtf8(ran);
}

TEST(ProgramRun, InstallStartsTheProgramAgain) {
    ProgramFolder folder;
    TestDesktop desktop;
    ProgramRun run(folder, desktop, L"/install");
    EXPECT_EQ(run.WaitForExit(), 0u);
    const HWND wnd = run.WaitForMainWindow(run.processId());
    ASSERT_NE(wnd, nullptr);
    PostMessageW(wnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.WaitForAll());
}

// One run: the OEM product name is the main window's title, the user's
// ext.dll is loaded, and closing the window ends the process with 0 through
// the exit wait, which finds no thread left.
TEST(ProgramRun, OemTitleExtensionAndACleanEnd) {
    ProgramFolder folder;
    ASSERT_TRUE(WritePrivateProfileStringW(L"UI", L"ProductName", L"Cutout Studio", folder.file(L"oem.ini").c_str()));
    // Gone again however the test ends: later runs of the program in this
    // prefix must not load it.
    struct UserFile {
        std::wstring path;
        ~UserFile() { DeleteFileW(path.c_str()); }
    };
    const UserFile extension{UserDataFile(L"ext.dll")};
    const UserFile marker{UserDataFile(L"ext.loaded")};
    DeleteFileW(marker.path.c_str());
    ASSERT_TRUE(CopyFileW(BinFile(L"stand_in_extension.dll").c_str(), extension.path.c_str(), FALSE));
    const LogSince log;

    TestDesktop desktop;
    ProgramRun run(folder, desktop, L"");
    const HWND wnd = run.WaitForMainWindow();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(WindowTitle(wnd), L"Cutout Studio");
    const std::string loadedBy = ReadFileBytes(marker.path);
    ASSERT_EQ(loadedBy.size(), sizeof(DWORD));
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(loadedBy.data()), run.processId());

    CloseCleanly(run, wnd);
    const std::string thisRun = log.Added();
    EXPECT_NE(thisRun.find("start "), std::string::npos) << thisRun;
    EXPECT_EQ(thisRun.find("still running"), std::string::npos) << thisRun;
}

// Every language file of the program folder is the build's en.dat with a
// damaged header (an extension count of 2^31, which made the system's
// structured storage write past a table and end the process): the program
// starts without its texts, and the run's log says so once.
TEST(ProgramRun, ADamagedLanguageFileCountsAsMissingAndTheStartGoesOn) {
    ProgramFolder folder;
    const std::string damaged =
        ReadFileBytes(testing_support::SourcePath(L"tests\\core\\fixtures\\langfile-difat-count.dat"));
    ASSERT_FALSE(damaged.empty());
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(folder.file(L"language\\*.dat").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        EXPECT_TRUE(testing_support::WriteFileBytes(folder.file(std::wstring(L"language\\") + found.cFileName), damaged));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    const LogSince log;

    TestDesktop desktop;
    ProgramRun run(folder, desktop, L"");
    const HWND wnd = run.WaitForMainWindow();
    ASSERT_NE(wnd, nullptr);
    CloseCleanly(run, wnd);
    const std::string thisRun = log.Added();
    size_t lines = 0;
    for (size_t at = thisRun.find("language file damaged"); at != std::string::npos;
         at = thisRun.find("language file damaged", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << thisRun;
}

// The last crash dump goes up at start; the main window closes while the
// statistics host holds the upload's reply back far longer than the whole
// run may take. The exit wait gives up on the upload and ends the process
// with 0: no crash box, no fresh dump over the old one.
TEST(ProgramRun, ClosingDuringAStalledDumpUploadEndsCleanly) {
    const std::wstring stat = FixtureUrl("stat");
    ASSERT_FALSE(stat.empty()) << "the statistics stand-in is not running";
    ProgramFolder folder;
    ASSERT_TRUE(WritePrivateProfileStringW(L"Hosts", L"Stat", stat.substr(7).c_str(), folder.file(L"Config.ini").c_str()));
    const UserSettingOverride sendAction(L"SendAction", L"1");
    const UpDumpDayGuard upDumpDay;
    std::string dump(8000, '\0');
    for (size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"Error.tmp"), dump));
    SetWriteTime(folder.file(L"Error.tmp"), upDumpDay.UnhandledTime());

    constexpr int kStallSeconds = 2 * ProgramRun::kLimitMs / 1000;
    const std::string script = R"({"path":"/errorfile.ashx","replies":[{"stall":)" + std::to_string(kStallSeconds) + "}]}";
    ASSERT_NE(FixtureCall("stat", "POST", "/__script", script).find("true"), std::string::npos);
    const size_t uploadsBefore = ErrorFileUploads();
    const LogSince log;

    TestDesktop desktop;
    ProgramRun run(folder, desktop, L"");
    const HWND wnd = run.WaitForMainWindow();
    ASSERT_NE(wnd, nullptr);
    // The stand-in records a request once its body has arrived; it has no
    // event to wait for.
    const ULONGLONG deadline = GetTickCount64() + ProgramRun::kLimitMs;
    while (ErrorFileUploads() == uploadsBefore && GetTickCount64() < deadline) Sleep(20);
    ASSERT_GT(ErrorFileUploads(), uploadsBefore) << "the dump was not uploaded";

    PostMessageW(wnd, WM_CLOSE, 0, 0);
    const DWORD exitCode = run.WaitForExit();
    EXPECT_FALSE(ExceptBoxShown(desktop));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(run.WaitForAll());
    EXPECT_EQ(ReadFileBytes(folder.file(L"Error.tmp")), dump) << "a new dump was written";
    const std::string thisRun = log.Added();
    EXPECT_NE(thisRun.find("exit: one-shot threads still running"), std::string::npos) << thisRun;
}

}  // namespace
}  // namespace program_test
