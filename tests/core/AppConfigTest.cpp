/*
 * Tests CAppConfig and the global AppConfig against real INI files. Each test builds a Folders to
 * point the program and user folders at fresh temporary folders, writes values with the Win32
 * profile API, then calls LoadSettings or a setter and checks both the fields and the files. The
 * settings keys are split between the two Config.ini files: some are read from the user file and
 * some from the program file, and the setters write to the user file. The language checks run the
 * code-to-LCID table both ways and follow a saved language through LoadLanguageCode.
 */
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::TempFolder;

// A program folder and a user data folder of the test's own.
struct Folders {
    TempFolder program;
    TempFolder user;
    // Points the process-wide AppFolder and UserDataFolder at the two temporary folders, so any
    // CAppConfig built afterwards resolves its Config.ini paths here; Folders does not restore
    // them, so each test that reads files builds its own Folders first.
    Folders() {
        // lstrcpynW stops at MAX_PATH characters including the terminator, the size of the fixed
        // AppFolder array.
        lstrcpynW(AppFolder, program.path().c_str(), MAX_PATH);
        UserDataFolder = user.path();
    }
    std::wstring userFile() const { return user.file(L"Config.ini"); }
    std::wstring programFile() const { return program.file(L"Config.ini"); }
};

// A failing ASSERT_TRUE in a void helper returns only from this helper, so the calling test
// carries on after reporting the failure.
void WriteValue(const std::wstring& file, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, file.c_str()));
}

// Gives "<absent>" when the file or key is missing, so a test can tell an unwritten key from an
// empty one; longer values are cut to the 63 characters the buffer holds.
std::wstring ReadValue(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    wchar_t buffer[64] = {};
    GetPrivateProfileStringW(section, key, L"<absent>", buffer, 64, file.c_str());
    return buffer;
}

TEST(AppConfig, DefaultsBeforeTheRemoteConfiguration) {
    const CAppConfig config;
    EXPECT_TRUE(config.open);
    EXPECT_EQ(config.batchCount, 50);
    // An ordinary photo must pass until the service says otherwise: 20 MB.
    EXPECT_EQ(config.fileSize, 20971520);
    // The text is fileSize in megabytes with two decimals: 20971520 / 1048576 = 20.00.
    EXPECT_EQ(config.fileSizeText, L"20.00MB");
    EXPECT_EQ(config.mattingUrl, "http://matting.snipvera.invalid/snipvera/cutout.py");
    EXPECT_FALSE(config.remoteConfigThread);
}

TEST(AppConfig, LoadWithoutFilesGivesTheDefaults) {
    Folders folders;
    CAppConfig config;
    // Cleared first so the test shows that LoadSettings itself sets the flag.
    config.loaded = false;
    config.LoadSettings();
    EXPECT_TRUE(config.loaded);
    EXPECT_EQ(config.userConfigPath, folders.userFile());
    EXPECT_EQ(config.appConfigPath, folders.programFile());
    // With neither file present, each of these comes from the built-in default.
    EXPECT_EQ(config.sendAction, 1);
    EXPECT_EQ(config.timestamp, 1);
    EXPECT_EQ(config.heightQualityJPG, 0);
    EXPECT_EQ(config.alpha, 1);
    EXPECT_EQ(config.enableShadow, 1);
    EXPECT_EQ(config.showDlgBorder, 0);
    EXPECT_EQ(config.mattingUrl, "http://matting.snipvera.invalid/snipvera/cutout.py");
}

TEST(AppConfig, IsConfigLoadedTellsTheLoadedFlag) {
    Folders folders;
    // IsConfigLoaded reads the global AppConfig, not a local instance.
    AppConfig.loaded = false;
    EXPECT_FALSE(IsConfigLoaded());
    AppConfig.LoadSettings();
    EXPECT_TRUE(IsConfigLoaded());
}

TEST(AppConfig, EachKeyIsReadFromItsOwnFile) {
    Folders folders;
    // Every key in both files, with values that tell the files apart.
    for (const wchar_t* key : {L"SendAction", L"Timestamp", L"HeightQualityJPG", L"Alpha", L"EnableShadow",
                               L"ShowDlgBorder"}) {
        WriteValue(folders.userFile(), L"Setting", key, L"7");
        WriteValue(folders.programFile(), L"Setting", key, L"9");
    }
    CAppConfig config;
    config.LoadSettings();
    // 7 comes from the user file and 9 from the program file, so the first four keys are read from
    // the user file and the last two from the program file, even when the user file also has them.
    EXPECT_EQ(config.sendAction, 7);
    EXPECT_EQ(config.timestamp, 7);
    EXPECT_EQ(config.heightQualityJPG, 7);
    EXPECT_EQ(config.alpha, 7);
    EXPECT_EQ(config.enableShadow, 9);
    EXPECT_EQ(config.showDlgBorder, 9);
}

