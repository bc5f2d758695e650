#include "DuiTestSupport.h"

#include "FileOpenRecorder.h"
#include "ImportPatch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// Pictures on which Wine's decoders write past their buffers or free a block
// twice: the library refuses them before decoding and draws nothing.
TEST_F(Render, DamagedPictureFilesDrawNothing) {
    CControlUI* pic = w.Find(L"pic");
    testing_support::TempFolder folder;
    for (const wchar_t* name : {L"icon-height-intmin.ico", L"bitmap-huge-height.bmp", L"tiff-huge-count.tif"}) {
        SCOPED_TRACE(testing::Message() << name);
        const std::wstring file = folder.file(name);
        const std::wstring fixture = testing_support::SourcePath(std::wstring(L"tests\\core\\fixtures\\") + name);
        ASSERT_TRUE(testing_support::WriteFileBytes(file, testing_support::ReadFileBytes(fixture)));
        pic->SetBkImage(L"file='" + file + L"' restype='fullpath'");
        EXPECT_EQ(Picture(w.GetHWND()).At(10, 10), 0x00FF00u);
    }
}

TEST_F(Render, DrawingGoesOnAfterTheLibraryEndsGdiplus) {
    CControlUI* pic = w.Find(L"pic");
    pic->SetBkImage(L"img/red.png");
    EXPECT_EQ(Picture(w.GetHWND()).At(10, 10), 0xFF0000u);
    CPaintManagerUI::Shutdown();  // the cached image goes with GDI+
    pic->Invalidate();
    EXPECT_EQ(Picture(w.GetHWND()).At(10, 10), 0xFF0000u);
    pic->SetBkImage(L"");
    pic->SetBkColor(0xFF0000FF);
    pic->SetBorderRound({6, 6});  // a rounded fill needs GDI+ too
    EXPECT_EQ(Picture(w.GetHWND()).At(10, 10), 0x0000FFu);
}

// A control of the test module that counts the paints it is asked for.
class PaintCounter : public CControlUI {
public:
    void DoPaint(HDC dc, const RECT& rcPaint) noexcept override {
        ++paints;
        CControlUI::DoPaint(dc, rcPaint);
    }
    int paints = 0;
};

