/*
 * Exercises the program's calls into system dialogs and the shell. The picture chooser, its file
 * size limit, the folder picker and web address opening run against FakeSystemCalls, and the tests
 * compare the arguments read back from it. SystemDialogCanceller lets the real open, folder and
 * colour dialogs appear and cancels them. A glyph check draws each character of the Chinese texts
 * into a small bitmap and fails when two different characters give identical pixels. Message boxes
 * are caught by BoxWatcher.
 */
#include "app/ui/ChooseImageFiles.h"
#include "app/ui/Folders.h"
#include "app/ui/SystemCalls.h"
#include "app/ui/WebPages.h"
#include "core/base/DibHeader.h"
#include "core/base/GdiHandles.h"
#include "core/config/AppConfig.h"
#include "core/config/LangFile.h"
#include "FakeSystemCalls.h"
#include "LanguageFiles.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <commdlg.h>

#include <map>
#include <string>
#include <vector>

using window_driver::BoxWatcher;
using window_driver::SystemDialogCanceller;

namespace {

// The file dialog's box of file types, and its name box (an edit inside
// combo boxes).
constexpr int kFilterCombo = 0x470;
constexpr int kNameBox = 0x47C;

class PictureChooser : public testing::Test {
protected:
    // Saves the global size limit and its text, which these tests change; TearDown puts both back
    // for later tests.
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
        // Filled with size copies of 'x', so the file is exactly size bytes long.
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
    // Both calls are expected to fail and leave paths empty.
    EXPECT_FALSE(ChooseImageFiles(owner, paths, false));
    EXPECT_FALSE(ChooseImageFiles(owner, paths, true));
    ASSERT_EQ(FakeSystemCalls::opens.size(), 2u);
    // The filter is a description and a pattern, each ended by its own null character, in the form
    // the open dialog reads.
    const std::wstring filter = GetLangString(L"PicFilter", L"UI") + L"(BMP/JPG/PNG/Exif/TIFF)" + L'\0' +
                                L"*.bmp;*.jpg;*.jpeg;*.png;*.exif;*.tif;*.tiff;*.tiff2" + L'\0';
    for (const auto& call : FakeSystemCalls::opens) {
        EXPECT_EQ(call.owner, owner);
        EXPECT_EQ(call.maxFile, 13000u);
        EXPECT_EQ(call.title, L"Choose pictures");
        EXPECT_EQ(call.filter, filter);
    }
    // The two calls differ only in 0x200: the first passes false, the second true.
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
    // Two 7000-character names need over 14000 characters, more than the 13000-character buffer,
    // so the call reports false and adds nothing.
    FakeSystemCalls::names.assign(2, std::wstring(7000, L'n'));
    std::vector<std::wstring> paths;
    EXPECT_FALSE(ChooseImageFiles(nullptr, paths, true));
    EXPECT_TRUE(paths.empty());
}

TEST_F(PictureChooser, FilesOverTheLimit) {
    // The limit is inclusive: 100 bytes passes, 101 is over.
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
        // The watcher's scope ends before the single-file case, so its count covers only the
        // selection.
        BoxWatcher boxes;
        EXPECT_TRUE(ChooseImageFiles(nullptr, paths, true));
        EXPECT_EQ(boxes.seen, 0);
    }
    EXPECT_EQ(paths, (std::vector<std::wstring>{small, folder.file(L"other.png")}));

    // Alone, it is refused with the limit named, and the list is emptied.
    FakeSystemCalls::names = {L"large.jpg"};
    BoxWatcher boxes;
    // The refusal clears paths, so the entries from the selection are gone.
    EXPECT_FALSE(ChooseImageFiles(GetDesktopWindow(), paths, false));
    EXPECT_TRUE(paths.empty());
    ASSERT_EQ(boxes.seen, 1);
    EXPECT_EQ(boxes.texts[0], L"This picture is too large. Please choose a file of 100B or less.");
    EXPECT_EQ(boxes.captions[0], L"Error");

