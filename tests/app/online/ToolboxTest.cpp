#include "app/online/Toolbox.h"
#include "app/online/UpdateDlg.h"
#include "services/ToolboxContent.h"
#include "services/Update.h"
#include "DialogTestSupport.h"
#include "FakeSystemCalls.h"
#include "FileOpenRecorder.h"
#include "GdiplusDecodeCounter.h"
#include "GdiplusDrawRecorder.h"
#include "PngFile.h"
#include "UpdateHost.h"
#include "WindowDriver.h"
#include "ZipFile.h"
#include "fuzz/GifWriter.h"
#include "fuzz/JpegWriter.h"
#include "fuzz/ZipWriter.h"

#include <gtest/gtest.h>

#include <psapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cmath>

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;
using update_test::Exists;
using update_test::Reply;

namespace {

constexpr UINT kFirstArchive = WM_USER + 4;

TEST(ToolboxAttributes, DelimitedValues) {
    const struct {
        const wchar_t* text;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"url=http://a/b;exe=x.exe", L"url", L"http://a/b"},
        {L"URL=http://a/b", L"url", L"http://a/b"},      // keys ignore case
        {L"exe=x.exe;url", L"url", L""},                 // no "="
        {L"url=;exe=x.exe", L"url", L""},                // an empty value is absent
        {L"exe=x.exe;;url=last", L"url", L"last"},       // empty pieces dropped, the last counts
        {L"urlx=1;url=2", L"url", L"2"},
        {L"url=a=b", L"url", L"a=b"},
        {L"url=1;url=2", L"url", L"1"},                  // the first counts
        {L"", L"url", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetDelimitedValue(c.text, c.key), c.value) << c.text;
}

TEST(ToolboxAttributes, InstallerNamesAndProgramNames) {
    const struct {
        const wchar_t* installer;
        const wchar_t* name;
    } names[] = {
        {L"ToolASetup.exe", L"ToolASetup.exe"}, {L"..\\x.exe", L"x.exe"}, {L"a/b/ext.dll", L"ext.dll"},
        {L"", L""}, {L".", L""}, {L"..", L""}, {L"dir\\..", L""}, {L"C:x.exe", L""}, {L"*.exe", L""},
        {L"set?.exe", L""}, {L"dir\\", L""},
        // Device names, bare, with extensions and in any case, open the device.
        {L"CON", L""}, {L"nul", L""}, {L"Prn.exe", L""}, {L"aux.tar.gz", L""}, {L"dir\\COM1.exe", L""},
        {L"com9", L""}, {L"LPT1", L""}, {L"lpt9.msi", L""}, {L"NUL .exe", L""}, {L"COM0.exe", L""},
        {L"COM\u00B9.exe", L""},
        // Names that only look like them are files.
        {L"COM10.exe", L"COM10.exe"}, {L"CONSOLE.exe", L"CONSOLE.exe"},
        {L"xnul.exe", L"xnul.exe"}, {L"LPT.exe", L"LPT.exe"},
        // The system drops a final dot or blank: another file would be written.
        {L"setup.exe.", L""}, {L"setup.exe ", L""}, {L"setup. ", L""}, {L"a/b/setup ", L""},
    };
    for (const auto& c : names) EXPECT_EQ(InstallerFileName(c.installer), c.name) << c.installer;
    EXPECT_TRUE(IsBareFileName(L"toola.exe"));
    for (const wchar_t* bad : {L"", L"..\\evil.exe", L"sub\\a.exe", L"C:\\a.exe", L"a/b.exe", L"..", L"a..b.exe"})
        EXPECT_FALSE(IsBareFileName(bad)) << bad;
}

class ToolboxWindow : public update_test::UpdateHost {
protected:
    void SetUp() override {
        UpdateHost::SetUp();
        window_driver::UseProgramSkinsAndEnglish();
        savedToolSite_ = ServerUrls.ToolSiteHost;
        std::wstring site = testing_support::FixtureUrl("toolbox");
        ASSERT_FALSE(site.empty());
        ServerUrls.ToolSiteHost = site.substr(7) + testing_support::FromUtf8(prefix);
        toolbox = std::make_unique<CToolbox>();
    }
    void TearDown() override {
        toolbox.reset();
        for (const wchar_t* key : {L"Software\\SnipveraTestToolA", L"Software\\SnipveraTestToolB"})
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);
        ServerUrls.ToolSiteHost = savedToolSite_;
        UpdateHost::TearDown();
    }

