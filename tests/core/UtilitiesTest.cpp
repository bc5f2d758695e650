/*
 * Checks the helpers of core/Utilities against fixed cases and against the running system: size
 * texts and their buffer limit, version comparison, file sizes with and without shared opens, the
 * microsecond clock, purging the data folder, and the OS questions. Several tests set process-wide
 * globals (AppFolder, UserDataFolder, the current directory) and leave them set, so later tests in
 * the process see those values.
 */
#include "core/AppContext.h"
#include "core/Utilities.h"

#include "TestSupport.h"
#include "core/Handles.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

namespace {

using testing_support::TempFolder;

TEST(Utilities, SizeTextBoundaries) {
    TempFolder noLanguage;  // no language file: the "Byte" text is empty
    // lstrcpynW caps the copy at MAX_PATH characters including the terminator, so a long temp path
    // is cut rather than overrunning AppFolder.
    lstrcpynW(AppFolder, noLanguage.path().c_str(), MAX_PATH);
    struct Case {
        uint64_t size;
        const wchar_t* text;
    };
    // The unit changes only above a power of 1024: 1024 stays bytes, 1025 becomes 1025/1024 =
    // 1.00KB, and 1048576 is still 1048576/1024 = 1024.00KB until one byte more makes it 1.00MB;
    // 20971520 is 20 × 1048576, so 20.00MB.
    const Case cases[] = {
        {0, L"0"},
        {1024, L"1024"},
        {1025, L"1.00KB"},
        {1048576, L"1024.00KB"},
        {1048577, L"1.00MB"},
        {20971520, L"20.00MB"},
        {1073741824ull, L"1024.00MB"},
        {1073741825ull, L"1.00GB"},
        {5ull * 1073741824ull, L"5.00GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(SizeText(c.size), c.text) << c.size;
}

TEST(Utilities, SizeTextNeverOverrunsTheBuffer) {
    wchar_t buffer[6];
    wmemset(buffer, L'#', 6);
    // The expected "20." shows the limit of 8 is counted in bytes: four wide characters, three of
    // text plus the terminator. The two untouched '#' slots at the end show nothing is written
    // past that.
    EXPECT_EQ(SizeText(20971520, buffer, 8), 1);  // room for 3 characters and the zero
    EXPECT_EQ(std::wstring(buffer), L"20.");
    EXPECT_EQ(buffer[5], L'#');
}

TEST(Utilities, CompareVersions) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int result;
    };
    // Parts compare as numbers, not text ("2" < "10"). A part that is not a number counts as 0, so
    // "1.2.x" equals "1.2" and "1.a" equals "1.0". Trailing zero parts change nothing.
    const Case cases[] = {
        {L"1.0.10", L"1.0.9", 1},  {L"1.2", L"1.2.0.0", 0}, {L"1.2", L"1.2.0.1", -1}, {L"2", L"10", -1},
        {L"1.2.0.1", L"1.2", 1},   {L"1.2.0.0", L"1.2", 0}, {L"1.2.x", L"1.2", 0},    {L"", L"", 0},
        {L"3.1", L"3.1", 0},       {L"1.a", L"1.0", 0},     {L"0.9", L"1", -1},
        {L"1.0000000000000000000002", L"1.0", 0},  // over-long parts are cut, never overrun
        // A missing part counts as 0, also against a negative one (a damaged
        // version document): otherwise "1" > "1.0" > "1.-1" > "1" went round.
        {L"1", L"1.-1", 1},        {L"1.-1", L"1", -1},     {L"", L"-1.0.7", 1},  {L"1.0.-3", L"1", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << L" vs " << c.b;
}

TEST(Utilities, FileSizeAndSharing) {
    TempFolder folder;
    const std::wstring path = folder.file(L"sized.bin");
    ASSERT_TRUE(testing_support::WriteFileBytes(path, std::string(12345, 'x')));
    EXPECT_EQ(GetFileSize64(path, true), 12345u);
    EXPECT_EQ(GetFileSize64(path, false), 12345u);
    // A missing file gives 0, which cannot be told apart from an empty one.
    EXPECT_EQ(GetFileSize64(folder.file(L"missing.bin"), true), 0u);
    // Held open for writing by someone else: only the shared open succeeds.
    core::UniqueFile writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer);
    EXPECT_EQ(GetFileSize64(path, true), 12345u);
    // The unshared open fails against the writer's handle, and that failure also comes back as 0
    // rather than as an error.
    EXPECT_EQ(GetFileSize64(path, false), 0u);
}

TEST(Utilities, TimeMicrosIsUnixTimeInMicroseconds) {
    // time() truncates to whole seconds, so before is rounded down and after is rounded up by a
    // full second. Together they bracket the call whatever the sub-second part is.
    const uint64_t before = static_cast<uint64_t>(time(nullptr)) * 1000000ull;
    const uint64_t now = GetTimeMicros();
    const uint64_t after = static_cast<uint64_t>(time(nullptr) + 1) * 1000000ull;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(Utilities, PurgeDataFolderDeletesOnlyFilesOfDataFolder) {
    TempFolder folder;
    UserDataFolder = folder.path();
    const std::wstring data = folder.file(L"data");
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((data + L"\\keep").c_str(), nullptr));
    ASSERT_TRUE(testing_support::WriteFileBytes(data + L"\\1700000000000000", "png"));
    ASSERT_TRUE(testing_support::WriteFileBytes(data + L"\\other.tmp", "x"));
    ASSERT_TRUE(testing_support::WriteFileBytes(data + L"\\keep\\inner", "x"));
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"Config.ini"), "x"));

    // Only files lying directly in data are removed: both the digits-only name and other.tmp go,
    // while the file inside the subfolder and Config.ini beside data stay.
    PurgeDataFolder();

    EXPECT_FALSE(PathFileExistsW((data + L"\\1700000000000000").c_str()));
    EXPECT_FALSE(PathFileExistsW((data + L"\\other.tmp").c_str()));
    EXPECT_TRUE(PathFileExistsW((data + L"\\keep\\inner").c_str()));
    EXPECT_TRUE(PathFileExistsW(folder.file(L"Config.ini").c_str()));
}

