/*
 * Checks how saved pictures are named and what the question after a save does. PngTargetPath and
 * PngTargetNames turn a source file into a PNG path in the output folder, adding a clock stamp
 * only when the plain name is taken. AskOpenOutputFolder shows the message dialog, driven here by
 * BoxWatcher. Its answer is checked against the starts read back from FakeSystemCalls.
 */
#include "app/ui/OutputFolder.h"
#include "FakeSystemCalls.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

using window_driver::BoxWatcher;
using window_driver::ClickIn;

namespace {

TEST(PngTargetPath, BaseNameWithPngAndTheClockWhenTaken) {
    testing_support::TempFolder folder;
    const std::wstring out = folder.path();
    struct Case {
        const wchar_t* source;
        const wchar_t* target;
    };
    // Only the file part's last extension is replaced, whatever its case. A dot in a folder name
    // (in.dir) is not an extension, and a.b.png keeps a.b. With no file in the way, stamping
    // changes nothing.
    for (const Case& c : {Case{L"C:\\in\\photo.jpg", L"photo.png"}, Case{L"C:\\in\\photo.JPEG", L"photo.png"},
                          Case{L"C:\\in\\scan.bmp", L"scan.png"}, Case{L"C:\\in\\a.b.png", L"a.b.png"},
                          Case{L"C:\\in.dir\\plain", L"plain.png"}}) {
        for (bool stamp : {false, true}) EXPECT_EQ(PngTargetPath(out, c.source, stamp), out + L"\\" + c.target);
    }
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"photo.png"), "taken"));
    // Once photo.png exists, the unstamped form still returns that same path, while the stamped
    // form appends an underscore and 16 digits.
    EXPECT_EQ(PngTargetPath(out, L"C:\\in\\photo.jpg", false), out + L"\\photo.png");
    const std::wstring stamped = PngTargetPath(out, L"C:\\in\\photo.jpg", true);
    EXPECT_TRUE(std::regex_match(stamped.substr(out.size()), std::wregex(LR"(\\photo_\d{16}\.png)")))
        << stamped;
}

// A clock that stands still, as the microsecond clock may within one.
uint64_t StoppedClock() { return 1234567890123456; }

// The names of one save: a name the save has written gets the time whatever
// the setting, whatever the case of its letters; a stamped name is one no
// file and no name of the save has, though the clock stands still.
TEST(PngTargetNames, ANameTheSaveHasWrittenGetsTheTimeAndNoTwoNamesMeet) {
    for (bool stamp : {false, true}) {
        SCOPED_TRACE(stamp);
        testing_support::TempFolder folder;
        // A file of an earlier save has the first stamped name the clock gives.
        ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"same_1234567890123456.png"), "earlier"));
        // The clock always answers 1234567890123456. same.jpg gets same.png. SAME.png meets that
        // name regardless of case, and its first stamp ...456 is taken by the earlier file, so it
        // gets ...457. The third source skips ...456 (file) and ...457 (written) to reach ...458.
        // Written must follow each For so the next name sees it.
        PngTargetNames names(folder.path(), stamp, &StoppedClock);
        std::vector<std::wstring> given;
        for (const wchar_t* source : {L"C:\\cups\\same.jpg", L"C:\\horses\\SAME.png", L"C:\\cups\\same.jpg"}) {
            given.push_back(names.For(source));
            names.Written(given.back());
        }
        EXPECT_EQ(given, (std::vector<std::wstring>{folder.file(L"same.png"), folder.file(L"SAME_1234567890123457.png"),
                                                    folder.file(L"same_1234567890123458.png")}));
    }
}

class OutputFolderQuestion : public testing::Test {
protected:
    void SetUp() override { window_driver::UseProgramSkinsAndEnglish(); }
    // One FakeSystemCalls per test; its static starts list is read back after each question.
    FakeSystemCalls system;
};

TEST_F(OutputFolderQuestion, OpenFolderStartsExplorerOnIt) {
    window_driver::OwnerWindow ownerWindow;
    HWND owner = ownerWindow.get();
    bool openForm = false;
    std::wstring closeText;
    BoxWatcher boxes([&](CMessageDlg& box) {
        auto visible = [&](const wchar_t* name) { return box.GetPaintManager().FindControl(name)->IsVisible(); };
        openForm = visible(L"btnOpenPath") && !visible(L"btnYes") && visible(L"btnClose") && visible(L"infoLogo");
        closeText = box.GetPaintManager().FindControl(L"btnClose")->GetText();
        ClickIn(box, L"btnOpenPath");
    });
    // Clicking open path must start Explorer once, passing the owner through and wrapping the
    // folder in quotes.
    AskOpenOutputFolder(owner, L"Saved.", L"C:\\out\\Snipvera Output");
    ASSERT_EQ(boxes.seen, 1);
    EXPECT_EQ(boxes.texts[0], L"Saved.");
    EXPECT_EQ(boxes.captions[0], L"Notice");
    EXPECT_EQ(boxes.owners[0], owner);
    EXPECT_TRUE(openForm);
    EXPECT_EQ(closeText, L"Close");
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    const FakeSystemCalls::Start& start = FakeSystemCalls::starts[0];
    EXPECT_EQ(start.owner, owner);
    EXPECT_EQ(start.verb, L"open");
    EXPECT_EQ(start.file, L"Explorer.exe");
    EXPECT_EQ(start.parameters, L"\"C:\\out\\Snipvera Output\"");
    EXPECT_EQ(start.show, 10);
}

TEST_F(OutputFolderQuestion, CloseOrNoFolderStartsNothing) {
    {
        BoxWatcher boxes([](CMessageDlg& box) { ClickIn(box, L"btnClose"); });
        AskOpenOutputFolder(nullptr, L"Saved.", L"C:\\out");
        EXPECT_EQ(boxes.seen, 1);
    }
    bool plainForm = false;
    BoxWatcher boxes([&](CMessageDlg& box) {
        auto visible = [&](const wchar_t* name) { return box.GetPaintManager().FindControl(name)->IsVisible(); };
        plainForm = visible(L"btnYes") && !visible(L"btnOpenPath") && !visible(L"btnClose");
        ClickIn(box, L"btnYes");
    });
    // An empty folder gives the plain form with only the yes button. starts is checked after both
    // boxes, so neither the close answer nor the empty folder started anything.
    AskOpenOutputFolder(nullptr, L"0 pictures saved.", L"");
    EXPECT_EQ(boxes.seen, 1);
    EXPECT_TRUE(plainForm);
    EXPECT_TRUE(FakeSystemCalls::starts.empty());
}

}  // namespace