    void InstallArchive(const wchar_t* name = L"TestToolbox.zip") {
        ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"), ReadFileBytes(AppPath(name))));
    }
    void SetToolPath(const wchar_t* tool, const std::wstring& path) {
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\") + tool).c_str(), L"Path", REG_SZ,
                        path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    }
    // Opens the toolbox over the owner; false when it makes no window.
    bool Show(POINT at = {40, 40}) {
        toolbox->CheckDaily(L"qzsnipvera", owner.get(), kFirstArchive);
        EXPECT_TRUE(toolbox->WaitForContentUpdate(20000));
        toolbox->ShowAt(at);
        dialog_test::Pump();
        // Not asked whether it is visible: a test running beside this one
        // may take the focus, and the toolbox hides when it loses it.
        return IsWindow(toolbox->GetHWND()) != FALSE;
    }
    DuiLib::CControlUI* Row(int index) {
        auto* list = static_cast<DuiLib::CContainerUI*>(toolbox->ListControl()->GetInterface(L"Container"));
        return list->GetItemAt(index);
    }
    DuiLib::CControlUI* Part(int index, const wchar_t* name) {
        return toolbox->GetPaintManager().FindSubControlByName(Row(index), name);
    }
    std::wstring Label(int index) { return Part(index, L"button")->GetText(); }
    void Click(int index) {
        DuiLib::CPaintManagerUI& pm = toolbox->GetPaintManager();
        pm.UpdateLayout();
        const RECT& rc = Part(index, L"button")->GetPos();
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        SendMessageW(toolbox->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(toolbox->GetHWND(), WM_LBUTTONUP, 0, at);
    }
    size_t Downloads(const std::string& name) {
        const std::string path = prefix + "/download/" + name;
        return testing_support::FixtureRequests("toolbox", [&](const std::string& target) { return target == path; })
            .size();
    }
    void ScriptDownload(const std::string& name, const Json::Value& reply) {
        Json::Value script;
        script["path"] = prefix + "/download/" + name;
        script["replies"].append(reply);
        testing_support::FixtureCall("toolbox", "POST", "/__script", Json::FastWriter().write(script));
    }

    window_driver::OwnerWindow owner;
    FakeSystemCalls calls;
    std::unique_ptr<CToolbox> toolbox;

private:
    std::wstring savedToolSite_;
};

TEST_F(ToolboxWindow, LabelsFollowTheRows) {
    InstallArchive();
    testing_support::TempFolder installed;
    SetToolPath(L"SnipveraTestToolB", installed.path());
    SetToolPath(L"SnipveraTestToolA", folder.file(L"gone"));  // a folder that no longer exists
    ASSERT_TRUE(Show());
    EXPECT_EQ(Label(0), L"Learn more");
    EXPECT_EQ(Label(1), L"Get");
    EXPECT_EQ(Label(2), L"Open");
}

// An install folder as long as a path may be (260 characters with its
// closing backslash, written with its zero) still counts as installed.
TEST_F(ToolboxWindow, ALongestInstallFolderIsRead) {
    InstallArchive();
    testing_support::TempFolder installed;
    std::wstring deep = installed.path();
    while (deep.size() < 259) {
        deep += L'\\' + std::wstring(std::min<size_t>(40, 258 - deep.size()), L'd');
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << testing_support::ToUtf8(deep);
    }
    ASSERT_EQ(deep.size(), 259u);
    SetToolPath(L"SnipveraTestToolB", deep + L'\\');
    ASSERT_TRUE(Show());
    EXPECT_EQ(Label(2), L"Open");
}

TEST_F(ToolboxWindow, OnlyWebAddressesReachTheBrowser) {
    InstallArchive();
    ASSERT_TRUE(Show());
    const struct {
        const wchar_t* url;
        bool opened;
    } cases[] = {
        {L"http://127.0.0.1:1/tool.html", true},
        {L"file:///C:/windows/notepad.exe", false},
        {L"C:\\x.exe", false},
    };
    for (const auto& c : cases) {
        FakeSystemCalls::starts.clear();
        Row(0)->SetUserData(std::wstring(L"url=") + c.url);
        Click(0);
        ASSERT_EQ(FakeSystemCalls::starts.size(), c.opened ? 1u : 0u) << c.url;
        if (c.opened) {
            EXPECT_EQ(FakeSystemCalls::starts[0].file, c.url);
        }
    }
}

TEST_F(ToolboxWindow, InstalledToolStartsOnlyFromItsOwnFolder) {
    InstallArchive();
    testing_support::TempFolder installed;
    SetToolPath(L"SnipveraTestToolB", installed.path());
    ASSERT_TRUE(Show());
    Click(2);
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    EXPECT_EQ(FakeSystemCalls::starts[0].file, installed.file(L"toolb.exe"));
    EXPECT_EQ(FakeSystemCalls::starts[0].show, SW_SHOW);
    for (const wchar_t* exe : {L"..\\evil.exe", L"C:\\evil.exe", L"sub\\evil.exe"}) {
        FakeSystemCalls::starts.clear();
        Row(2)->SetUserData(std::wstring(L"regedit=SnipveraTestToolB;exe=") + exe);
        Click(2);
        EXPECT_TRUE(FakeSystemCalls::starts.empty()) << exe;
    }
}

TEST_F(ToolboxWindow, InstallDownloadsRunsAndOpens) {
    InstallArchive();
    testing_support::TempFolder target;
    const std::wstring toolFolder = target.file(L"ToolA");
    ASSERT_TRUE(Show());
    Row(1)->SetUserData(L"regedit=SnipveraTestToolA;exe=toola.exe;installer=ToolASetup.exe;setupcommond=/S /D=" +
                        toolFolder);
    std::vector<UINT> seen;
    dialog_test::MessageHook hook(toolbox->GetHWND(), [&](UINT msg, WPARAM, LPARAM lParam) {
        if (msg >= WM_USER + 1 && msg <= WM_USER + 4 && lParam == 1) seen.push_back(msg);
    });
    Click(1);
    EXPECT_FALSE(Part(1, L"button")->IsVisible());
    EXPECT_TRUE(Part(1, L"progress")->IsVisible());
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return !seen.empty() && seen.back() == WM_USER + 4; }));
    EXPECT_EQ(seen.front(), WM_USER + 1u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_USER + 2u), seen.end());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_USER + 3u), 0);
    EXPECT_EQ(Label(1), L"Open");
    EXPECT_TRUE(Part(1, L"button")->IsEnabled());
    EXPECT_FALSE(Part(1, L"progress")->IsVisible());
    EXPECT_EQ(Downloads("ToolASetup.exe"), 1u);
    const std::wstring saved = folder.file(L"tools\\ToolASetup.exe");
    ASSERT_EQ(FakeSystemCalls::processes.size(), 1u);
    EXPECT_EQ(FakeSystemCalls::processes[0].application, saved);
    EXPECT_EQ(FakeSystemCalls::processes[0].commandLine, L"\"" + saved + L"\" /S /D=" + toolFolder);
    // The installer ran with its parameters where a command line has them.
    const std::string recorded = ReadFileBytes(saved + L".cmdline");
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(recorded.data()), recorded.size() / sizeof(wchar_t)),
              L"\"" + saved + L"\" /S /D=" + toolFolder);
    EXPECT_TRUE(Exists(toolFolder + L"\\toola.exe"));
    // The test, not the installer, registers the tool: then it opens.
    SetToolPath(L"SnipveraTestToolA", toolFolder);
    toolbox->ShowAt({40, 40});
    FakeSystemCalls::starts.clear();
    Click(1);
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    EXPECT_EQ(FakeSystemCalls::starts[0].file, toolFolder + L"\\toola.exe");
}

