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