TEST_F(Render, WithoutAnOffscreenSurfaceNothingIsPaintedAndTheNextPaintWorks) {
    auto* counter = new PaintCounter;
    counter->SetFixedHeight(10);
    ASSERT_TRUE(w.Find<CContainerUI>(L"root", L"Container")->Add(counter));
    // A new size drops the surface, and a DC that no longer exists cannot
    // make one that fits it.
    SetWindowPos(w.GetHWND(), nullptr, 0, 0, 120, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HDC gone = CreateCompatibleDC(nullptr);
    DeleteDC(gone);
    const long held = CPaintManagerUI::GetLiveGdiObjects();
    counter->paints = 0;
    SendMessageW(w.GetHWND(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(gone), PRF_CLIENT);
    EXPECT_EQ(counter->paints, 0);
    EXPECT_EQ(CPaintManagerUI::GetLiveGdiObjects(), held - 2);  // the old DIB and its DC are let go
    EXPECT_EQ(Picture(w.GetHWND()).At(90, 5), 0x00FF00u);
    EXPECT_GT(counter->paints, 0);
}

// A bitmap of one colour, made the way a thumbnail loader makes one.
HBITMAP SolidBitmap(COLORREF colour, int width, int height) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

TEST_F(Render, ControlBitmapDrawnInItsRectangleAndFreedWithTheControl) {
    const long before = CPaintManagerUI::GetLiveGdiObjects();
    CControlUI* pic = w.Find(L"pic");  // 20 x 20 at the top left, over the green root
    pic->SetBkImage(L"img/red.png");
    HBITMAP blue = SolidBitmap(RGB(0, 0, 255), 10, 10);
    pic->SetBitmap(blue, {4, 4, 14, 14});
    EXPECT_EQ(CPaintManagerUI::GetLiveGdiObjects(), before + 1);
    {
        const Picture p(w.GetHWND());
        EXPECT_EQ(p.At(4, 4), 0x0000FFu);
        EXPECT_EQ(p.At(13, 13), 0x0000FFu);
        EXPECT_EQ(p.At(3, 3), 0xFF0000u);  // the background image around it
        EXPECT_EQ(p.At(14, 14), 0xFF0000u);
    }
    // Another bitmap, stretched, takes the place of the first, which is deleted.
    HBITMAP white = SolidBitmap(RGB(255, 255, 255), 2, 2);
    pic->SetBitmap(white, {2, 2, 18, 18});
    EXPECT_EQ(GetObjectType(blue), 0u);
    EXPECT_EQ(CPaintManagerUI::GetLiveGdiObjects(), before + 1);
    {
        const Picture p(w.GetHWND());
        EXPECT_EQ(p.At(2, 2), 0xFFFFFFu);
        EXPECT_EQ(p.At(17, 17), 0xFFFFFFu);
        EXPECT_EQ(p.At(1, 1), 0xFF0000u);
        EXPECT_EQ(p.At(18, 18), 0xFF0000u);
    }
    ASSERT_TRUE(w.Find<CContainerUI>(L"root", L"Container")->Remove(pic));
    EXPECT_EQ(GetObjectType(white), 0u);
    EXPECT_EQ(CPaintManagerUI::GetLiveGdiObjects(), before);
}

// Numbers near 2^31 in an image's attributes: its dest is cut to the
// control, its source to the picture, its corners to both.
TEST_F(Render, ImageAttributesHoldAtTheEndsOfTheirRange) {
    duitest::TestWindow limits(L"image_limits.xml");
    ASSERT_TRUE(limits.Open());
    InvalidateRect(limits.GetHWND(), nullptr, TRUE);
    ASSERT_TRUE(UpdateWindow(limits.GetHWND()));
    EXPECT_EQ(Picture(limits.GetHWND()).At(15, 15), 0x00FF00u);

    struct Case {
        const wchar_t* attr;
        const char* shown;  // at (1, 1), (10, 10), (18, 18) of the 20 x 20 control: red, green or either
    };
    const Case cases[] = {
        {L"file='img/red.png' dest='2147483647,0,10,10' corner='2147483647,0,0,0' fade='100'", "ggg"},
        {L"file='img/red.png' source='-2147483648,-2147483648,2147483647,2147483647'", "rrr"},
        // Corners as large as the 4 x 4 picture: its halves, and no middle.
        {L"file='img/red.png' corner='2147483647,2147483647,2147483647,2147483647'", "r-r"},
        {L"file='img/red.png' dest='-2147483648,-2147483648,2147483647,2147483647'", "rrr"},
        {L"file='img/red.png' dest='0,0,10,10' corner='2147483647,0,2147483647,0'", "r-g"},
        {L"file='img/red.png' dest='15,15,5,5'", "ggg"},
        {L"file='img/red.png' source='8,8,16,16'", "ggg"},
        {L"file='img/red.png' source='0,0,4,4' dest='-10,-10,-1,-1'", "ggg"},
    };
    const POINT points[] = {{1, 1}, {10, 10}, {18, 18}};
    CControlUI* pic = w.Find(L"pic");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.attr)));
        pic->SetBkImage(c.attr);
        const Picture p(w.GetHWND());
        for (int i = 0; i < 3; ++i) {
            if (c.shown[i] == '-') continue;
            EXPECT_EQ(p.At(points[i].x, points[i].y), c.shown[i] == 'r' ? 0xFF0000u : 0x00FF00u) << i;
        }
        EXPECT_EQ(p.At(30, 10), 0x00FF00u);  // beside the control: never drawn on
    }
}

// Files of the file system by an absolute path on a drive only: a network,
// device or relative path is neither drawn nor asked of the system.
TEST_F(Render, FilesOnlyByAnAbsolutePathOnADrive) {
    testing_support::TempFolder folder;
    const std::wstring file = folder.file(L"face.png");
    ASSERT_TRUE(testing_support::WriteFileBytes(file, testing_support::ReadFileBytes(Skin(L"red.png"))));
    std::wstring slashed = file;
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
    struct Case {
        std::wstring path;
        bool read;
    };
    const Case cases[] = {
        {file, true},
        {L"\\\\?\\" + file, false},
        {L"\\\\.\\" + file, false},
        {L"//?/" + slashed, false},
        {L"\\\\127.0.0.1\\share\\face.png", false},
        {L"//127.0.0.1/share/face.png", false},
        {L"face.png", false},
        {file.substr(0, 2) + L"face.png", false},  // relative to the drive's current folder
    };
    CControlUI* pic = w.Find(L"pic");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.path));
        pic->SetBkImage(L"");
        testing_support::FileOpenRecorder opened(L"duikitu.dll");
        ASSERT_TRUE(opened.Hooked());
        pic->SetBkImage(L"file='" + c.path + L"' restype='fullpath'");
        EXPECT_EQ(Picture(w.GetHWND()).At(10, 10), c.read ? 0xFF0000u : 0x00FF00u);
        EXPECT_EQ(opened.Saw(L"face.png"), c.read);
    }
    SetCurrentDirectoryW(current);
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