// A second click on a row while its download runs starts nothing, even
// where the skin keeps the button on screen.
TEST_F(ToolboxWindow, ASecondClickDuringTheDownloadIsIgnored) {
    InstallArchive();
    ASSERT_TRUE(Show());
    Json::Value slow = Reply("");
    Json::Value chunks;
    const std::string installer = ReadFileBytes(AppPath(L"TestInstaller.exe"));
    for (size_t at = 0; at < installer.size(); at += 8192) chunks.append(Base64Encode(installer.substr(at, 8192)));
    slow["chunks"] = chunks;
    slow["delay"] = 0.1;
    ScriptDownload("ToolASetup.exe", slow);
    Row(1)->SetUserData(L"regedit=SnipveraTestToolA;installer=ToolASetup.exe");
    Click(1);
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return Downloads("ToolASetup.exe") == 1; }));
    Part(1, L"button")->SetVisible(true);
    Click(1);
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return Label(1) == L"Open" && Part(1, L"button")->IsEnabled(); }));
    EXPECT_EQ(Downloads("ToolASetup.exe"), 1u);
    EXPECT_EQ(FakeSystemCalls::processes.size(), 1u);
}

TEST_F(ToolboxWindow, InstallersLandOnlyInTheToolsFolder) {
    InstallArchive();
    const struct {
        const wchar_t* installer;
        const wchar_t* saved;
    } cases[] = {{L"ext.dll", L"tools\\ext.dll"}, {L"..\\x.exe", L"tools\\x.exe"}};
    for (const auto& c : cases) {
        toolbox = std::make_unique<CToolbox>();
        ASSERT_TRUE(Show());
        Row(1)->SetUserData(std::wstring(L"regedit=SnipveraTestToolA;installer=") + c.installer);
        FakeSystemCalls::processes.clear();
        Click(1);
        ASSERT_TRUE(dialog_test::PumpUntil([&] { return Label(1) == L"Open" && Part(1, L"button")->IsVisible(); }))
            << c.installer;
        ASSERT_EQ(FakeSystemCalls::processes.size(), 1u);
        EXPECT_EQ(FakeSystemCalls::processes[0].application, folder.file(c.saved));
    }
    EXPECT_FALSE(Exists(folder.file(L"ext.dll")));
    EXPECT_FALSE(Exists(folder.file(L"x.exe")));
}

TEST_F(ToolboxWindow, FailedDownloadsGoBackToGet) {
    InstallArchive();
    const struct {
        const char* name;
        Json::Value reply;
        const wchar_t* installer;
    } cases[] = {
        {"404", Reply("missing", 404), L"ToolASetup.exe"},
        {"closed early", [] {
             Json::Value cut;
             cut["raw_b64"] = Base64Encode("HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\nMZ");
             return cut;
         }(), L"ToolASetup.exe"},
        {"refused name", Reply(""), L".."},
    };
    for (const auto& c : cases) {
        toolbox = std::make_unique<CToolbox>();
        ASSERT_TRUE(Show());
        ScriptDownload("ToolASetup.exe", c.reply);
        Row(1)->SetUserData(std::wstring(L"regedit=SnipveraTestToolA;installer=") + c.installer);
        Part(1, L"button")->SetText(L"");
        Click(1);
        ASSERT_TRUE(dialog_test::PumpUntil([&] { return Label(1) == L"Get" && Part(1, L"button")->IsVisible(); }))
            << c.name;
        EXPECT_FALSE(Part(1, L"progress")->IsVisible()) << c.name;
        toolbox.reset();  // waits for the install thread
        EXPECT_TRUE(FakeSystemCalls::processes.empty()) << c.name;
        EXPECT_FALSE(Exists(folder.file(L"tools\\ToolASetup.exe.upd"))) << c.name;
    }
}

