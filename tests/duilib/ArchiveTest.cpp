#include "DuiTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace DuiLib;

namespace {

std::string Archive(const wchar_t* name) {
    return testing_support::ReadFileBytes(std::wstring(DUI_TEST_ARCHIVE_DIR) + L"\\" + name);
}

class SkinArchive : public testing::Test {
protected:
    void SetUp() override { duitest::UseTestSkins(); }
    void TearDown() override { (void)CPaintManagerUI::SetResourceZip(nullptr, 0); }
};

TEST_F(SkinArchive, ReadsMembersWithAndWithoutThePassword) {
    std::string expected = testing_support::ReadFileBytes(testing_support::SourcePath(L"tests\\duilib\\skins\\row.xml"));
    ASSERT_FALSE(expected.empty());
    for (const wchar_t* name : {L"skins_enciphered.zip", L"skins_plain.zip"}) {
        const std::string zip = Archive(name);
        ASSERT_FALSE(zip.empty()) << testing::PrintToString(std::wstring(name));
        ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())));
        EXPECT_EQ(CPaintManagerUI::GetResourceZip(), zip.data());
        EXPECT_EQ(CPaintManagerUI::GetResourceZipSize(), zip.size());
        std::string bytes;
        ASSERT_TRUE(CPaintManagerUI::LoadResourceFile(L"row.xml", bytes));
        EXPECT_EQ(bytes, expected);
        EXPECT_TRUE(CPaintManagerUI::LoadResourceFile(L"ROW.XML", bytes));
        EXPECT_FALSE(CPaintManagerUI::LoadResourceFile(L"absent.xml", bytes));
        // Windows are built from the archive, not from the folder.
        duitest::TestWindow w(L"controls.xml");
        EXPECT_TRUE(w.Open());
    }
}

TEST_F(SkinArchive, MembersUnderAnotherPasswordAreRefused) {
    const std::string zip = Archive(L"skins_other_password.zip");
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())));
    std::string bytes;
    EXPECT_FALSE(CPaintManagerUI::LoadResourceFile(L"row.xml", bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(SkinArchive, DamagedArchivesAreRefusedCleanly) {
    const std::string good = Archive(L"skins_enciphered.zip");
    ASSERT_GT(good.size(), 100u);
    std::string truncated = good.substr(0, good.size() / 2);
    std::string noDirectory = good;
    noDirectory[noDirectory.size() - 22] = 'X';  // end record signature
    std::string badOffset = good;
    badOffset[badOffset.size() - 6] = '\xFF';  // central directory offset
    for (const std::string* damaged : {&truncated, &noDirectory, &badOffset}) {
        EXPECT_FALSE(CPaintManagerUI::SetResourceZip(damaged->data(), static_cast<unsigned>(damaged->size())));
        EXPECT_EQ(CPaintManagerUI::GetResourceZip(), nullptr);
    }
    const std::string tiny = "PK";
    EXPECT_FALSE(CPaintManagerUI::SetResourceZip(tiny.data(), static_cast<unsigned>(tiny.size())));

    // A member whose bytes were changed fails its check; the others still read.
    std::string flipped = good;
    const size_t at = flipped.find("row.xml");
    ASSERT_NE(at, std::string::npos);
    flipped[at + 7 + 20] ^= 0x55;  // inside the member's data
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(flipped.data(), static_cast<unsigned>(flipped.size())));
    std::string bytes;
    EXPECT_FALSE(CPaintManagerUI::LoadResourceFile(L"row.xml", bytes));
    EXPECT_TRUE(CPaintManagerUI::LoadResourceFile(L"menu.xml", bytes));
}

TEST_F(SkinArchive, TheProgramCarriesItsSkinsInResource202) {
    HMODULE exe = LoadLibraryExW((std::wstring(DUI_TEST_BIN_DIR) + L"\\Snipvera.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr);
    HRSRC info = FindResourceW(exe, MAKEINTRESOURCEW(202), L"DATA");
    ASSERT_NE(info, nullptr);
    const void* data = LockResource(LoadResource(exe, info));
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(data, SizeofResource(exe, info)));
    std::string bytes;
    EXPECT_TRUE(CPaintManagerUI::LoadResourceFile(L"dlg_message.xml", bytes));
    EXPECT_TRUE(CPaintManagerUI::LoadResourceFile(L"base.xml", bytes));
    EXPECT_TRUE(CPaintManagerUI::LoadResourceFile(L"icon/info.png", bytes));
    (void)CPaintManagerUI::SetResourceZip(nullptr, 0);
    FreeLibrary(exe);
}

}  // namespace
