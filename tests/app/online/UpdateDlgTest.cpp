/*
 * Tests the update dialog and the two free helpers it relies on: BuildReleaseNotes, which turns a
 * JSON release list into note text, and DownloadPercent. The UpdateDialog fixture builds on
 * UpdateHost, which serves scripted files. It installs ReportingServices as the online services
 * for each test and puts the previous ones back at teardown. Open creates the dialog non-modally
 * under an owner window. Tests then click its controls, watch its WM_USER + 1 progress messages
 * through a hook, and pump until the window is gone. A download's outcome is judged by the
 * installer file in the fixture folder and by whether its ".upd" partial file is left behind.
 */
#include "app/online/UpdateDlg.h"
#include "app/ui/OnlineServices.h"
#include "services/Update.h"
#include "DialogTestSupport.h"
#include "UpdateHost.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using testing_support::ReadFileBytes;
using update_test::Exists;
using update_test::Reply;
using window_driver::BoxWatcher;
using window_driver::ClickIn;

namespace {

// Records the statistics reports the dialog sends, and whether the
// installer was complete when each was sent.
class ReportingServices final : public CPlaceholderServices {
public:
    void SendActionReport(int typeId, bool async) override {
        reports.emplace_back(typeId, async);
        // Checked at the moment of the report, so a test can tell whether the finished installer
        // already sat under its final name when the report went out.
        setupCompleteAtReport = Exists(UserDataPath(L"SnipveraSetup.exe"));
    }
    // One (type id, async) pair per call, in call order.
    std::vector<std::pair<int, bool>> reports;
    bool setupCompleteAtReport = false;
};

class UpdateDialog : public update_test::UpdateHost {
protected:
    void SetUp() override {
        UpdateHost::SetUp();
        window_driver::UseProgramSkinsAndEnglish();
        // SetOnlineServices hands back the provider it replaces; it is kept so TearDown can
        // restore it.
        previous_ = SetOnlineServices(&services);
    }
    void TearDown() override {
        // The dialog is released first, while `services` is still the installed provider.
        dialog.reset();
        SetOnlineServices(previous_);
        UpdateHost::TearDown();
    }

    // Opens the dialog (not modally, so that the test drives it).
    void Open(const std::wstring& newVersion = L"9.0.0.0") {
        dialog = std::make_unique<CUpdateDlg>();
        // Set before Create so the version is in place when the dialog fills its controls.
        dialog->newVersionText = newVersion;
        // Zero position and size; CenterWindow and UpdateLayout below place the window and lay out
        // the controls.
        wnd = dialog->Create(owner.get(), L"", kDialogStyle, 0, 0, 0, 0, 0);
        ASSERT_NE(wnd, nullptr);
        dialog->CenterWindow();
        dialog->GetPaintManager().UpdateLayout();
        // Lets queued window messages run so the controls hold their text before a test reads
        // them.
        dialog_test::Pump();
    }
    // IsWindow turns false once the dialog has destroyed its window, so pumping until Gone() waits
    // for the dialog to close itself.
    bool Gone() const { return !IsWindow(wnd); }
    std::wstring Text(const wchar_t* name) {
        DuiLib::CControlUI* control = dialog->GetPaintManager().FindControl(name);
        return control ? control->GetText() : L"<none>";
    }
    int Progress() {
        DuiLib::CControlUI* control = dialog->GetPaintManager().FindControl(L"progress");
        // GetInterface returns null when the control is not a progress bar; Progress() then
        // reports -1.
        auto* bar = control ? static_cast<DuiLib::CProgressUI*>(control->GetInterface(L"Progress")) : nullptr;
        return bar ? bar->GetValue() : -1;
    }
    std::wstring Setup() const { return folder.file(L"SnipveraSetup.exe"); }