// Closing the window stops a download on a host that stopped answering.
TEST_F(ToolboxWindow, DestroyingTheWindowMidDownloadStopsIt) {
    InstallArchive();
    ASSERT_TRUE(Show());
    Json::Value stalled = Reply(std::string(30000, 'x'));
    stalled["stall"] = 100;
    ScriptDownload("ToolASetup.exe", stalled);
    Click(1);
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return Downloads("ToolASetup.exe") == 1; }));
    DestroyWindow(toolbox->GetHWND());
    EXPECT_FALSE(IsWindow(toolbox->GetHWND()));
    toolbox.reset();
    EXPECT_TRUE(FakeSystemCalls::processes.empty());
    EXPECT_FALSE(Exists(folder.file(L"tools\\ToolASetup.exe")));
}

TEST_F(ToolboxWindow, PlacedInsideTheWorkAreaKeepingItsSize) {
    InstallArchive();
    ASSERT_TRUE(Show({0, 0}));
    RECT first{};
    GetWindowRect(toolbox->GetHWND(), &first);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(toolbox->GetHWND(), MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT& work = monitor.rcWork;
    toolbox->ShowAt({work.right - 10, work.bottom - 10});
    RECT placed{};
    GetWindowRect(toolbox->GetHWND(), &placed);
    EXPECT_EQ(placed.right - placed.left, first.right - first.left);
    EXPECT_EQ(placed.bottom - placed.top, first.bottom - first.top);
    EXPECT_EQ(placed.right, work.right);
    EXPECT_EQ(placed.bottom, work.bottom);
}

// A bad archive shows nothing and leaves the program's archive current.
TEST_F(ToolboxWindow, BadArchivesShowNothing) {
    const std::string program = ReadFileBytes(AppPath(L"TestToolbox.zip"));
    ASSERT_TRUE(DuiLib::CPaintManagerUI::SetResourceZip(program.data(), static_cast<unsigned>(program.size())));
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"missing", [] {}},
        {"empty", [&] { ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"), "")); }},
        {"garbage", [&] { ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"), std::string(5000, 'g'))); }},
        {"no skin.xml", [&] { InstallArchive(L"TestToolboxNoSkin.zip"); }},
        {"no list", [&] { InstallArchive(L"TestToolboxNoList.zip"); }},
        {"member of 3 GB", [&] {
             ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"),
                                        ReadFileBytes(testing_support::SourcePath(L"tests\\duilib\\fixtures\\huge_member.zip"))));
         }},
        {"over 64 MB", [&] {
             core::UniqueFile file(CreateFileW(folder.file(L"toolbox.dat").c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
             LARGE_INTEGER size{};
             size.QuadPart = (64ll << 20) + 1;
             ASSERT_TRUE(SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()));
         }},
    };
    for (const auto& c : cases) {
        DeleteFileW(folder.file(L"toolbox.dat").c_str());
        c.make();
        CToolbox box;
        box.ShowAt({40, 40});
        EXPECT_FALSE(IsWindow(box.GetHWND())) << c.name;
        EXPECT_EQ(DuiLib::CPaintManagerUI::GetResourceZip(), program.data()) << c.name;
    }
    (void)DuiLib::CPaintManagerUI::SetResourceZip(nullptr, 0);
}

// The most memory the process held so far, and what it holds now.
PROCESS_MEMORY_COUNTERS MemoryCounters() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)));
    return counters;
}

