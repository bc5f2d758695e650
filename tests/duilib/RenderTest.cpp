#include "DuiTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace DuiLib;
using duitest::TestWindow;

namespace {

using Picture = testing_support::ClientPicture;

class Render : public testing::Test {
protected:
    void SetUp() override {
        duitest::UseTestSkins();
        ASSERT_TRUE(w.Open());
    }
    std::wstring Skin(const wchar_t* name) {
        return testing_support::SourcePath(std::wstring(L"tests\\duilib\\skins\\img\\") + name);
    }
    TestWindow w{L"render.xml"};
};

TEST_F(Render, ImagesKeepAlphaAndFilesAreReadAgainWhenReplaced) {
    CControlUI* pic = w.Find(L"pic");
    pic->SetBkImage(L"img/clear.png");
    EXPECT_EQ(Picture(w.GetHWND()).At(10, 10), 0x00FF00u);  // the green behind shows through
    testing_support::TempFolder folder;
    const std::wstring file = folder.file(L"face.png");
    ASSERT_TRUE(testing_support::WriteFileBytes(file, testing_support::ReadFileBytes(Skin(L"red.png"))));
    pic->SetBkImage(L"file='" + file + L"' restype='fullpath'");
    EXPECT_EQ(Picture(w.GetHWND()).At(10, 10), 0xFF0000u);
    // A new picture under the same name (a later time of change).
    ASSERT_TRUE(testing_support::WriteFileBytes(file, testing_support::ReadFileBytes(Skin(L"blue.png"))));
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart += 10'000'000;  // one second on
    const FILETIME later{t.LowPart, t.HighPart};
    HANDLE h = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &later);
    CloseHandle(h);
    pic->Invalidate();
    EXPECT_EQ(Picture(w.GetHWND()).At(10, 10), 0x0000FFu);
    pic->SetBkImage(L"file='img/red.png' dest='0,0,10,10'");
    const Picture p(w.GetHWND());
    EXPECT_EQ(p.At(5, 5), 0xFF0000u);
    EXPECT_EQ(p.At(15, 15), 0x00FF00u);  // outside dest
}

TEST_F(Render, MarkupSpacesAndWraps) {
    auto* plain = w.Find<CLabelUI>(L"plain", L"Label");
    auto* spaced = w.Find<CLabelUI>(L"spaced", L"Label");
    EXPECT_EQ(spaced->MeasureText(500).cx - plain->MeasureText(500).cx, 30);
    auto* wrapped = w.Find<CLabelUI>(L"wrapped", L"Label");
    const SIZE one = plain->MeasureText(500);
    const SIZE lines = wrapped->MeasureText(60);
    EXPECT_LE(lines.cx, 60);
    EXPECT_GE(lines.cy, 3 * one.cy);
    EXPECT_EQ(wrapped->GetPos().bottom - wrapped->GetPos().top, lines.cy);  // autoheight
}

}  // namespace