    window_driver::OwnerWindow owner;
    ReportingServices services;
    std::unique_ptr<CUpdateDlg> dialog;
    HWND wnd = nullptr;

private:
    IOnlineServices* previous_ = nullptr;
};

TEST(UpdateReleaseNotes, ListsEveryReleaseAboveTheFirst) {
    const struct {
        const wchar_t* list;
        const wchar_t* notes;
    } cases[] = {
        {LR"([{"version":"1.0.7.0","date":"2024-05-01","content":["A","B"]},)"
         LR"({"version":"1.0.6.0","date":"2024-04-10","content":["C"]}])",
         L"- 1.0.7.0 (2024-05-01)\r\nA\r\nB\r\n\r\n- 1.0.6.0 (2024-04-10)\r\nC"},
        {LR"( [{"version":"1.0.7.0","date":"d","content":["A"]}])", L""},
        {L"\xFEFF[{\"version\":\"1.0.7.0\",\"date\":\"d\",\"content\":[\"A\"]}]", L""},
        {LR"([{"version":"1.0.0.0","date":"x","content":["a"]}])", L""},
        {LR"([{"version":"1.0.7.0","date":"d","content":"one string"}])", L"- 1.0.7.0 (d)\r\n"},
        {LR"([{"date":"d","content":["A"]},{"version":"2","date":"d","content":["B"]}])", L"- 2 (d)\r\nB"},
        {LR"([{"version":"1.0.7.0","date":"d","content":[]}])", L"- 1.0.7.0 (d)\r\n"},
        {LR"([{"version":"1.0.7.0","date":"d","content":["A",5,"B"]}])", L"- 1.0.7.0 (d)\r\nA\r\n\r\nB"},
        {LR"([1, "x", {"version":{"a":1}}])", L""},
        {LR"({"version":"1.0.7.0"})", L""},
        {LR"([{"version":"1.0.7.0")", L""},
        {L"[", L""},
        {L"", L""},
        {L"[{\"version\":\"1.0.7.0\",\"date\":\"d\",\"content\":[\"\x00e9t\x00e9\"]}]", L"- 1.0.7.0 (d)\r\n\x00e9t\x00e9"},
    };
    // The cases expect empty notes when the text is not a well-formed array or starts with a space
    // or a byte-order mark. They also expect empty notes for a list holding only 1.0.0.0. Entries
    // without a string version are skipped. A non-array content gives just the heading, and a
    // non-string line gives an empty line. Entries are joined by a blank line.
    for (const auto& c : cases) EXPECT_EQ(BuildReleaseNotes(c.list), c.notes) << c.list;
}

// A list far over 4096 bytes is read whole.
TEST(UpdateReleaseNotes, LongListIsReadWhole) {
    // Builds 200 entries; the expected notes join their blocks with "\r\n\r\n" in list order.
    std::wstring list = L"[";
    std::wstring expected;
    for (int i = 0; i < 200; ++i) {
        const std::wstring version = L"2.0.0." + std::to_wstring(i);
        if (i) list += L",";
        list += L"{\"version\":\"" + version + L"\",\"date\":\"2026-01-01\",\"content\":[\"line " +
                std::to_wstring(i) + L"\"]}";
        if (i) expected += L"\r\n\r\n";
        expected += L"- " + version + L" (2026-01-01)\r\nline " + std::to_wstring(i);
    }
    list += L"]";
    // Guards that the generated list really runs past 4096 characters, so the test covers more
    // than one such block.
    ASSERT_GT(list.size(), 4096u);
    EXPECT_EQ(BuildReleaseNotes(list), expected);
}

TEST(UpdateReleaseNotes, PercentIsRoundedAndZeroForNoTotal) {
    // A zero total always gives 0, even with bytes already counted.
    EXPECT_EQ(DownloadPercent(0, 0), 0);
    EXPECT_EQ(DownloadPercent(5, 0), 0);
    EXPECT_EQ(DownloadPercent(0, 100), 0);
    EXPECT_EQ(DownloadPercent(1, 200), 1);  // 0.5 rounds up
    // 2 of 3 is 66.67 percent, which rounds to 67.
    EXPECT_EQ(DownloadPercent(2, 3), 67);
    EXPECT_EQ(DownloadPercent(100, 100), 100);
    // Both values at the 32-bit maximum must still give 100, so the arithmetic has to avoid
    // overflowing on the multiply.
    EXPECT_EQ(DownloadPercent(0xFFFFFFFF, 0xFFFFFFFF), 100);
}

TEST_F(UpdateDialog, ShowsVersionsAndTheNotesOfTheList) {
    Open(L"9.0.0.0");
    EXPECT_NE(Text(L"newVersion").find(L"9.0.0.0"), std::wstring::npos) << Text(L"newVersion");
    EXPECT_EQ(Text(L"newVersion").find(L"%s"), std::wstring::npos);
    EXPECT_EQ(Text(L"Description").find(L"%s"), std::wstring::npos);
    const std::wstring notes = Text(L"Content");
    // rfind with position 0 checks that the notes start with the newest entry of the served list.
    EXPECT_EQ(notes.rfind(L"- 9.0.0.0 (2026-12-01)\r\n", 0), 0u) << notes;
    EXPECT_NE(notes.find(L"- 1.0.5.0 (2026-08-30)"), std::wstring::npos);
}

TEST_F(UpdateDialog, ContentScrollsALongList) {
    // Sixty entries make the notes taller than the content box, so a scroll range must appear.
    std::string list = "[";
    for (int i = 0; i < 60; ++i)
        list += std::string(i ? "," : "") + "{\"version\":\"2.0.0." + std::to_string(i) +
                "\",\"date\":\"d\",\"content\":[\"a line of notes\"]}";
    list += "]";
    ScriptText("version.htm", list);
    Open();
    DuiLib::CControlUI* content = dialog->GetPaintManager().FindControl(L"Content");
    ASSERT_NE(content, nullptr);
    auto* column = static_cast<DuiLib::CContainerUI*>(content->GetInterface(L"Container"));
    ASSERT_NE(column, nullptr);
    ASSERT_NE(column->GetVerticalScrollBar(), nullptr);
    // The content column's vertical scroll bar is expected to be 12 pixels wide.
    EXPECT_EQ(column->GetVerticalScrollBar()->GetFixedWidth(), 12);
    EXPECT_GT(column->GetScrollRange(), 0);
}

TEST_F(UpdateDialog, EscapeDoesNothing) {
    Open();
    // Escape must not close the dialog.
    dialog_test::DeliverKey(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
    dialog_test::Pump();
    EXPECT_TRUE(IsWindow(wnd));
    EXPECT_TRUE(IsWindowVisible(wnd));
}

TEST_F(UpdateDialog, LaterClosesWithoutDownloading) {
    Open();
    ClickIn(*dialog, L"LaterReminder");
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return Gone(); }));
    EXPECT_FALSE(dialog->downloadFinished);
    // Leaving by "LaterReminder" must not fetch the installer at all.
    EXPECT_EQ(Requests("SnipveraSetup.exe"), 0u);
}