// Markup sizes near 2^31 neither wrap nor go negative; "{{" is a brace of
// the text, so a tag after it is shown as written.
TEST_F(Render, MarkupSizesHoldAndDoubledBracesShowAsWritten) {
    auto* plain = w.Find<CLabelUI>(L"plain", L"Label");
    auto* spaced = w.Find<CLabelUI>(L"spaced", L"Label");
    const LONG ab = plain->MeasureText(500).cx;
    spaced->SetText(L"{x -2147483648}ab");
    EXPECT_EQ(spaced->MeasureText(500).cx, ab);
    spaced->SetText(L"{x 2147483647}{x 2147483647}ab");
    EXPECT_GT(spaced->MeasureText(500).cx, ab);
    // Braces that close no tag are text, read once (not once per brace,
    // which took minutes for this one).
    std::wstring open;
    for (int i = 0; i < 1000000; ++i) open += L"{a";
    spaced->SetText(open);
    EXPECT_GT(spaced->MeasureText(500).cx, 500);

    const auto redIn = [&](CControlUI* label) {
        const Picture p(w.GetHWND());
        const RECT& rc = label->GetPos();
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (p.At(x, y) == 0xFF0000u) return true;
        return false;
    };
    plain->SetText(L"{i img/red.png}");
    EXPECT_TRUE(redIn(plain));
    plain->SetText(L"{{i img/red.png}");
    EXPECT_FALSE(redIn(plain));
    EXPECT_GT(plain->MeasureText(500).cx, ab);  // the tag's text
}

// Calls of GDI that measure or draw text, counted in duikitu.dll.
int g_measures = 0;
int g_draws = 0;
using ExtentProc = BOOL(WINAPI*)(HDC, LPCWSTR, int, LPSIZE);
using ExtentExProc = BOOL(WINAPI*)(HDC, LPCWSTR, int, int, LPINT, LPINT, LPSIZE);
using TextOutProc = BOOL(WINAPI*)(HDC, int, int, LPCWSTR, int);
ExtentProc g_realExtent = nullptr;
ExtentExProc g_realExtentEx = nullptr;
TextOutProc g_realTextOut = nullptr;

BOOL WINAPI CountingExtent(HDC dc, LPCWSTR text, int count, LPSIZE size) {
    ++g_measures;
    return g_realExtent(dc, text, count, size);
}
BOOL WINAPI CountingExtentEx(HDC dc, LPCWSTR text, int count, int max, LPINT fit, LPINT widths, LPSIZE size) {
    ++g_measures;
    return g_realExtentEx(dc, text, count, max, fit, widths, size);
}
BOOL WINAPI CountingTextOut(HDC dc, int x, int y, LPCWSTR text, int count) {
    ++g_draws;
    return g_realTextOut(dc, x, y, text, count);
}

// A long marked-up text costs a few calls of GDI however many words it has:
// the runs of one font are measured together, and what the place shows is
// drawn in one call per line and look. Measured and drawn word by word, half
// a megabyte of words took seconds on every layout; aligned right, a long
// line drew every word left of the label too.
TEST_F(Render, LongMarkupCostsAFewCallsOfGdi) {
    g_realExtent = reinterpret_cast<ExtentProc>(testing_support::SystemFunction(L"gdi32.dll", "GetTextExtentPoint32W"));
    g_realExtentEx =
        reinterpret_cast<ExtentExProc>(testing_support::SystemFunction(L"gdi32.dll", "GetTextExtentExPointW"));
    g_realTextOut = reinterpret_cast<TextOutProc>(testing_support::SystemFunction(L"gdi32.dll", "TextOutW"));
    std::wstring words;
    for (int i = 0; i < 20000; ++i) words += L"ab ";
    const std::wstring text = words + L"{f 1}" + words + L"{/f}{c #FFFF0000}" + std::wstring(2000, L'\u4E2D') + L"{/c}";
    auto* wrapped = w.Find<CLabelUI>(L"wrapped", L"Label");
    auto* plain = w.Find<CLabelUI>(L"plain", L"Label");
    const SIZE word = plain->MeasureText(500);
    const testing_support::ImportPatch extent(L"duikitu.dll", reinterpret_cast<void*>(g_realExtent),
                                              reinterpret_cast<void*>(&CountingExtent));
    const testing_support::ImportPatch extentEx(L"duikitu.dll", reinterpret_cast<void*>(g_realExtentEx),
                                                reinterpret_cast<void*>(&CountingExtentEx));
    const testing_support::ImportPatch textOut(L"duikitu.dll", reinterpret_cast<void*>(g_realTextOut),
                                               reinterpret_cast<void*>(&CountingTextOut));
    ASSERT_TRUE(extentEx.Patched() || extent.Patched());
    ASSERT_TRUE(textOut.Patched());

    g_measures = 0;
    wrapped->SetText(text);
    const SIZE size = wrapped->MeasureText(60);
    EXPECT_EQ(g_measures, 2);  // one for each font
    EXPECT_LE(size.cx, 60);
    EXPECT_GT(size.cy, 1000 * word.cy);  // thousands of lines

    plain->SetAttribute(L"align", L"right");
    plain->SetText(text);
    g_measures = 0;
    g_draws = 0;
    {
        const Picture painted(w.GetHWND());
    }
    // Each layout and paint of a label measures each of its fonts once.
    EXPECT_LE(g_measures, 10) << g_measures;
    // What shows: the last characters of "plain", and the lines of
    // "wrapped" that fit the window.
    EXPECT_GT(g_draws, 0);
    EXPECT_LE(g_draws, 20) << g_draws;
}

}  // namespace