TEST(AppConfig, NumbersAreTheirLeadingDigits) {
    Folders folders;
    WriteValue(folders.userFile(), L"Setting", L"Timestamp", L"12abc");
    WriteValue(folders.userFile(), L"Setting", L"Alpha", L"off");
    CAppConfig config;
    config.LoadSettings();
    // Only the leading digits count: "12abc" gives 12, and "off", with no digits, gives 0 rather
    // than the default 1.
    EXPECT_EQ(config.timestamp, 12);
    EXPECT_EQ(config.alpha, 0);
}

TEST(AppConfig, SettersWriteTheUserFile) {
    Folders folders;
    CAppConfig config;  // not loaded: the setters build the path themselves
    config.SetAlpha(true);
    config.SetTimestamp(0);
    config.SetHeightQualityJPG(1);
    EXPECT_EQ(config.alpha, 1);
    EXPECT_EQ(config.timestamp, 0);
    EXPECT_EQ(config.heightQualityJPG, 1);
    EXPECT_EQ(ReadValue(folders.userFile(), L"Setting", L"Alpha"), L"1");
    EXPECT_EQ(ReadValue(folders.userFile(), L"Setting", L"Timestamp"), L"0");
    EXPECT_EQ(ReadValue(folders.userFile(), L"Setting", L"HeightQualityJPG"), L"1");
    // false is stored as "0", and the program file never gets the key, so this setting lives in
    // the user file alone.
    config.SetAlpha(false);
    EXPECT_EQ(ReadValue(folders.userFile(), L"Setting", L"Alpha"), L"0");
    EXPECT_EQ(ReadValue(folders.programFile(), L"Setting", L"Alpha"), L"<absent>");

    CAppConfig reloaded;
    // A fresh object reading the user file sees what the setters wrote.
    reloaded.LoadSettings();
    EXPECT_EQ(reloaded.alpha, 0);
    EXPECT_EQ(reloaded.timestamp, 0);
    EXPECT_EQ(reloaded.heightQualityJPG, 1);
}

TEST(AppConfig, WriteIntSettingReportsTheWrite) {
    Folders folders;
    CAppConfig config;
    config.LoadSettings();
    // WriteIntSetting takes any section and key, stores signed values as text, and reports whether
    // the write succeeded.
    EXPECT_TRUE(config.WriteIntSetting(L"main", L"HasNewInstaller", -3));
    EXPECT_EQ(ReadValue(folders.userFile(), L"main", L"HasNewInstaller"), L"-3");
    config.SetSendAction(0);
    EXPECT_EQ(config.sendAction, 0);
    EXPECT_EQ(ReadValue(folders.userFile(), L"Setting", L"SendAction"), L"0");

    // A Config.ini inside a folder that does not exist cannot be written, and WriteIntSetting
    // returns false for that.
    config.userConfigPath = folders.user.file(L"no such folder\\Config.ini");
    EXPECT_FALSE(config.WriteIntSetting(L"Setting", L"Alpha", 1));
}

TEST(AppConfig, SetLanguageSavesTheLcidForBothStarts) {
    // Pairs of language code and LCID; 0 and 437 both map to 1033.
    const std::pair<int, int> cases[] = {
        {860, 1046},  {863, 1036},  {864, 9217},  {866, 1049}, {932, 1041}, {936, 2052},
        {950, 1028},  {1057, 1057}, {1141, 1031}, {1145, 1034}, {1361, 1042}, {0, 1033}, {437, 1033},
    };
    // 1033 maps back to 0, so 437 is the one code that does not survive the round trip.
    for (const auto& [code, lcid] : cases) {
        EXPECT_EQ(LcidFromLanguageCode(code), lcid) << code;
        // The inverse of the start-up table: the saved LCID selects the same language.
        EXPECT_EQ(LanguageCodeFromLcid(lcid, -1), code == 437 ? 0 : code) << code;
    }

    Folders folders;
    CAppConfig config;
    config.LoadSettings();
    // 932 becomes LCID 1041, written both under [Setting] in the user Config.ini and under [LANG]
    // in the program folder's oem.ini.
    config.SetLanguage(932);
    EXPECT_EQ(ReadValue(folders.userFile(), L"Setting", L"LCID"), L"1041");
    EXPECT_EQ(ReadValue(folders.program.file(L"oem.ini"), L"LANG", L"LCID"), L"1041");
    // Set to another code so that LoadLanguageCode has to read the saved 1041 to arrive at 932.
    LanguageCode = 936;
    LoadLanguageCode();
    EXPECT_EQ(LanguageCode, 932);
}

TEST(AppConfig, MattingAddressFromTheProgramFolderHosts) {
    Folders folders;
    WriteValue(folders.programFile(), L"Hosts", L"Matting", L"http://127.0.0.1:8123/snipvera/cutout.py");
    // The matting address is read from [Hosts] in the program folder's Config.ini; the same key in
    // the user file must not win.
    WriteValue(folders.userFile(), L"Hosts", L"Matting", L"http://user.invalid/");  // not a user setting
    CAppConfig config;
    config.LoadSettings();
    EXPECT_EQ(config.mattingUrl, "http://127.0.0.1:8123/snipvera/cutout.py");
}

}  // namespace
