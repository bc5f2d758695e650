/*
 * Tests COemConfig against an oem.ini written into a temporary program folder. The cases are the
 * defaults with no file, every key and its length limit, empty values leaving fields alone, the
 * start language, clearing OpenOfficial, and the skin resource of the test executable.
 * ProgramFolder points the shared AppFolder at the temporary folder and reloads the server URLs,
 * so each test that reads oem.ini builds one first.
 */
#include "core/config/AppContext.h"
#include "core/config/OemConfig.h"
#include "services/ServerUrls.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::TempFolder;

// The TempFolder member is built before this body runs, so its path exists when it is copied into
// AppFolder (at most MAX_PATH characters with the zero). InitServerUrls then sets
// ServerUrls.ToolPageUrl, which Load gives to line when no Line key is present.
struct ProgramFolder {
    TempFolder folder;
    ProgramFolder() {
        lstrcpynW(AppFolder, folder.path().c_str(), MAX_PATH);
        InitServerUrls();
    }
    std::wstring oem() const { return folder.file(L"oem.ini"); }
    // WritePrivateProfileStringW creates oem.ini on the first write. An ASSERT failure inside this
    // helper returns only from the helper, and the calling test goes on.
    void Write(const wchar_t* section, const wchar_t* key, const std::wstring& value) const {
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, value.c_str(), oem().c_str()));
    }
};

// With no oem.ini, partnerId and every text field are empty and line is the tool page URL. Of the
// flags, only openOfficial is off.
TEST(OemConfig, NoFileGivesTheDefaults) {
    ProgramFolder program;
    COemConfig oem;
    oem.Load();
    EXPECT_STREQ(oem.partnerId, L"");
    for (const std::wstring* text : {&oem.newVersion, &oem.updateText, &oem.titleLogo, &oem.titleText,
                                     &oem.aboutLogo, &oem.productName, &oem.shortName, &oem.companyName,
                                     &oem.officialSite, &oem.dlgBgImage, &oem.tutorials})
        EXPECT_TRUE(text->empty()) << *text;
    EXPECT_FALSE(ServerUrls.ToolPageUrl.empty());
    EXPECT_EQ(oem.line, ServerUrls.ToolPageUrl);
    EXPECT_TRUE(oem.showOfficial);
    EXPECT_FALSE(oem.openOfficial);
    EXPECT_TRUE(oem.showPrivacy);
    EXPECT_TRUE(oem.showTool);
}

TEST(OemConfig, EveryKeyIsRead) {
    ProgramFolder program;
    program.Write(L"Partner", L"Id", L"partner-0123456789");  // 18 characters
    program.Write(L"Partner", L"NewVersion", L"http://127.0.0.1/newversion.htm");
    program.Write(L"Partner", L"Update", L"update text");
    program.Write(L"URL", L"Line", L"http://line.invalid/");
    program.Write(L"UI", L"TitleLogo", L"logo.png");
    program.Write(L"UI", L"TitleText", L"Title");
    program.Write(L"UI", L"AboutLogo", L"about.png");
    program.Write(L"UI", L"ProductName", L"Partner Cutout");
    program.Write(L"UI", L"ShortName", L"Cutout");
    program.Write(L"UI", L"CompanyName", L"Partner Ltd");
    program.Write(L"UI", L"OfficialSite", L"http://partner.invalid/");
    program.Write(L"UI", L"DlgBgImage", std::wstring(300, L'b'));
    program.Write(L"UI", L"ShowOfficial", L"0");
    program.Write(L"UI", L"ShowPrivacy", L"0");
    program.Write(L"Other", L"OpenOfficial", L"1");
    program.Write(L"Other", L"Tutorials", L"http://tutorials.invalid/");
    program.Write(L"Other", L"ShowTool", L"2");  // any non-zero value is true
    COemConfig oem;
    oem.Load();
    EXPECT_STREQ(oem.partnerId, L"partner-0123456");  // cut to 15
    EXPECT_EQ(oem.newVersion, L"http://127.0.0.1/newversion.htm");
    EXPECT_EQ(oem.updateText, L"update text");
    EXPECT_EQ(oem.line, L"http://line.invalid/");
    EXPECT_EQ(oem.titleLogo, L"logo.png");
    EXPECT_EQ(oem.titleText, L"Title");
    EXPECT_EQ(oem.aboutLogo, L"about.png");
    EXPECT_EQ(oem.productName, L"Partner Cutout");
    EXPECT_EQ(oem.shortName, L"Cutout");
    EXPECT_EQ(oem.companyName, L"Partner Ltd");
    EXPECT_EQ(oem.officialSite, L"http://partner.invalid/");
    EXPECT_EQ(oem.dlgBgImage, std::wstring(259, L'b'));  // cut to 259
    EXPECT_FALSE(oem.showOfficial);
    EXPECT_FALSE(oem.showPrivacy);
    EXPECT_TRUE(oem.openOfficial);
    EXPECT_EQ(oem.tutorials, L"http://tutorials.invalid/");
    EXPECT_TRUE(oem.showTool);

    // Load can be called again on the same object, and it sets ShowTool from the file each time
    // rather than keeping the earlier true.
    program.Write(L"Other", L"ShowTool", L"0");
    oem.Load();
    EXPECT_FALSE(oem.showTool);
}