    // The limit compares unsigned: one below zero refuses nothing.
    AppConfig.fileSize = -1;
    // As unsigned, -1 is the largest value, so 101 bytes passes and is the only entry in the
    // emptied list. The box count stays at 1.
    EXPECT_TRUE(ChooseImageFiles(nullptr, paths, false));
    EXPECT_EQ(paths, std::vector<std::wstring>{large});
    EXPECT_EQ(boxes.seen, 1);
    EXPECT_FALSE(ExceedsFileSizeLimit(large));
    AppConfig.fileSize = 100;
    EXPECT_TRUE(ExceedsFileSizeLimit(large));
    EXPECT_FALSE(ExceedsFileSizeLimit(small));
    // A file that cannot be found is not reported as over the limit.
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
    // Each pair is a language text and the box text it must give. %s or the first %ls takes 100B,
    // while %n, %d and a second %ls appear as written.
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
    // On cancel the list keeps what it held.
    EXPECT_EQ(paths, std::vector<std::wstring>{L"kept"});
}

// A picture of one character in a 48 x 48 box, black on white, as `draw`
// puts it into the memory DC it is given.
template <typename Draw>
std::vector<uint32_t> Picture(Draw draw) {
    constexpr int kSide = 48;
    // A 48 by 48 top-down DIB section holds the picture, so its bits read in order as one uint32_t
    // per pixel.
    const BITMAPINFO info = core::TopDownDib32(kSide, kSide);
    void* bits = nullptr;
    const core::UniqueMemoryDc dc = core::CreateMemoryDc(nullptr);
    const core::UniqueBitmap bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // On failure an empty vector comes back. Every character then maps to the same key and is
    // reported alike, so the check fails instead of passing.
    if (!dc || !bitmap || !bits) return {};
    const core::SelectedObject selected(dc.get(), bitmap.get());
    const RECT all{0, 0, kSide, kSide};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw(dc.get());
    // Flushes GDI's batched drawing before the bits are read.
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    return std::vector<uint32_t>(pixels, pixels + kSide * kSide);
}

// The characters of `text` that draw the same as another of them: a font
// without their glyphs draws each as the same empty box.
template <typename DrawOne>
std::wstring DrawnAlike(const std::wstring& text, DrawOne drawOne) {
    // Keys are whole pixel arrays, so characters are grouped by identical drawings. For text abca
    // where a and b draw the same box and c differs, the groups are ab and c and the answer is ab;
    // the repeated a is stored once.
    std::map<std::vector<uint32_t>, std::wstring> seen;
    for (const wchar_t ch : text) {
        std::wstring& alike = seen[drawOne(ch)];
        if (alike.find(ch) == std::wstring::npos) alike += ch;
    }
    std::wstring alike;
    for (const auto& [picture, characters] : seen) {
        // Only groups of two or more distinct characters count; an empty answer means every
        // character drew differently.
        if (characters.size() > 1) alike += characters;
    }
    return alike;
}

// Text as GDI draws it (labels, captions, lists): with the fonts linked to `font`.
std::wstring DrawnAlikeInFont(HFONT font, const std::wstring& text) {
    return DrawnAlike(text, [font](wchar_t ch) {
        return Picture([&](HDC dc) {
            const core::SelectedObject selected(dc, font);
            // A transparent background keeps the white fill, so only glyph pixels differ between
            // characters.
            SetBkMode(dc, TRANSPARENT);
            TextOutW(dc, 4, 4, &ch, 1);
        });
    });
}

BOOL CALLBACK FindEdit(HWND wnd, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(wnd, name, static_cast<int>(std::size(name)));
    // Stops at the first child window of class Edit.
    if (wcscmp(name, L"Edit") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = wnd;
    return FALSE;
}

// Text as an edit box draws it (through Uniscribe, with its fallback fonts).
std::wstring DrawnAlikeInEdit(HWND edit, const std::wstring& text) {
    return DrawnAlike(text, [edit](wchar_t ch) {
        const wchar_t one[] = {ch, L'\0'};
        SetWindowTextW(edit, one);
        // WM_PRINTCLIENT makes the edit box paint its client area into the memory DC, with its own
        // font and fallback.
        return Picture([&](HDC dc) { SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT); });
    });
}

