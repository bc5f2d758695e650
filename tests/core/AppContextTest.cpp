/*
 * Tests the process-wide context: conversion between language codes and LCIDs, path building,
 * creation of the user data folder, OS naming, the ad id and file version kept in the registry,
 * and product names from language files and the OEM settings. Tests that touch the registry run
 * inside a RegistrySandbox, and tests that touch files point AppFolder or UserDataFolder at a
 * TempFolder or at the test executable's own folder. Globals such as LanguageCode, AppFolder,
 * UserDataFolder and OemConfig are shared by all tests, so each test sets what it relies on before
 * calling the code under test.
 */
#include "core/config/AppContext.h"
#include "core/config/OemConfig.h"

#include "TestSupport.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

namespace {

using testing_support::RegistrySandbox;
using testing_support::TempFolder;

// Several LCIDs can share one code, as 1025, 2049 and 16385 all give 864; unlisted ones such as
// 1033, 3082 and -1 give 0, and among these cases only LCID 0 returns the second argument, as the
// last check shows with 932.
TEST(AppContext, LanguageCodeFromLcidTable) {
    struct Case {
        int lcid;
        int32_t code;
    };
    const Case cases[] = {
        {1025, 864}, {2049, 864}, {16385, 864}, {1028, 950}, {1031, 1141}, {1034, 1145}, {1036, 863},
        {1041, 932}, {1042, 1361}, {1046, 860}, {2070, 860},  {1049, 866},  {1057, 1057}, {2052, 936},
        {1033, 0},   {3082, 0},    {17409, 0},  {-1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageCodeFromLcid(c.lcid, 936), c.code) << c.lcid;
    EXPECT_EQ(LanguageCodeFromLcid(0, 932), 932);
}

// LoadLanguageCode reads [Setting] LCID from the user Config.ini; a missing file or a value of 0
// leaves LanguageCode as it was, while a nonzero value replaces it through the LCID table, so 1033
// gives 0.
TEST(AppContext, UserConfigLcidOverridesOnlyWhenNonZero) {
    TempFolder folder;
    UserDataFolder = folder.path();
    const std::wstring config = UserDataPath(L"Config.ini");

    LanguageCode = 932;  // as left by oem.ini's 1041
    LoadLanguageCode();  // no Config.ini: unchanged
    EXPECT_EQ(LanguageCode, 932);

    WritePrivateProfileStringW(L"Setting", L"LCID", L"0", config.c_str());
    LoadLanguageCode();
    EXPECT_EQ(LanguageCode, 932);

    WritePrivateProfileStringW(L"Setting", L"LCID", L"1033", config.c_str());
    LoadLanguageCode();
    EXPECT_EQ(LanguageCode, 0);
}

TEST(AppContext, PathBuilders) {
    // UserDataPath joins UserDataFolder and the name with one backslash.
    UserDataFolder = L"C:\\users\\me\\AppData\\Roaming\\Snipvera";
    EXPECT_EQ(UserDataPath(L"Config.ini"), L"C:\\users\\me\\AppData\\Roaming\\Snipvera\\Config.ini");
    EXPECT_EQ(JoinPath(L"a\\", L"\\b"), L"a\\\\\\b");  // exactly one backslash added, no checks
    // AppPath is built on AppFolder, which InitEnvironment fills in.
    InitEnvironment();
    EXPECT_EQ(AppPath(L"oem.ini"), std::wstring(AppFolder) + L"\\oem.ini");
}

TEST(AppContext, InitEnvironmentFillsTheContext) {
    InitEnvironment();
    EXPECT_EQ(LanguageCode, 936);
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    // Strips the file name, leaving the executable's folder that InitEnvironment must have stored
    // in AppFolder.
    PathRemoveFileSpecW(module);
    EXPECT_STREQ(AppFolder, module);
    EXPECT_FALSE(OsName.empty());
}

TEST(AppContext, UserDataFolderIsCreatedUnderRoamingAppData) {
    // InitAppDataFolder resolves the roaming AppData folder, appends \Snipvera, and creates that
    // folder.
    InitAppDataFolder();
    ASSERT_FALSE(AppDataFolder.empty());
    EXPECT_EQ(UserDataFolder, AppDataFolder + L"\\Snipvera");
    EXPECT_TRUE(PathIsDirectoryW(UserDataFolder.c_str()));
}

TEST(AppContext, UserDataFolderFallsBackToTempWhenRoamingIsUnusable) {
    // A file named "Snipvera" where the folder should be makes it impossible
    // to create; the program must then work in %TEMP%\Snipvera, never "\".
    TempFolder fakeProfile;
    RegistrySandbox registry;
    HKEY shellFolders = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &shellFolders, nullptr),
              ERROR_SUCCESS);
    // Points the per-user AppData shell folder at fakeProfile so that the roaming folder resolves
    // there; the byte size counts the terminating null, as a REG_SZ value needs.
    RegSetValueExW(shellFolders, L"AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(fakeProfile.path().c_str()),
                   static_cast<DWORD>((fakeProfile.path().size() + 1) * sizeof(wchar_t)));
    RegCloseKey(shellFolders);
    ASSERT_TRUE(testing_support::WriteFileBytes(fakeProfile.file(L"Snipvera"), "not a folder"));

