#include "app/ui/ChooseImageFiles.h"
#include "app/ui/Folders.h"
#include "app/ui/SystemCalls.h"
#include "app/ui/WebPages.h"
#include "core/AppConfig.h"
#include "core/LangFile.h"
#include "FakeSystemCalls.h"
#include "LanguageFiles.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <commdlg.h>

#include <string>
#include <vector>

using window_driver::BoxWatcher;
using window_driver::SystemDialogCanceller;

namespace {

class PictureChooser : public testing::Test {
protected:
    void SetUp() override {
        window_driver::UseProgramSkinsAndEnglish();
        savedLimit_ = AppConfig.fileSize;
        savedText_ = AppConfig.fileSizeText;
    }
    void TearDown() override {
        AppConfig.fileSize = savedLimit_;
        AppConfig.fileSizeText = savedText_;
    }
    // A file of `size` bytes in the test's folder.
    std::wstring File(const wchar_t* name, size_t size) {
        const std::wstring path = folder.file(name);
        EXPECT_TRUE(testing_support::WriteFileBytes(path, std::string(size, 'x')));
        return path;
    }

    testing_support::TempFolder folder;
    FakeSystemCalls system;

private:
    int64_t savedLimit_ = 0;
    std::wstring savedText_;
};

TEST_F(PictureChooser, AsksWithItsTitleFilterBufferAndFlags) {
    std::vector<std::wstring> paths;
    HWND owner = GetDesktopWindow();
    EXPECT_FALSE(ChooseImageFiles(owner, paths, false));
    EXPECT_FALSE(ChooseImageFiles(owner, paths, true));
    ASSERT_EQ(FakeSystemCalls::opens.size(), 2u);
    const std::wstring filter = GetLangString(L"PicFilter", L"UI") + L"(BMP/JPG/PNG/Exif/TIFF)" + L'\0' +
                                L"*.bmp;*.jpg;*.jpeg;*.png;*.exif;*.tif;*.tiff;*.tiff2" + L'\0';
    for (const auto& call : FakeSystemCalls::opens) {
        EXPECT_EQ(call.owner, owner);
        EXPECT_EQ(call.maxFile, 13000u);
        EXPECT_EQ(call.title, L"Choose pictures");
        EXPECT_EQ(call.filter, filter);
    }
    EXPECT_EQ(FakeSystemCalls::opens[0].flags, 0x81800u);
    EXPECT_EQ(FakeSystemCalls::opens[1].flags, 0x81A00u);
    EXPECT_TRUE(paths.empty());
}

TEST_F(PictureChooser, AnswerBecomesFullPaths) {
    struct Case {
        std::wstring folder;
        std::vector<std::wstring> names;
        std::vector<std::wstring> paths;
    };
    // Longer than MAX_PATH: the folder is taken whole.
    const std::wstring deep = L"C:\\" + std::wstring(300, L'd');
    const Case cases[] = {
        {L"C:\\pictures", {L"one.jpg"}, {L"C:\\pictures\\one.jpg"}},
        {L"C:\\pictures", {L"one.jpg", L"two.png", L"three.bmp"},
         {L"C:\\pictures\\one.jpg", L"C:\\pictures\\two.png", L"C:\\pictures\\three.bmp"}},
        {L"C:\\", {L"a.png", L"b.png"}, {L"C:\\a.png", L"C:\\b.png"}},
        {L"C:\\", {L"a.png"}, {L"C:\\a.png"}},
        {deep, {L"x.jpg", L"y.jpg"}, {deep + L"\\x.jpg", deep + L"\\y.jpg"}},
    };
    for (const Case& c : cases) {
        FakeSystemCalls::folder = c.folder;
        FakeSystemCalls::names = c.names;
        std::vector<std::wstring> paths{L"kept"};
        EXPECT_TRUE(ChooseImageFiles(nullptr, paths, c.names.size() > 1));
        std::vector<std::wstring> expected{L"kept"};
        expected.insert(expected.end(), c.paths.begin(), c.paths.end());
        EXPECT_EQ(paths, expected) << c.folder.substr(0, 40);
    }
    // More than the buffer holds: the dialog fails, as a cancel.
    FakeSystemCalls::folder = L"C:\\pictures";
    FakeSystemCalls::names.assign(2, std::wstring(7000, L'n'));
    std::vector<std::wstring> paths;
    EXPECT_FALSE(ChooseImageFiles(nullptr, paths, true));
    EXPECT_TRUE(paths.empty());
}

TEST_F(PictureChooser, FilesOverTheLimit) {
    AppConfig.fileSize = 100;
    AppConfig.fileSizeText = L"100B";
    const std::wstring small = File(L"small.jpg", 100);
    const std::wstring large = File(L"large.jpg", 101);
    File(L"other.png", 20);
    FakeSystemCalls::folder = folder.path();

    // In a selection a file too large is left out without a word.
    FakeSystemCalls::names = {L"small.jpg", L"large.jpg", L"other.png"};
    std::vector<std::wstring> paths;
    {
        BoxWatcher boxes;
        EXPECT_TRUE(ChooseImageFiles(nullptr, paths, true));
        EXPECT_EQ(boxes.seen, 0);
    }
    EXPECT_EQ(paths, (std::vector<std::wstring>{small, folder.file(L"other.png")}));

    // Alone, it is refused with the limit named, and the list is emptied.
    FakeSystemCalls::names = {L"large.jpg"};
    BoxWatcher boxes;
    EXPECT_FALSE(ChooseImageFiles(GetDesktopWindow(), paths, false));
    EXPECT_TRUE(paths.empty());
    ASSERT_EQ(boxes.seen, 1);
    EXPECT_EQ(boxes.texts[0], L"This picture is too large. Please choose a file of 100B or less.");
    EXPECT_EQ(boxes.captions[0], L"Error");

    // The limit compares unsigned: one below zero refuses nothing.
    AppConfig.fileSize = -1;
    EXPECT_TRUE(ChooseImageFiles(nullptr, paths, false));
    EXPECT_EQ(paths, std::vector<std::wstring>{large});
    EXPECT_EQ(boxes.seen, 1);
    EXPECT_FALSE(ExceedsFileSizeLimit(large));
    AppConfig.fileSize = 100;
    EXPECT_TRUE(ExceedsFileSizeLimit(large));
    EXPECT_FALSE(ExceedsFileSizeLimit(small));
    EXPECT_FALSE(ExceedsFileSizeLimit(folder.file(L"missing.jpg")));
}

// The language file's text is outside input: only a conversion of a text
// takes the size text, and nothing else of it is read as a conversion.
TEST_F(PictureChooser, LimitTextTakesTheSizeOnlyWhereATextConversionStands) {
    AppConfig.fileSize = 100;
    AppConfig.fileSizeText = L"100B";
    File(L"large.jpg", 101);
    FakeSystemCalls::folder = folder.path();
    FakeSystemCalls::names = {L"large.jpg"};
    testing_support::ExpectShownLanguageTexts(L"Message", L"LimitBigSize",
                                              {{L"Choose a file of %s or less.", L"Choose a file of 100B or less."},
                                               {L"%n Choose a file of %ls.", L"%n Choose a file of 100B."},
                                               {L"Too large.", L"Too large."},
                                               {L"%d of %ls, %ls", L"%d of 100B, %ls"}},
                                              [] {
                                                  BoxWatcher boxes;
                                                  std::vector<std::wstring> paths;
                                                  EXPECT_FALSE(ChooseImageFiles(GetDesktopWindow(), paths, false));
                                                  return boxes.texts.size() == 1 ? boxes.texts[0] : L"(no box)";
                                              });
}

TEST(SystemDialogs, OpenFileDialogCancelled) {
    window_driver::UseProgramSkinsAndEnglish();
    SystemDialogCanceller cancel;
    std::vector<std::wstring> paths{L"kept"};
    EXPECT_FALSE(ChooseImageFiles(nullptr, paths, true));
    EXPECT_GE(SystemDialogCanceller::cancelled, 1);
    EXPECT_EQ(paths, std::vector<std::wstring>{L"kept"});
}

TEST(SystemDialogs, FolderPickerCancelled) {
    SystemDialogCanceller cancel;
    EXPECT_EQ(BrowseForFolder(nullptr), L"");
    EXPECT_GE(SystemDialogCanceller::cancelled, 1);
}

UINT_PTR CALLBACK NoHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(SystemDialogs, ColourDialogCancelled) {
    SystemDialogCanceller cancel;
    COLORREF custom[16] = {};
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof(choose);
    choose.rgbResult = RGB(10, 20, 30);
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
    choose.lpfnHook = &NoHook;
    EXPECT_FALSE(SystemCalls.chooseColor(&choose));
    EXPECT_GE(SystemDialogCanceller::cancelled, 1);
}

TEST(FolderPicker, AnswersTheChosenFolderWithOneBackslash) {
    testing_support::TempFolder folder;
    FakeSystemCalls system;
    HWND owner = GetDesktopWindow();
    struct Case {
        std::wstring chosen;  // empty: cancelled
        std::wstring answer;
    };
    for (const Case& c : {Case{folder.path(), folder.path() + L"\\"}, Case{L"C:\\", L"C:\\"}, Case{L"", L""}}) {
        FakeSystemCalls::chosenFolder = c.chosen;
        EXPECT_EQ(BrowseForFolder(owner), c.answer) << c.chosen;
    }
    ASSERT_EQ(FakeSystemCalls::browses.size(), 3u);
    for (const BROWSEINFOW& info : FakeSystemCalls::browses) {
        EXPECT_EQ(info.hwndOwner, owner);
        EXPECT_EQ(info.ulFlags, 0x51u);
        EXPECT_EQ(info.pidlRoot, nullptr);
        EXPECT_EQ(info.lpszTitle, nullptr);
    }
}

TEST(WebAddress, OpensInTheBrowserElseInInternetExplorer) {
    FakeSystemCalls system;
    HWND owner = GetDesktopWindow();
    OpenUrl(L"www.example.com/help", owner);
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    const FakeSystemCalls::Start& first = FakeSystemCalls::starts[0];
    EXPECT_EQ(first.owner, owner);
    EXPECT_EQ(first.verb, L"open");
    EXPECT_EQ(first.file, L"http://www.example.com/help");
    EXPECT_EQ(first.parameters, L"");
    EXPECT_EQ(first.show, SW_SHOWMAXIMIZED);

    // No program for the address (32 or less): Internet Explorer with it.
    FakeSystemCalls::startResults = {SE_ERR_NOASSOC};
    FakeSystemCalls::starts.clear();
    OpenUrl(L"http://example.com/a", owner);
    ASSERT_EQ(FakeSystemCalls::starts.size(), 2u);
    EXPECT_EQ(FakeSystemCalls::starts[1].file, L"iexplore.exe");
    EXPECT_EQ(FakeSystemCalls::starts[1].parameters, L"http://example.com/a");
    EXPECT_EQ(FakeSystemCalls::starts[1].show, SW_SHOWMAXIMIZED);

    FakeSystemCalls::starts.clear();
    OpenUrl(L"file:///C:/Windows/notepad.exe", owner);
    EXPECT_TRUE(FakeSystemCalls::starts.empty());
}

}  // namespace
