#include "DuiTestSupport.h"

#include "FileOpenRecorder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

// huge_member.zip (139 bytes): one deflated dlg_message.xml holding
// "<Window/>" (9 bytes, 11 packed) whose directory entry claims 0xFFFFFFFF
// bytes; its local header tells the truth. Offsets of the fields the cases
// change:
constexpr size_t kLocalSize = 22;        // uncompressed size in the local header
constexpr size_t kCentralSize = 80;      // uncompressed size in the directory entry
constexpr size_t kCentralOffset = 98;    // local header offset in the directory entry

std::string HugeMemberArchive() {
    return testing_support::ReadFileBytes(testing_support::SourcePath(L"tests\\duilib\\fixtures\\huge_member.zip"));
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(SkinArchive, ImpossibleMemberSizesAreRefusedWithoutAllocating) {
    struct Patch {
        size_t at;
        uint32_t value;
    };
    struct Case {
        const char* what;
        std::vector<Patch> patches;
        bool opens;     // SetResourceZip accepts the archive
        bool readable;  // and the member reads as "<Window/>"
    };
    const Case cases[] = {
        {"directory claims 0xFFFFFFFF", {}, false, false},
        {"both headers claim 0xFFFFFFFF", {{kLocalSize, 0xFFFFFFFF}}, false, false},
        {"over the 64 MB cap", {{kLocalSize, (64u << 20) + 1}, {kCentralSize, (64u << 20) + 1}}, false, false},
        {"more than deflate can give", {{kLocalSize, 11 * 1032 + 1}, {kCentralSize, 11 * 1032 + 1}}, false, false},
        {"possible but wrong", {{kLocalSize, 11 * 1032}, {kCentralSize, 11 * 1032}}, true, false},
        {"less than the data", {{kLocalSize, 5}, {kCentralSize, 5}}, true, false},
        {"headers disagree", {{kLocalSize, 10}, {kCentralSize, 9}}, false, false},
        {"local header inside the data", {{kCentralSize, 9}, {kCentralOffset, 1}}, false, false},
        {"local header in the directory", {{kCentralSize, 9}, {kCentralOffset, 56}}, false, false},
        {"true size", {{kCentralSize, 9}}, true, true},
    };
    const std::string found = HugeMemberArchive();
    ASSERT_EQ(found.size(), 139u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string zip = found;
        for (const Patch& patch : c.patches) Put32(zip, patch.at, patch.value);
        ASSERT_EQ(CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())), c.opens);
        if (!c.opens) {
            EXPECT_EQ(CPaintManagerUI::GetResourceZip(), nullptr);  // no archive in use
            continue;
        }
        std::string bytes;
        EXPECT_EQ(CPaintManagerUI::LoadResourceFile(L"dlg_message.xml", bytes), c.readable);
        EXPECT_EQ(bytes, c.readable ? "<Window/>" : "");
        // The builder finds a damaged member missing.
        CDialogBuilder builder;
        (void)builder.Create(L"dlg_message.xml");
        EXPECT_EQ(builder.HasMarkup(), c.readable);
    }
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

// A window keeps the archive it was built from: after another archive
// became current, it still draws its own picture, while a window built
// afterwards reads the new one. Both archives name their files alike.
TEST_F(SkinArchive, AWindowKeepsTheArchiveItWasBuiltFrom) {
    const std::string a = Archive(L"archive_a.zip");
    const std::string b = Archive(L"archive_b.zip");
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(a.data(), static_cast<unsigned>(a.size())));
    duitest::TestWindow first(L"window.xml");
    ASSERT_NE(first.Open(), nullptr);
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(b.data(), static_cast<unsigned>(b.size())));
    duitest::TestWindow second(L"window.xml");
    ASSERT_NE(second.Open(), nullptr);
    InvalidateRect(first.GetHWND(), nullptr, TRUE);
    UpdateWindow(first.GetHWND());
    EXPECT_EQ(testing_support::ClientPicture(first.GetHWND()).At(20, 20), 0xFF0000u);
    EXPECT_EQ(testing_support::ClientPicture(second.GetHWND()).At(20, 20), 0x0000FFu);
    // Switching the archive off leaves both windows as they were built.
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(nullptr, 0));
    EXPECT_EQ(testing_support::ClientPicture(first.GetHWND()).At(20, 20), 0xFF0000u);
    EXPECT_EQ(testing_support::ClientPicture(second.GetHWND()).At(20, 20), 0x0000FFu);
    DestroyWindow(first.GetHWND());
    DestroyWindow(second.GetHWND());
}

