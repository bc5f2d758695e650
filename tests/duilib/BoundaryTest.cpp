#include "DuiTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace DuiLib;

namespace {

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

// A member claiming 4 GiB (huge_member.zip) once made the library throw while
// reading it, and the throw ended the process on its way out of duikitu.dll.
TEST_F(LibraryBoundary, ASkinTheLibraryCannotReadIsMissingAndNothingEscapes) {
    const std::string zip =
        testing_support::ReadFileBytes(testing_support::SourcePath(L"tests\\duilib\\fixtures\\huge_member.zip"));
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