// Downloaded skins asking for huge work, each a few KB as toolbox.zip: a
// style, a class default or the scroll bar default of a million pairs, or a
// style holding a text of 100,000 characters, taken by each of 9,990
// controls (they took minutes to hours, or 1.9 GB); and half a megabyte of
// marked-up words, or of "{c" with bytes that are no UTF-8 (seconds on each
// layout). The first are refused with one log line and the memory goes back
// where it was; the toolbox shows the texts.
TEST_F(ToolboxWindow, SkinsAskingForHugeWorkAreRefusedOrShown) {
    DuiLib::CPaintManagerUI::SetLogFile(folder.file(L"duikitu.log").c_str());
    std::string million;
    for (int i = 0; i < 1000000; ++i) million += "a=1 ";
    const auto repeat = [](const std::string& element, int count) {
        std::string all;
        for (int i = 0; i < count; ++i) all += element;
        return all;
    };
    // `controls` inside a layout after the declarations `head`, and the list.
    const auto skin = [](const std::string& head, const std::string& controls) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Window size=\"320,260\">" + head +
               "<VerticalLayout><VerticalLayout>" + controls +
               "</VerticalLayout><List name=\"list\"/></VerticalLayout></Window>";
    };
    const auto markup = [](const std::string& text) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Window size=\"320,260\"><VerticalLayout>"
               "<Label name=\"text\" height=\"200\" showhtml=\"true\" multiline=\"true\" text=\"" +
               text + "\"/><List name=\"list\"/></VerticalLayout></Window>";
    };
    const std::string styled = repeat("<Control style=\"s\"/>", 9990);
    const struct {
        const char* name;
        std::string skin;
        bool shows;
    } cases[] = {
        {"style of a million pairs", skin("<Style name=\"s\" value=\"" + million + "\"/>", styled), false},
        {"class default of a million pairs",
         skin("<Default class=\"Control\" value=\"" + million + "\"/>", repeat("<Control/>", 9990)), false},
        {"scroll bar default of a million pairs",
         skin("<Default class=\"ScrollBar\" value=\"" + million + "\"/>",
              repeat("<VerticalLayout vscrollbar=\"true\"/>", 9990)),
         false},
        {"style of a long text",
         skin("<Style name=\"s\" value=\"text=&quot;" + std::string(100000, 'x') + "&quot;\"/>", styled), false},
        {"half a megabyte of words", markup(repeat("ab ", 174762)), true},
        {"unclosed tags and bad bytes", markup(repeat("{c\xFF", 83968)), true},
    };
    const PROCESS_MEMORY_COUNTERS before = MemoryCounters();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fuzz::ZipWriter zip;
        zip.Add("skin.xml", c.skin, true);
        const std::string archive = zip.Finish();
        ASSERT_LT(archive.size(), 6000u);
        ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"), archive));
        DeleteFileW(folder.file(L"duikitu.log").c_str());
        CToolbox box;
        box.ShowAt({40, 40});
        ASSERT_EQ(IsWindow(box.GetHWND()) != FALSE, c.shows);
        const std::string log = ReadFileBytes(folder.file(L"duikitu.log"));
        if (!c.shows) {
            EXPECT_EQ(testing_support::CountOf(log, "\n"), 1u) << log;
            continue;
        }
        // The text is drawn: dark pixels on the label.
        DuiLib::CControlUI* label = box.GetPaintManager().FindControl(L"text");
        ASSERT_NE(label, nullptr);
        const testing_support::ClientPicture picture(box.GetHWND());
        const RECT& rc = label->GetPos();
        int ink = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) ink += picture.At(x, y) != 0xFFFFFFu;
        EXPECT_GT(ink, 100);
    }
    const PROCESS_MEMORY_COUNTERS after = MemoryCounters();
    EXPECT_LT(after.PeakWorkingSetSize - before.PeakWorkingSetSize, SIZE_T(200) << 20);
    EXPECT_LT(after.WorkingSetSize, before.WorkingSetSize + (SIZE_T(32) << 20));
}

// A refused opening stops nothing: the toolbox opens and installs later.
TEST_F(ToolboxWindow, ARefusedOpeningStopsNothing) {
    SetToolboxVersion(L"9.9");  // the content update leaves the archive alone
    ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"), "not an archive"));
    EXPECT_FALSE(Show());
    InstallArchive();
    ASSERT_TRUE(Show());
    Row(1)->SetUserData(L"regedit=SnipveraTestToolA;installer=ToolASetup.exe");
    Click(1);
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return Label(1) == L"Open" && Part(1, L"button")->IsVisible(); }));
    EXPECT_EQ(FakeSystemCalls::processes.size(), 1u);
}

// One toolbox, first an archive that builds but has no "list", then a
// larger good one read into the same buffer (so the first one's bytes are
// freed): the second shows, drawn from its own bytes.
TEST_F(ToolboxWindow, AGoodArchiveAfterAFailedOneShows) {
    SetToolboxVersion(L"9.9");  // the content update leaves the archive alone
    ASSERT_LT(ReadFileBytes(AppPath(L"TestToolboxNoList.zip")).size(), ReadFileBytes(AppPath(L"TestToolbox.zip")).size());
    InstallArchive(L"TestToolboxNoList.zip");
    EXPECT_FALSE(Show());
    InstallArchive();
    ASSERT_TRUE(Show());
    EXPECT_EQ(Label(0), L"Learn more");
    DuiLib::CControlUI* logo = toolbox->GetPaintManager().FindControl(L"logo");
    ASSERT_NE(logo, nullptr);
    toolbox->GetPaintManager().UpdateLayout();
    const RECT& rc = logo->GetPos();
    EXPECT_EQ(testing_support::ClientPicture(toolbox->GetHWND()).At(rc.left + 2, rc.top + 12), 0x2F6BFFu);
}

// The toolbox archive is downloaded: its pictures never name files of the
// file system, on this computer or on another host.
TEST_F(ToolboxWindow, ArchivePicturesNeverOpenFiles) {
    SetToolboxVersion(L"9.9");
    InstallArchive(L"TestToolboxFiles.zip");
    testing_support::FileOpenRecorder opened(L"duikitu.dll");
    ASSERT_TRUE(opened.Hooked());
    ASSERT_TRUE(Show());
    InvalidateRect(toolbox->GetHWND(), nullptr, TRUE);
    UpdateWindow(toolbox->GetHWND());
    (void)testing_support::ClientPicture(toolbox->GetHWND());
    for (const wchar_t* name : {L"logo.png", L"toolbox-picture.png", L"mark.png"})
        EXPECT_FALSE(opened.Saw(name)) << testing::PrintToString(std::wstring(name));
}

