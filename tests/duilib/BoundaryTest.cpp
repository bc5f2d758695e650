#include "DuiTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

using namespace DuiLib;

namespace {

void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A zip archive of one deflated member `name` whose headers claim an
// uncompressed size of `declared` bytes.
std::string ArchiveClaiming(const std::string& name, uint32_t declared) {
    const std::string content = "<Window/>";
    std::string packed("\x01", 1);  // one final stored deflate block
    Put16(packed, static_cast<uint32_t>(content.size()));
    Put16(packed, ~static_cast<uint32_t>(content.size()) & 0xFFFF);
    packed += content;
    auto common = [&](std::string& out) {
        Put16(out, 20);  // version needed
        Put16(out, 0);   // flags
        Put16(out, 8);   // deflate
        Put32(out, 0);   // time and date
        Put32(out, 0);   // crc
        Put32(out, static_cast<uint32_t>(packed.size()));
        Put32(out, declared);
        Put16(out, static_cast<uint32_t>(name.size()));
        Put16(out, 0);  // extra
    };
    std::string zip;
    Put32(zip, 0x04034B50);
    common(zip);
    zip += name + packed;
    const auto directory = static_cast<uint32_t>(zip.size());
    Put32(zip, 0x02014B50);
    Put16(zip, 20);  // made by
    common(zip);
    Put16(zip, 0);  // comment
    Put16(zip, 0);  // disk
    Put16(zip, 0);  // internal attributes
    Put32(zip, 0);  // external attributes
    Put32(zip, 0);  // local header offset
    zip += name;
    const auto directorySize = static_cast<uint32_t>(zip.size()) - directory;
    Put32(zip, 0x06054B50);
    Put32(zip, 0);  // disks
    Put16(zip, 1);
    Put16(zip, 1);
    Put32(zip, directorySize);
    Put32(zip, directory);
    Put16(zip, 0);  // comment
    return zip;
}

class LibraryBoundary : public testing::Test {
protected:
    void SetUp() override {
        duitest::UseTestSkins();
        // The library's failure lines go to this test's folder, not to the prefix.
        CPaintManagerUI::SetLogFile(folder_.file(L"run.dat").c_str());
    }
    void TearDown() override { (void)CPaintManagerUI::SetResourceZip(nullptr, 0); }

    testing_support::TempFolder folder_;
};

// A member claiming 4 GiB once made the library throw while reading it, and
// the throw ended the process on its way out of duikitu.dll.
TEST_F(LibraryBoundary, ASkinTheLibraryCannotReadIsMissingAndNothingEscapes) {
    const std::string zip = ArchiveClaiming("dlg_message.xml", 0xFFFFFFFF);
    // The archive itself is refused now (the size is impossible for the packed
    // member), so no archive is in use and the test skins hold no such file.
    EXPECT_FALSE(CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size())));
    std::string bytes = "stale";
    EXPECT_FALSE(CPaintManagerUI::LoadResourceFile(L"dlg_message.xml", bytes));
    EXPECT_TRUE(bytes.empty());
    CDialogBuilder builder;
    EXPECT_EQ(std::unique_ptr<CControlUI>(builder.Create(L"dlg_message.xml")), nullptr);
    duitest::TestWindow w(L"dlg_message.xml");
    EXPECT_EQ(w.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 0, 0), nullptr);
}

}  // namespace