TEST_F(UpdateDialog, DownloadRisesToAHundredAndReportsBeforeItFinishes) {
    Open();
    std::vector<int> seen;
    dialog_test::MessageHook hook(wnd, [&](UINT msg, WPARAM wParam, LPARAM) {
        // The progress message carries the percent in wParam.
        if (msg == WM_USER + 1) seen.push_back(static_cast<int>(wParam));
    });
    ClickIn(*dialog, L"Update");
    // Waits first for any progress, or for the close if the download ends before a message is
    // seen.
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return !seen.empty() || Gone(); }));
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return Gone(); }));
    EXPECT_TRUE(dialog->downloadFinished);
    ASSERT_FALSE(seen.empty());
    // The percents must never fall and must end at exactly 100.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(ReadFileBytes(Setup()), ReadFileBytes(AppPath(L"TestSetup.exe")));
    EXPECT_FALSE(Exists(Setup() + L".upd"));
    // Exactly one synchronous report of type 4 is expected for a finished download.
    EXPECT_EQ(services.reports, (std::vector<std::pair<int, bool>>{{4, false}}));
    EXPECT_TRUE(services.setupCompleteAtReport);
}

TEST_F(UpdateDialog, ALargeInstallerArrivesWhole) {
    // The query asks the host for a 50 MiB installer.
    ServerUrls.SetupUrl += L"?mb=50";
    Open();
    int last = -1;
    dialog_test::MessageHook hook(wnd, [&](UINT msg, WPARAM wParam, LPARAM) {
        if (msg == WM_USER + 1) last = static_cast<int>(wParam);
    });
    ClickIn(*dialog, L"Update");
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return Gone(); }));
    EXPECT_TRUE(dialog->downloadFinished);
    EXPECT_EQ(last, 100);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ASSERT_TRUE(GetFileAttributesExW(Setup().c_str(), GetFileExInfoStandard, &info));
    // 50u << 20 is 52,428,800 bytes; the low word alone holds the size because it is under 4 GiB.
    EXPECT_EQ(info.nFileSizeLow, 50u << 20);
    EXPECT_FALSE(Exists(Setup() + L".upd"));
}

TEST_F(UpdateDialog, DownloadLayoutIsTwoHundredShorter) {
    Script("SnipveraSetup.exe", {[] {
               // 32,768 bytes and then a three-second stall keep the download under way while the
               // window is measured.
               Json::Value slow = Reply(std::string(8192 * 4, 'x'));
               slow["stall"] = 3;
               return slow;
           }()});
    Open();
    RECT before{};
    GetWindowRect(wnd, &before);
    ClickIn(*dialog, L"Update");
    DuiLib::CControlUI* update = dialog->GetPaintManager().FindControl(L"Update");
    ASSERT_NE(update, nullptr);
    // The Update button hides when the dialog switches to its download layout; that is the cue to
    // measure.
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return !update->IsVisible(); }));
    RECT after{};
    GetWindowRect(wnd, &after);
    // The download layout must make the window exactly 200 pixels shorter.
    EXPECT_EQ((before.bottom - before.top) - (after.bottom - after.top), 200);
    EXPECT_TRUE(dialog->GetPaintManager().FindControl(L"layDownload")->IsVisible());
    EXPECT_FALSE(dialog->GetPaintManager().FindControl(L"layContent")->IsVisible());
    ClickIn(*dialog, L"Cancel");
    ASSERT_TRUE(dialog_test::PumpUntil([&] { return Gone(); }));
}