// Text fields set before Load keep their values when oem.ini holds an empty value for them.
TEST(OemConfig, EmptyValuesKeepWhatWasThere) {
    ProgramFolder program;
    program.Write(L"UI", L"ProductName", L"");
    program.Write(L"Other", L"Tutorials", L"");
    program.Write(L"URL", L"Line", L"");
    COemConfig oem;
    oem.productName = L"kept";
    oem.tutorials = L"kept too";
    oem.Load();
    EXPECT_EQ(oem.productName, L"kept");
    EXPECT_EQ(oem.tutorials, L"kept too");
    EXPECT_TRUE(oem.line.empty());  // an empty Line is not the tool page either
}

// UserDataFolder points at an empty temporary folder, so no user setting is read. With no language
// in oem.ini, LoadLanguageCode returns 0 and leaves LanguageCode alone. After
// SaveOemLanguage(1041), it returns 1041 and sets LanguageCode to 932, so the stored value and the
// resulting code differ. The free LoadLanguageCode then keeps 932, because the user folder has no
// value of its own.
TEST(OemConfig, StartLanguage) {
    ProgramFolder program;
    TempFolder user;
    UserDataFolder = user.path();
    COemConfig oem;
    LanguageCode = 936;
    EXPECT_EQ(oem.LoadLanguageCode(), 0);  // no oem.ini
    EXPECT_EQ(LanguageCode, 936);

    SaveOemLanguage(1041);
    EXPECT_EQ(oem.LoadLanguageCode(), 1041);
    EXPECT_EQ(LanguageCode, 932);
    LoadLanguageCode();  // no LCID of the user's own
    EXPECT_EQ(LanguageCode, 932);
}

// A fresh Load still finds the flag off, so ClearOpenOfficial also writes the cleared value to
// oem.ini rather than only changing the field.
TEST(OemConfig, ClearOpenOfficial) {
    ProgramFolder program;
    program.Write(L"Other", L"OpenOfficial", L"1");
    COemConfig oem;
    oem.Load();
    ASSERT_TRUE(oem.openOfficial);
    oem.ClearOpenOfficial();
    EXPECT_FALSE(oem.openOfficial);
    oem.Load();
    EXPECT_FALSE(oem.openOfficial);
}

// Needs no program folder, because the skin is a resource of the test executable itself. skinData
// must point at skinSize bytes equal, byte for byte, to the fixture file.
TEST(OemConfig, SkinResourceOfTheExecutable) {
    COemConfig oem;
    ASSERT_TRUE(oem.LoadSkinResource());
    const std::string expected =
        testing_support::ReadFileBytes(testing_support::SourcePath(L"tests\\core\\fixtures\\skin-resource.bin"));
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(oem.skinSize, expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(oem.skinData), oem.skinSize), expected);
}

}  // namespace