// A downloaded archive's picture that would cost a decoder far more than it
// shows: four controls name it, the toolbox paints three times, and GDI+ is
// never handed it (under Wine it would inflate the whole stream, for every
// control and every paint, or walk every frame or scan: seconds for the GIF
// and the JPEG). The toolbox shows and works without it.
TEST_F(ToolboxWindow, PicturesThatInflateFarBeyondTheirSizeAreNotDecoded) {
    SetToolboxVersion(L"9.9");  // the content update leaves the archive alone
    std::string skin = ReadFileBytes(testing_support::SourcePath(L"tests\\fixtures\\toolbox\\skin.xml"));
    const std::string logo = "<Control name=\"logo\"";
    const size_t at = skin.find(logo);
    ASSERT_NE(at, std::string::npos);
    for (int i = 0; i < 3; ++i) skin.insert(at, "<Control width=\"4\" bkimage=\"logo.png\"/>");
    const struct {
        const char* name;
        std::string picture;
    } cases[] = {
        {"256 MB of data for one pixel, no IEND", testing_support::InflatingPng(256, false, false)},
        {"256 MB of data for one pixel", testing_support::InflatingPng(256, false, true)},
        {"256 MB of data for one palette pixel", testing_support::InflatingPng(256, true, true)},
        {"a header of 4097 x 4097 pixels",
         testing_support::PngStart(4097, 4097, 1, 0) + testing_support::PngChunk("IDAT", testing_support::ZerosStream(2u << 20)) +
             testing_support::PngChunk("IEND", "")},
        {"a GIF of 100,000 frames of one pixel", fuzz::GifOfFrames(16, 16, 100000)},
        {"a 4096 x 4096 progressive JPEG of 1,000 scans", fuzz::ProgressiveJpeg(4096, 4096, 1000)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"),
                                   testing_support::StoredZip({{"skin.xml", skin}, {"logo.png", c.picture}})));
        toolbox = std::make_unique<CToolbox>();
        const testing_support::GdiplusDecodeCounter gdiplus(L"duikitu.dll");
        ASSERT_TRUE(gdiplus.Hooked());
        ASSERT_TRUE(Show()) << c.name;
        EXPECT_EQ(Label(0), L"Learn more") << c.name;
        DuiLib::CControlUI* shown = toolbox->GetPaintManager().FindControl(L"logo");
        ASSERT_NE(shown, nullptr);
        for (int paint = 0; paint < 3; ++paint) {
            InvalidateRect(toolbox->GetHWND(), nullptr, TRUE);
            UpdateWindow(toolbox->GetHWND());
            const RECT& rc = shown->GetPos();
            EXPECT_EQ(testing_support::ClientPicture(toolbox->GetHWND()).At(rc.left + 2, rc.top + 12), 0xFFFFFFu)
                << c.name;
        }
        EXPECT_EQ(gdiplus.Count(), 0) << c.name;
    }
}