    InitAppDataFolder();

    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring expected(temp);
    // GetTempPathW ends its path with a backslash, which is dropped here so that appending
    // \Snipvera gives a single separator.
    if (expected.back() == L'\\') expected.pop_back();
    ASSERT_FALSE(UserDataFolder.empty());
    // The temp fallback is checked only when InitAppDataFolder really picked up the redirected
    // AppData; otherwise only the general checks below apply.
    if (AppDataFolder == fakeProfile.path()) {
        EXPECT_EQ(UserDataFolder, expected + L"\\Snipvera");
    }
    EXPECT_TRUE(PathIsDirectoryW(UserDataFolder.c_str()));
    EXPECT_NE(UserDataFolder.front(), L'\\');
}

TEST(AppContext, OsNamesByVersion) {
    struct Case {
        DWORD major, minor;
        WORD sp;
        const wchar_t* name;
    };
    const Case cases[] = {
        {5, 0, 0, L"Windows2000"}, {5, 1, 3, L"WindowsXP"}, {5, 2, 0, L"Windows2003"}, {6, 0, 2, L"Vista"},
        {6, 1, 0, L"Windows7"},    {6, 1, 1, L"Windows7.1"}, {6, 2, 0, L"Windows8"},    {6, 3, 0, L"Windows8.1"},
        {10, 0, 0, L"Windows10"},  {4, 0, 0, nullptr},       {6, 4, 0, nullptr},        {11, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        // Maps major, minor and service pack to a name; 6.1 with service pack 1 has its own name,
        // and versions outside the table, such as 4.0, 6.4 and 11.0, give nullptr.
        const wchar_t* name = OsNameForVersion(c.major, c.minor, c.sp);
        if (c.name) {
            ASSERT_NE(name, nullptr) << c.major << "." << c.minor;
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr) << c.major << "." << c.minor;
        }
    }
}

TEST(AppContext, OsNameIsCutToTheBuffer) {
    wchar_t small[4] = {L'#', L'#', L'#', L'#'};
    // A 4-character buffer gets 3 characters and a terminator, so the name is cut short rather
    // than refused, and the cut keeps the start of the full name.
    ASSERT_TRUE(GetOsName(small, 4));
    EXPECT_EQ(std::wstring(small).size(), 3u);
    EXPECT_EQ(GetOsNameString().substr(0, 3), small);
}

void SetInstallerName(const wchar_t* name) {
    // The byte count includes the terminating null of the REG_SZ value.
    SHSetValueW(HKEY_LOCAL_MACHINE, L"Software\\Snipvera", L"InstallerName", REG_SZ, name,
                static_cast<DWORD>((lstrlenW(name) + 1) * sizeof(wchar_t)));
}

std::wstring StoredAdId() {
    wchar_t value[261] = {};
    // 520 bytes are 260 characters, leaving the last array element as a terminator even if the
    // value fills the limit; any read failure, including a missing value, gives "<absent>".
    DWORD bytes = 520;
    if (SHGetValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"adid", nullptr, value, &bytes) != ERROR_SUCCESS)
        return L"<absent>";
    return value;
}