TEST(Utilities, PurgeDataFolderDoesNothingWithoutUserDataFolder) {
    // With an empty folder the pattern would be "\data\*.*" at the drive's root.
    TempFolder folder;
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    // The current directory is moved onto the temp folder's drive, so a rooted pattern such as
    // "\data\*.*" would resolve to that drive's root.
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
    wchar_t root[4] = {};
    lstrcpynW(root, folder.path().c_str(), 4);  // "C:\"
    const std::wstring rootData = std::wstring(root) + L"data";
    // created records whether this test made the root data folder, so only a folder it made is
    // removed afterwards.
    const bool created = CreateDirectoryW(rootData.c_str(), nullptr);
    const std::wstring victim = rootData + L"\\snipvera-purge-victim.txt";
    ASSERT_TRUE(testing_support::WriteFileBytes(victim, "precious"));

    UserDataFolder.clear();
    PurgeDataFolder();

    EXPECT_TRUE(PathFileExistsW(victim.c_str()));
    DeleteFileW(victim.c_str());
    if (created) RemoveDirectoryW(rootData.c_str());
    // The previous directory is restored so later tests resolve relative paths as before.
    SetCurrentDirectoryW(previous);
}

TEST(Utilities, OperatingSystemTests) {
    // Each answer against another question to the system, so the case holds
    // on a 32- or 64-bit system alike.
    OSVERSIONINFOEXW vista{};
    vista.dwOSVersionInfoSize = sizeof(vista);
    vista.dwMajorVersion = 6;
    const DWORDLONG atLeast = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    // The reference check asks whether the major version is at least 6; IsPreVista must give its
    // negation.
    EXPECT_EQ(IsPreVista(), !VerifyVersionInfoW(&vista, VER_MAJORVERSION, atLeast));
    // Only a 32-bit process on a 64-bit system has a WOW64 system folder.
    wchar_t folder[MAX_PATH] = {};
    EXPECT_EQ(IsWow64(), GetSystemWow64DirectoryW(folder, MAX_PATH) != 0);
}

}  // namespace