TEST_F(UpdateDialog, FailedDownloadsSayDownloadErrAndLeaveNoFile) {
    const struct {
        const char* name;
        Json::Value reply;
    } cases[] = {
        {"404", Reply("missing", 404)},
        {"no length", [] {
             Json::Value reply = Reply(std::string(20000, 'x'));
             // The reply is sent without its announced length.
             reply["length"] = false;
             return reply;
         }()},
    };
    for (const auto& c : cases) {
        Script("SnipveraSetup.exe", {c.reply});
        Open();
        BoxWatcher boxes;
        ClickIn(*dialog, L"Update");
        ASSERT_TRUE(dialog_test::PumpUntil([&] { return Gone(); })) << c.name;
        // Each failure must show exactly one message box.
        EXPECT_EQ(boxes.seen, 1) << c.name;
        EXPECT_FALSE(dialog->downloadFinished) << c.name;
        EXPECT_FALSE(Exists(Setup())) << c.name;
        EXPECT_FALSE(Exists(Setup() + L".upd")) << c.name;
        EXPECT_TRUE(services.reports.empty()) << c.name;
        // Releases the dialog so the next case's Open builds a fresh one.
        dialog.reset();
    }
}

// A slow host: the body trickles in blocks, so the download is under way
// when the user leaves.
TEST_F(UpdateDialog, LeavingDuringTheDownloadCancelsIt) {
    const struct {
        const char* name;
        std::function<void(CUpdateDlg&)> leave;
    } cases[] = {
        {"Cancel", [](CUpdateDlg& d) { ClickIn(d, L"Cancel"); }},
        {"close button", [](CUpdateDlg& d) { ClickIn(d, L"btnClose"); }},
        {"Alt+F4", [](CUpdateDlg& d) { PostMessageW(d.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        Json::Value slow = Reply("");
        Json::Value chunks;
        // Forty 8 KiB blocks at 0.2 s apart take about eight seconds, leaving time to leave
        // mid-transfer.
        for (int i = 0; i < 40; ++i) chunks.append(Base64Encode(std::string(8192, 'x')));
        slow["chunks"] = chunks;
        slow["delay"] = 0.2;
        Script("SnipveraSetup.exe", {slow});
        Open();
        bool progressed = false;
        dialog_test::MessageHook hook(wnd, [&](UINT msg, WPARAM, LPARAM) {
            if (msg == WM_USER + 1) progressed = true;
        });
        BoxWatcher boxes;
        ClickIn(*dialog, L"Update");
        // The first progress message proves the transfer has begun before the user leaves.
        ASSERT_TRUE(dialog_test::PumpUntil([&] { return progressed; })) << c.name;
        c.leave(*dialog);
        ASSERT_TRUE(dialog_test::PumpUntil([&] { return Gone(); })) << c.name;
        // Leaving is not a failure: no message box is expected.
        EXPECT_EQ(boxes.seen, 0) << c.name;
        EXPECT_FALSE(dialog->downloadFinished) << c.name;
        EXPECT_FALSE(Exists(Setup())) << c.name;
        EXPECT_FALSE(Exists(Setup() + L".upd")) << c.name;
        dialog.reset();
    }
}

// A host that stops answering: leaving ends the transfer at once rather
// than after the dialog's longest wait.
TEST_F(UpdateDialog, LeavingOnAStalledHostEndsTheTransfer) {
    const struct {
        const char* name;
        std::function<void(CUpdateDlg&)> leave;
    } cases[] = {
        {"Cancel", [](CUpdateDlg& d) { ClickIn(d, L"Cancel"); }},
        {"Alt+F4", [](CUpdateDlg& d) { PostMessageW(d.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        Json::Value stalled = Reply(std::string(20000, 'x'));
        // A 100-second stall: the dialog must close long before the host would answer.
        stalled["stall"] = 100;
        Script("SnipveraSetup.exe", {stalled});
        const size_t before = Requests("SnipveraSetup.exe");
        Open();
        BoxWatcher boxes;
        ClickIn(*dialog, L"Update");
        // Waits until the installer request reaches the host, so leaving happens during the
        // transfer.
        ASSERT_TRUE(dialog_test::PumpUntil([&] { return Requests("SnipveraSetup.exe") > before; })) << c.name;
        c.leave(*dialog);
        ASSERT_TRUE(dialog_test::PumpUntil([&] { return Gone(); })) << c.name;
        EXPECT_EQ(boxes.seen, 0) << c.name;
        EXPECT_FALSE(Exists(Setup())) << c.name;
        EXPECT_FALSE(Exists(Setup() + L".upd")) << c.name;
        dialog.reset();
    }
}

}  // namespace