// A sound picture as large as a downloaded one may be (4096 x 4096, a 1-bit
// palette PNG of a few KB) named by many controls. Before, each control's
// draw handed GDI+ the whole picture, which reads every pixel of what it is
// given whatever the place: 60 to 90 ms a control, seconds a repaint. Now
// each draw of the first paint and of the repaints reads at most about twice
// as many of the picture's pixels across and down as its place shows: small
// controls in a grid, rows one pixel high and as wide as the window, and
// controls far larger than the window. Each shows the picture's colour.
TEST_F(ToolboxWindow, ABigPictureCostsWhatItsPlacesShow) {
    SetToolboxVersion(L"9.9");  // the content update leaves the archive alone
    const std::string big = testing_support::OneColourPng(4096, 4096, 0xFF0000);
    const auto repeat = [](const std::string& element, int count) {
        std::string all;
        for (int i = 0; i < count; ++i) all += element;
        return all;
    };
    const std::string row =
        "<HorizontalLayout height=\"4\">" + repeat("<Control width=\"4\" bkimage=\"big.png\"/>", 10) +
        "</HorizontalLayout>";
    const struct {
        const char* name;
        std::string controls;
        POINT shows;  // a pixel of the picture, in client pixels
    } cases[] = {
        {"a grid of 100 controls of 4 x 4", repeat(row, 10), {37, 37}},
        {"100 rows of one pixel", repeat("<Control height=\"1\" bkimage=\"big.png\"/>", 100), {200, 99}},
        {"controls far larger than the window",
         repeat("<Control float=\"true\" pos=\"0,0,20000,20000\" bkimage=\"big.png\"/>", 10), {200, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fuzz::ZipWriter zip;
        zip.Add("skin.xml",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><Window size=\"320,260\"><VerticalLayout>" +
                    c.controls + "<List name=\"list\"/></VerticalLayout></Window>",
                true);
        zip.Add("big.png", big, true);
        ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"), zip.Finish()));
        toolbox = std::make_unique<CToolbox>();
        testing_support::GdiplusDrawRecorder draws(L"duikitu.dll");
        ASSERT_TRUE(draws.Hooked());
        ASSERT_TRUE(Show());
        RECT client{};
        GetClientRect(toolbox->GetHWND(), &client);
        for (int paint = 0; paint < 3; ++paint) {
            SCOPED_TRACE(paint);
            if (paint > 0) {
                InvalidateRect(toolbox->GetHWND(), nullptr, TRUE);
                UpdateWindow(toolbox->GetHWND());
            }
            EXPECT_EQ(testing_support::ClientPicture(toolbox->GetHWND()).At(c.shows.x, c.shows.y), 0xFF0000u);
            const std::vector<testing_support::RecordedDraw> drawn = draws.Take();
            EXPECT_FALSE(drawn.empty());
            size_t overread = 0;
            std::string first;
            for (const testing_support::RecordedDraw& d : drawn) {
                // What shows of the place, and the source pixels GDI+ reads.
                const double shownWidth = std::min<double>(d.x + d.width, client.right) - std::max<double>(d.x, 0);
                const double shownHeight = std::min<double>(d.y + d.height, client.bottom) - std::max<double>(d.y, 0);
                const double readWidth = std::ceil(d.sourceX + d.sourceWidth) - std::floor(d.sourceX);
                const double readHeight = std::ceil(d.sourceY + d.sourceHeight) - std::floor(d.sourceY);
                if (readWidth <= 2 * shownWidth + 8 && readHeight <= 2 * shownHeight + 8) continue;
                if (overread++ == 0) {
                    first = testing::PrintToString(readWidth) + " x " + testing::PrintToString(readHeight) +
                            " pixels read for " + testing::PrintToString(shownWidth) + " x " +
                            testing::PrintToString(shownHeight) + " shown";
                }
            }
            EXPECT_EQ(overread, 0u) << "of " << drawn.size() << " draws; the first: " << first;
        }
    }
}

// A downloaded logo with what PNG readers let pass, bytes after its image
// data's stream or a text chunk failing its checksum, is drawn pixel for
// pixel as the sound logo is (it is a palette picture: GDI+ decodes both).
TEST_F(ToolboxWindow, PngsThatPngReadersTakeAreDrawnLikeSoundOnes) {
    SetToolboxVersion(L"9.9");  // the content update leaves the archive alone
    const std::string skin = ReadFileBytes(testing_support::SourcePath(L"tests\\fixtures\\toolbox\\skin.xml"));
    const std::string logo = ReadFileBytes(testing_support::SourcePath(L"tests\\fixtures\\toolbox\\logo.png"));
    ASSERT_FALSE(logo.empty());
    // The logo's place as the toolbox shows it, the archive holding `picture`.
    const auto shown = [&](const std::string& picture) {
        std::vector<DWORD> pixels;
        EXPECT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"),
                                   testing_support::StoredZip({{"skin.xml", skin}, {"logo.png", picture}})));
        toolbox = std::make_unique<CToolbox>();
        if (!Show()) return pixels;
        DuiLib::CControlUI* place = toolbox->GetPaintManager().FindControl(L"logo");
        if (!place) return pixels;
        toolbox->GetPaintManager().UpdateLayout();
        const RECT rc = place->GetPos();
        const testing_support::ClientPicture picturePixels(toolbox->GetHWND());
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) pixels.push_back(picturePixels.At(x, y));
        return pixels;
    };
    const std::vector<DWORD> sound = shown(logo);
    ASSERT_EQ(sound.size(), 24u * 24u);
    ASSERT_NE(std::find(sound.begin(), sound.end(), 0x2F6BFFu), sound.end());
    const struct {
        const char* name;
        std::string picture;
    } cases[] = {
        {"4 bytes after the stream", testing_support::WithBytesAfterStream(logo, "\1\2\3\4")},
        {"4 KB of zeros after the stream", testing_support::WithBytesAfterStream(logo, std::string(4096, '\0'))},
        {"a further IDAT after the stream", testing_support::WithIdatAfterStream(logo, std::string(16, '\0'))},
        {"a text chunk failing its checksum",
         testing_support::WithDamagedChunk(logo, "tEXt", std::string("Title\0logo", 10), false)},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.picture), sound) << c.name;
}

// While the toolbox is open, the program's archive is current: a window
// built meanwhile comes from the program's skins.
TEST_F(ToolboxWindow, ProgramWindowsBuiltMeanwhileUseTheProgramSkins) {
    InstallArchive();
    ASSERT_TRUE(Show());
    EXPECT_EQ(DuiLib::CPaintManagerUI::GetResourceZip(), nullptr);
    CUpdateDlg dialog;
    ASSERT_NE(dialog.Create(owner.get(), L"", kDialogStyle, 0, 0, 0, 0, 0), nullptr);
    EXPECT_NE(dialog.GetPaintManager().FindControl(L"Update"), nullptr);
    DestroyWindow(dialog.GetHWND());
    // The toolbox still draws its own picture.
    DuiLib::CControlUI* logo = toolbox->GetPaintManager().FindControl(L"logo");
    ASSERT_NE(logo, nullptr);
    InvalidateRect(toolbox->GetHWND(), nullptr, TRUE);
    UpdateWindow(toolbox->GetHWND());
    const RECT& rc = logo->GetPos();
    EXPECT_EQ(testing_support::ClientPicture(toolbox->GetHWND()).At(rc.left + 2, rc.top + 12), 0x2F6BFFu);
}

// --- content update ----------------------------------------------------------------------