// In Chinese the file dialog shows the program's title and file types, and
// Chinese file names in its name box: each is drawn with its glyphs, in the
// dialog's font, the caption's font and the name box, not as empty boxes.
TEST(SystemDialogs, ChineseTextsOfTheFileDialogAreDrawn) {
    window_driver::UseProgramSkinsAndEnglish();
    // Set after SetUp chose English, so the texts read below and those the dialog shows come from
    // the same language.
    LanguageCode = 936;
    const std::wstring title = GetLangString(L"ChoosePath", L"UI");
    const std::wstring types = GetLangString(L"PicFilter", L"UI");
    const std::wstring name = GetLangString(L"OutputPath", L"UI");
    std::wstring shownTitle, shownTypes, inDialogFont, inNameBox;
    SystemDialogCanceller cancel([&](HWND dialog) {
        wchar_t text[256] = {};
        GetWindowTextW(dialog, text, static_cast<int>(std::size(text)));
        shownTitle = text;
        const HWND filters = GetDlgItem(dialog, kFilterCombo);
        GetWindowTextW(filters, text, static_cast<int>(std::size(text)));
        shownTypes = text;
        // The filter box's font is taken as the dialog's font.
        const auto font = reinterpret_cast<HFONT>(SendMessageW(filters, WM_GETFONT, 0, 0));
        inDialogFont = DrawnAlikeInFont(font, title + types);
        HWND nameBox = nullptr;
        EnumChildWindows(GetDlgItem(dialog, kNameBox), &FindEdit, reinterpret_cast<LPARAM>(&nameBox));
        ASSERT_NE(nameBox, nullptr);
        inNameBox = DrawnAlikeInEdit(nameBox, name);
    });
    std::vector<std::wstring> paths;
    EXPECT_FALSE(ChooseImageFiles(nullptr, paths, false));
    ASSERT_GE(SystemDialogCanceller::cancelled, 1);
    EXPECT_EQ(shownTitle, title);
    // The filter box text must begin with the language's file type text.
    EXPECT_EQ(shownTypes.find(types), 0u) << testing_support::ToUtf8(shownTypes);
    EXPECT_EQ(inDialogFont, L"") << testing_support::ToUtf8(inDialogFont);
    EXPECT_EQ(inNameBox, L"") << testing_support::ToUtf8(inNameBox);

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    // The title bar is drawn in the system caption font, taken from the nonclient metrics.
    const core::UniqueFont caption(CreateFontIndirectW(&metrics.lfCaptionFont));
    ASSERT_TRUE(caption);
    const std::wstring inCaption = DrawnAlikeInFont(caption.get(), title);
    EXPECT_EQ(inCaption, L"") << testing_support::ToUtf8(inCaption);
}

TEST(SystemDialogs, FolderPickerCancelled) {
    SystemDialogCanceller cancel;
    EXPECT_EQ(BrowseForFolder(nullptr), L"");
    EXPECT_GE(SystemDialogCanceller::cancelled, 1);
}

// Returning 0 leaves every message to the dialog's default handling.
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
    // Called through SystemCalls, so the real colour dialog appears; it is cancelled, so the call
    // returns false.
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
    // A chosen folder gets one trailing backslash, a root that already ends in one is left as is,
    // and an empty choice stands for cancel and gives an empty answer.
    for (const Case& c : {Case{folder.path(), folder.path() + L"\\"}, Case{L"C:\\", L"C:\\"}, Case{L"", L""}}) {
        FakeSystemCalls::chosenFolder = c.chosen;
        EXPECT_EQ(BrowseForFolder(owner), c.answer) << c.chosen;
    }
    // The cancelled call is recorded too, so three browses were made, each with the same owner and
    // flags and with no root or title.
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
    // The failed attempt and the retry are both recorded, so the retry is the second start, with
    // the address as its parameter.
    ASSERT_EQ(FakeSystemCalls::starts.size(), 2u);
    EXPECT_EQ(FakeSystemCalls::starts[1].file, L"iexplore.exe");
    EXPECT_EQ(FakeSystemCalls::starts[1].parameters, L"http://example.com/a");
    EXPECT_EQ(FakeSystemCalls::starts[1].show, SW_SHOWMAXIMIZED);

    FakeSystemCalls::starts.clear();
    // A file address starts nothing.
    OpenUrl(L"file:///C:/Windows/notepad.exe", owner);
    EXPECT_TRUE(FakeSystemCalls::starts.empty());
}

}  // namespace