// A manager reads the archive of its latest build: built again while
// another archive is current, it reads that one; a build that fails leaves
// it reading the current archive, never one it was bound to before.
TEST_F(SkinArchive, AWindowReadsTheArchiveOfItsLatestBuild) {
    const std::string a = Archive(L"archive_a.zip");  // a red pic.png
    const std::string b = Archive(L"archive_b.zip");  // a blue one
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(a.data(), static_cast<unsigned>(a.size())));
    duitest::TestWindow w(L"window.xml");
    ASSERT_NE(w.Open(), nullptr);
    const auto colour = [&] {
        InvalidateRect(w.GetHWND(), nullptr, TRUE);
        return testing_support::ClientPicture(w.GetHWND()).At(20, 20);
    };
    EXPECT_EQ(colour(), 0xFF0000u);
    CPaintManagerUI& pm = w.GetPaintManager();

    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(b.data(), static_cast<unsigned>(b.size())));
    CDialogBuilder failing;
    EXPECT_EQ(failing.Create(L"absent.xml", nullptr, &pm), nullptr);
    EXPECT_EQ(colour(), 0x0000FFu);  // unbound: the current archive

    CDialogBuilder builder;
    ASSERT_TRUE(pm.AttachDialog(builder.Create(L"window.xml", nullptr, &pm)));
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(a.data(), static_cast<unsigned>(a.size())));
    EXPECT_EQ(colour(), 0x0000FFu);  // bound to b by the build
    DestroyWindow(w.GetHWND());
}

// The toolbox reads a new archive into the buffer of the old one: the same
// address made current again holds other pictures, and a window built from
// it draws those, not the cached ones of the archive that was there before.
TEST_F(SkinArchive, AnotherArchiveAtTheSameAddressIsReadAfresh) {
    const std::string a = Archive(L"archive_a.zip");
    const std::string b = Archive(L"archive_b.zip");
    std::string buffer;
    buffer.reserve(std::max(a.size(), b.size()));
    const char* const address = buffer.data();
    for (const auto& [bytes, expected] : {std::pair{&a, 0xFF0000u}, std::pair{&b, 0x0000FFu}}) {
        buffer.assign(*bytes);
        ASSERT_EQ(buffer.data(), address);
        ASSERT_TRUE(CPaintManagerUI::SetResourceZip(buffer.data(), static_cast<unsigned>(buffer.size())));
        duitest::TestWindow w(L"window.xml");
        ASSERT_NE(w.Open(), nullptr);
        EXPECT_EQ(testing_support::ClientPicture(w.GetHWND()).At(20, 20), expected);
        DestroyWindow(w.GetHWND());
        ASSERT_TRUE(CPaintManagerUI::SetResourceZip(nullptr, 0));
    }
}

// Pictures named by a path of the file system are drawn for the program's
// own skin (an archive in its module's resources) and never for an
// archive it was handed (a download): those are not even opened.
TEST_F(SkinArchive, OnlyTheProgramsOwnArchiveNamesFiles) {
    testing_support::TempFolder folder;
    const std::wstring file = folder.file(L"face.png");
    ASSERT_TRUE(testing_support::WriteFileBytes(
        file, testing_support::ReadFileBytes(testing_support::SourcePath(L"tests\\duilib\\skins\\img\\red.png"))));
    HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(300), L"DATA");
    ASSERT_NE(info, nullptr);
    const char* own = static_cast<const char*>(LockResource(LoadResource(nullptr, info)));
    const std::string handed(own, SizeofResource(nullptr, info));
    for (const auto& [data, read] : {std::pair{own, true}, std::pair{handed.data(), false}}) {
        SCOPED_TRACE(read ? "own archive" : "handed archive");
        ASSERT_TRUE(CPaintManagerUI::SetResourceZip(data, static_cast<unsigned>(handed.size())));
        duitest::TestWindow w(L"window.xml");
        ASSERT_NE(w.Open(), nullptr);
        testing_support::FileOpenRecorder opened(L"duikitu.dll");
        ASSERT_TRUE(opened.Hooked());
        w.Find(L"picture")->SetBkImage(L"file='" + file + L"' restype='fullpath'");
        EXPECT_EQ(testing_support::ClientPicture(w.GetHWND()).At(20, 20) == 0xFF0000u, read);
        EXPECT_EQ(opened.Saw(L"face.png"), read);
        DestroyWindow(w.GetHWND());
    }
}

}  // namespace
