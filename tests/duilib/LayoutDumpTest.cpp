// The layout dump that the end-to-end test reads to find the program's
// controls on the screen. The variable is read once per process; ctest runs
// each case in its own process, so each case sets it before its first window.
#include "DuiTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using duitest::TestWindow;

namespace {

std::wstring DumpFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + name;
    DeleteFileW(path.c_str());
    return path;
}

std::vector<std::string> Lines(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The last line of `control`, without the window handle.
std::string LastLineOf(const std::vector<std::string>& lines, const std::string& control) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        std::istringstream fields(*it);
        std::string handle, cls, name;
        std::getline(fields, handle, '\t');
        std::getline(fields, cls, '\t');
        std::getline(fields, name, '\t');
        if (name == control) return it->substr(handle.size() + 1);
    }
    return {};
}

TEST(LayoutDump, NamedVisibleControlsWithScreenPlaceAndState) {
    const std::wstring path = DumpFile(L"snipvera-layout-dump.txt");
    ASSERT_TRUE(SetEnvironmentVariableW(L"DUIKITU_LAYOUT_DUMP", path.c_str()));
    duitest::UseTestSkins();
    TestWindow w(L"controls.xml");
    const HWND wnd = w.Open();
    ASSERT_TRUE(wnd);
    SetWindowPos(wnd, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    duitest::Pump();

    auto lines = Lines(path);
    ASSERT_FALSE(lines.empty());
    // Screen rectangles: the window moved to (30, 40); the dump follows it.
    EXPECT_EQ(LastLineOf(lines, "btnA"), "DuiLibTestWnd\tbtnA\t30 40 130 70\t1\t1\t0");
    EXPECT_EQ(LastLineOf(lines, "btnOff"), "DuiLibTestWnd\tbtnOff\t130 40 230 70\t1\t0\t0");
    EXPECT_EQ(LastLineOf(lines, "opt1"), "DuiLibTestWnd\topt1\t30 70 90 100\t1\t1\t1");
    // The block opens with the window's own line; a page the tab layout
    // hides is left out, the shown one is there.
    EXPECT_EQ(LastLineOf(lines, ""), "DuiLibTestWnd\t\t30 40 430 340\t1\t1\t0");
    EXPECT_EQ(LastLineOf(lines, "page0"), "");
    EXPECT_NE(LastLineOf(lines, "page1"), "");

    // A change of selection without a new layout is written with the next paint.
    auto* opt2 = w.Find<DuiLib::COptionUI>(L"opt2", L"Option");
    ASSERT_TRUE(opt2);
    opt2->Selected(true);
    UpdateWindow(wnd);
    duitest::Pump();
    lines = Lines(path);
    EXPECT_EQ(LastLineOf(lines, "opt1"), "DuiLibTestWnd\topt1\t30 70 90 100\t1\t1\t0");
    EXPECT_EQ(LastLineOf(lines, "opt2"), "DuiLibTestWnd\topt2\t90 70 150 100\t1\t1\t1");
    w.Close();
    duitest::Pump();
    DeleteFileW(path.c_str());
}

TEST(LayoutDump, NothingIsWrittenWithoutTheVariable) {
    const std::wstring path = DumpFile(L"snipvera-layout-dump-unset.txt");
    ASSERT_TRUE(SetEnvironmentVariableW(L"DUIKITU_LAYOUT_DUMP", nullptr));
    duitest::UseTestSkins();
    TestWindow w(L"controls.xml");
    ASSERT_TRUE(w.Open());
    w.Close();
    duitest::Pump();
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
