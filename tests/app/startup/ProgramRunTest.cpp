// The real program, started from a private copy of its folder: a second
// start, the switches that start other programs, the user's ext.dll, the
// OEM title and a clean end.
#include "ProgramRun.h"

#include "core/AppContext.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace program_test {
namespace {

using testing_support::ReadFileBytes;

std::wstring BinFile(const std::wstring& name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

std::wstring ReadWideFile(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// The prefix's user data folder, as the program finds it.
std::wstring UserDataFile(const std::wstring& name) {
    InitAppDataFolder();
    return UserDataPath(name);
}

TEST(ProgramRun, ASecondStartRestoresTheMinimisedFirstAndEnds) {
    ProgramFolder folder;
    TestDesktop desktop;
    ProgramRun first(folder, desktop, L"");
    const HWND wnd = first.WaitForMainWindow();
    ASSERT_NE(wnd, nullptr);
    ShowWindow(wnd, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(wnd));

    ProgramRun second(folder, desktop, L"");
    EXPECT_EQ(second.WaitForExit(), 0u);
    EXPECT_FALSE(IsIconic(wnd));
    EXPECT_TRUE(GetWindowLongW(wnd, GWL_STYLE) & WS_VISIBLE);

    PostMessageW(wnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit(), 0u);
}

TEST(ProgramRun, UninstallStartsUninstInTheProgramFolder) {
    ProgramFolder folder;
    ASSERT_TRUE(CopyFileW(BinFile(L"stand_in_uninstaller.exe").c_str(), folder.file(L"uninst.exe").c_str(), FALSE));
    TestDesktop desktop;
    ProgramRun run(folder, desktop, L"/uninstall");
    EXPECT_EQ(run.WaitForExit(), 0u);
    ASSERT_TRUE(run.WaitForAll());
    const std::wstring ran = ReadWideFile(folder.file(L"uninst.ran"));
    const size_t lineEnd = ran.find(L'\n');
    ASSERT_NE(lineEnd, std::wstring::npos);
    EXPECT_NE(ran.find(L"uninst.exe"), std::wstring::npos);
    EXPECT_EQ(_wcsicmp(ran.substr(lineEnd + 1).c_str(), folder.path().c_str()), 0) << testing_support::ToUtf8(ran);
}

TEST(ProgramRun, InstallStartsTheProgramAgain) {
    ProgramFolder folder;
    TestDesktop desktop;
    ProgramRun run(folder, desktop, L"/install");
    EXPECT_EQ(run.WaitForExit(), 0u);
    const HWND wnd = run.WaitForMainWindow(run.processId());
    ASSERT_NE(wnd, nullptr);
    PostMessageW(wnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.WaitForAll());
}

// One run: the OEM product name is the main window's title, the user's
// ext.dll is loaded, and closing the window ends the process with 0 through
// the exit wait, which finds no thread left.
TEST(ProgramRun, OemTitleExtensionAndACleanEnd) {
    ProgramFolder folder;
    ASSERT_TRUE(WritePrivateProfileStringW(L"UI", L"ProductName", L"Cutout Studio", folder.file(L"oem.ini").c_str()));
    // Gone again however the test ends: later runs of the program in this
    // prefix must not load it.
    struct UserFile {
        std::wstring path;
        ~UserFile() { DeleteFileW(path.c_str()); }
    };
    const UserFile extension{UserDataFile(L"ext.dll")};
    const UserFile marker{UserDataFile(L"ext.loaded")};
    DeleteFileW(marker.path.c_str());
    ASSERT_TRUE(CopyFileW(BinFile(L"stand_in_extension.dll").c_str(), extension.path.c_str(), FALSE));
    const std::string logBefore = ReadFileBytes(UserDataFile(L"run.dat"));

    TestDesktop desktop;
    ProgramRun run(folder, desktop, L"");
    const HWND wnd = run.WaitForMainWindow();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(WindowTitle(wnd), L"Cutout Studio");
    const std::string loadedBy = ReadFileBytes(marker.path);
    ASSERT_EQ(loadedBy.size(), sizeof(DWORD));
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(loadedBy.data()), run.processId());

    PostMessageW(wnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(), 0u);
    EXPECT_TRUE(run.WaitForAll());
    const std::string logAfter = ReadFileBytes(UserDataFile(L"run.dat"));
    ASSERT_GE(logAfter.size(), logBefore.size());
    const std::string thisRun = logAfter.substr(logBefore.size());
    EXPECT_NE(thisRun.find("start "), std::string::npos) << thisRun;
    EXPECT_EQ(thisRun.find("still running"), std::string::npos) << thisRun;
}

}  // namespace
}  // namespace program_test