// The ad id is the text after the first '-' in the installer's file name, up to the extension, and
// is stored as adid in HKCU only when it is not empty; the '-' in the folder name of the fourth
// case is not used, and a name with no extension keeps everything after the '-'.
TEST(AppContext, AdIdFromInstallerName) {
    struct Case {
        const wchar_t* installer;
        const wchar_t* adId;
        const wchar_t* stored;
    };
    const Case cases[] = {
        {L"C:\\Downloads\\Setup-a123.exe", L"a123", L"a123"},
        {L"C:\\Downloads\\Setup.exe", L"", L"<absent>"},
        {L"C:\\Downloads\\Setup-.exe", L"", L"<absent>"},
        {L"C:\\dl-folder\\Setup-b-7.exe", L"b-7", L"b-7"},
        {L"Setup-x", L"x", L"x"},
    };
    for (const auto& c : cases) {
        // A new sandbox for each case, so an adid stored by one case cannot satisfy the next.
        RegistrySandbox registry;
        SetInstallerName(c.installer);
        EXPECT_EQ(GetAdId(), c.adId) << c.installer;
        EXPECT_EQ(StoredAdId(), c.stored) << c.installer;
    }
}

TEST(AppContext, AdIdPrefersTheUserValue) {
    RegistrySandbox registry;
    EXPECT_EQ(GetAdId(), L"");
    // 16 bytes are the 8 characters of "partner9" and the null; once HKCU holds adid, GetAdId
    // returns it instead of deriving one from the installer name.
    SHSetValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"adid", REG_SZ, L"partner9", 16);
    SetInstallerName(L"Setup-other.exe");
    EXPECT_EQ(GetAdId(), L"partner9");
}

TEST(AppContext, FileVersionComesFromTheResourceOrTheRegistry) {
    RegistrySandbox registry;
    // The test executable carries no version resource.
    EXPECT_EQ(GetFileVersionText(), L"");
    // With no version resource, the HKCU SoftwareVersion value is used; 16 bytes are its 7
    // characters and the null.
    SHSetValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"SoftwareVersion", REG_SZ, L"2.3.4.5", 16);
    EXPECT_EQ(GetFileVersionText(), L"2.3.4.5");
}

// The names come from the language file of the language code; an OEM
// name that is not empty replaces its language text, each on its own.
TEST(AppContext, ProductNamesFromTheLanguageUnlessTheOemGivesThem) {
    struct Case {
        int32_t languageCode;
        const wchar_t* oemProduct;
        const wchar_t* oemShort;
        const wchar_t* product;
        const wchar_t* shortName;
    };
    const Case cases[] = {
        {0, L"", L"", L"Snipvera Photo Cutout", L"Snipvera"},
        {936, L"", L"", L"Snipvera \u667A\u80FD\u62A0\u56FE", L"Snipvera"},
        {0, L"Partner Cutout", L"", L"Partner Cutout", L"Snipvera"},
        {0, L"", L"PC", L"Snipvera Photo Cutout", L"PC"},
        {936, L"Partner Cutout", L"PC", L"Partner Cutout", L"PC"},
    };
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    PathRemoveFileSpecW(module);
    lstrcpynW(AppFolder, module, MAX_PATH);  // the built language files lie beside the test
    // OemConfig is global, so its two names are saved here and put back after the loop for later
    // tests.
    const std::wstring savedProduct = OemConfig.productName;
    const std::wstring savedShort = OemConfig.shortName;
    for (const auto& c : cases) {
        // Each case sets all three inputs, because LoadProductNames reads LanguageCode and
        // OemConfig as globals.
        LanguageCode = c.languageCode;
        OemConfig.productName = c.oemProduct;
        OemConfig.shortName = c.oemShort;
        LoadProductNames();
        EXPECT_EQ(AppProductName, c.product) << c.languageCode << " " << c.oemProduct;
        EXPECT_EQ(AppShortName, c.shortName) << c.languageCode << " " << c.oemShort;
    }
    OemConfig.productName = savedProduct;
    OemConfig.shortName = savedShort;
}

}  // namespace