class ToolboxContent : public ToolboxWindow {
protected:
    // Runs the daily content check; how many first-archive messages came.
    int RunCheck(const std::string& published) {
        Json::Value script;
        script["path"] = prefix + "/qzsnipvera/version.html";
        script["replies"].append(Reply(published));
        testing_support::FixtureCall("toolbox", "POST", "/__script", Json::FastWriter().write(script));
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        CToolbox box;
        box.CheckDaily(L"qzsnipvera", window, kFirstArchive);
        EXPECT_TRUE(box.WaitForContentUpdate(20000));
        int posted = 0;
        MSG msg;
        while (PeekMessageW(&msg, window, kFirstArchive, kFirstArchive, PM_REMOVE)) ++posted;
        DestroyWindow(window);
        return posted;
    }
    size_t ArchiveRequests() {
        const std::string path = prefix + "/qzsnipvera/toolbox.zip";
        return testing_support::FixtureRequests("toolbox", [&](const std::string& target) { return target == path; })
            .size();
    }
    std::wstring Version() { return GetToolboxVersion(); }
    std::string Archive() { return ReadFileBytes(folder.file(L"toolbox.dat")); }
};

TEST_F(ToolboxContent, ANewerVersionIsDownloadedAndRecordedAfterTheReplace) {
    EXPECT_EQ(RunCheck("version=2.0"), 1);  // the first archive
    EXPECT_EQ(Archive(), ReadFileBytes(AppPath(L"TestToolbox.zip")));
    EXPECT_EQ(Version(), L"2.0");
    EXPECT_EQ(GetToolboxDay(), TodayDayOfMonth());
    EXPECT_FALSE(Exists(folder.file(L"toolbox.dat.tmp")));
    EXPECT_TRUE(IsToolboxReady());
    // An update of an existing archive says nothing.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"ToolboxDay");
    EXPECT_EQ(RunCheck("version=\n2.1\t"), 0);
    EXPECT_EQ(Version(), L"2.1");
}

TEST_F(ToolboxContent, ALongestVersionIsDownloadedOnce) {
    const std::string version = "2." + std::string(258, '1');
    EXPECT_EQ(RunCheck("version=" + version), 1);
    EXPECT_EQ(Version(), testing_support::FromUtf8(version));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"ToolboxDay");
    EXPECT_EQ(RunCheck("version=" + version), 0);
    EXPECT_EQ(ArchiveRequests(), 1u);
}

TEST_F(ToolboxContent, AnEqualVersionWritesNothing) {
    SetToolboxVersion(L"2.0");
    EXPECT_EQ(RunCheck("version=2.0"), 0);
    EXPECT_EQ(ArchiveRequests(), 0u);
    EXPECT_EQ(GetToolboxDay(), 0);
    EXPECT_FALSE(Exists(folder.file(L"toolbox.dat")));
    EXPECT_EQ(RunCheck("garbage"), 0);
    EXPECT_EQ(ArchiveRequests(), 0u);
}

TEST_F(ToolboxContent, SwitchedOffToolboxCountsTheDownloadAsFirst) {
    InstallArchive();
    ASSERT_TRUE(WriteFileBytes(folder.file(L"cd.dat"), "[Config]\r\nToolbox=0\r\n"));
    EXPECT_FALSE(IsToolboxReady());
    EXPECT_EQ(RunCheck("version=2.0"), 1);
}

// A missing archive, one larger than the program reads (refused before its
// body) and one whose body stops early: nothing changes, no part is left.
TEST_F(ToolboxContent, AFailedDownloadKeepsArchiveAndValues) {
    Json::Value over = Reply("");
    over["filler"] = static_cast<Json::UInt64>(kMaxToolboxBytes + 1);
    Json::Value cut = Reply("");
    cut["raw_b64"] = Base64Encode("HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\nPK");
    const struct {
        const char* name;
        Json::Value reply;
    } cases[] = {{"missing", Reply("gone", 404)}, {"over the cap", over}, {"cut", cut}};
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"), "old archive"));
        SetToolboxVersion(L"1.0");
        Json::Value script;
        script["path"] = prefix + "/qzsnipvera/toolbox.zip";
        script["replies"].append(c.reply);
        testing_support::FixtureCall("toolbox", "POST", "/__script", Json::FastWriter().write(script));
        EXPECT_EQ(RunCheck("version=2.0"), 0) << c.name;
        EXPECT_EQ(Archive(), "old archive") << c.name;
        EXPECT_EQ(Version(), L"1.0") << c.name;
        EXPECT_EQ(GetToolboxDay(), 0) << c.name;
        EXPECT_FALSE(Exists(folder.file(L"toolbox.dat.tmp"))) << c.name;
        EXPECT_FALSE(Exists(folder.file(L"toolbox.dat.tmp.upd"))) << c.name;
    }
}

TEST_F(ToolboxContent, AnArchiveHeldOpenKeepsTheOldVersion) {
    ASSERT_TRUE(WriteFileBytes(folder.file(L"toolbox.dat"), "old archive"));
    SetToolboxVersion(L"1.0");
    {
        core::UniqueFile held(CreateFileW(folder.file(L"toolbox.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(RunCheck("version=2.0"), 0);
    }
    EXPECT_EQ(Archive(), "old archive");
    EXPECT_EQ(Version(), L"1.0");
    EXPECT_FALSE(Exists(folder.file(L"toolbox.dat.tmp")));
}

}  // namespace
