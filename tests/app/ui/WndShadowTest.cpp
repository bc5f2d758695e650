/*
 * Tests the window shadow from three sides. MakeShadowKernel builds a square alpha kernel, and
 * MakeShadowPixels paints premultiplied shadow pixels from per-row spans of an owner's shape,
 * leaving clear the part the owner covers. The CWndShadow setters are checked for the ranges they
 * accept. A real CWndShadow window is checked for how it tracks a plain owner window.
 */
#include "app/ui/WndShadow.h"

#include <gtest/gtest.h>

namespace {

// Takes the alpha from the top byte of a pixel, where the colour test below also finds it.
uint8_t Alpha(uint32_t p) { return static_cast<uint8_t>(p >> 24); }

TEST(ShadowKernel, DefaultsGive150InTheMiddle25AtDistanceFiveAndNothingBeyond) {
    // A kernel of size 121 is 11 by 11: a radius of 5 on each side of a centre cell.
    const std::vector<uint8_t> kernel = MakeShadowKernel(150, 5, 0);
    ASSERT_EQ(kernel.size(), 121u);  // radius 5
    // The kernel is stored row by row, 11 wide, with the centre at (5, 5). So at(0, 0) reads index
    // 5 * 11 + 5 = 60.
    auto at = [&](int dx, int dy) { return kernel[static_cast<size_t>((5 + dy) * 11 + 5 + dx)]; };
    EXPECT_EQ(at(0, 0), 150);
    EXPECT_EQ(at(5, 0), 25);
    EXPECT_EQ(at(0, -5), 25);
    EXPECT_EQ(at(3, 4), 25);  // distance 5 on a diagonal
    EXPECT_EQ(at(4, 4), 0);   // 5.66: beyond the radius
    EXPECT_EQ(at(5, 5), 0);
    // Alpha falls strictly with each step out along a row, from the centre to the rim.
    for (int d = 1; d <= 5; ++d) EXPECT_LT(at(d, 0), at(d - 1, 0));
}

TEST(ShadowKernel, SizeBeyondSharpnessKeepsAFullCentre) {
    const std::vector<uint8_t> kernel = MakeShadowKernel(200, 2, 6);  // radius 6, centre radius 4
    // The same indexing for a 13-wide kernel whose centre is at (6, 6).
    auto at = [&](int dx, int dy) { return kernel[static_cast<size_t>((6 + dy) * 13 + 6 + dx)]; };
    EXPECT_EQ(at(0, 0), 200);
    EXPECT_EQ(at(3, 0), 200);
    EXPECT_LT(at(5, 0), 200);
    EXPECT_EQ(at(6, 6), 0);
}

class ShadowPixels : public testing::Test {
protected:
    // A 40 x 30 rectangular owner with the default settings.
    void Make(COLORREF color = 0) {
        // The buffer starts all zero, so any pixel the shadow does not reach stays 0.
        pixels.assign(40 * 30, 0);
        // Every one of the 30 rows spans columns 0 to 39, so the owner fills the whole bitmap. The
        // settings that follow match the defaults the setter test reads back.
        MakeShadowPixels(pixels.data(), 40, 30, std::vector<ShadowSpan>(30, ShadowSpan{0, 39}), 150, 5, 0, 5, 5,
                         color);
    }
    // Pixels are stored bottom row first. Row 29 therefore maps to the first 40 entries and row 0
    // to the last.
    uint32_t At(int x, int row) const { return pixels[static_cast<size_t>((29 - row) * 40 + x)]; }
    std::vector<uint32_t> pixels;
};

TEST_F(ShadowPixels, BlurredEdgesOutsideTheOwnerAndAHoleUnderIt) {
    Make();
    // The window sits 5 right and 5 down: shadow pixels up to column 34 and
    // row 24 lie under the owner and stay clear.
    for (int row = 0; row <= 24; ++row) {
        for (int x = 0; x <= 34; ++x) ASSERT_EQ(At(x, row), 0u) << x << "," << row;
    }
    // Below the owner the shadow fades from the edge to 25 five rows down.
    EXPECT_EQ(Alpha(At(20, 29)), 25);
    // Each row further below the owner is fainter than the row above it, down to the bottom row
    // checked above.
    for (int row = 26; row <= 29; ++row) EXPECT_LT(Alpha(At(20, row)), Alpha(At(20, row - 1)));
    // Right of it the same across.
    EXPECT_EQ(Alpha(At(39, 12)), 25);
    for (int x = 36; x <= 39; ++x) EXPECT_LT(Alpha(At(x, 12)), Alpha(At(x - 1, 12)));
    // Nothing above the shape's eroded top on the right band.
    EXPECT_EQ(At(39, 0), 0u);
}

TEST_F(ShadowPixels, ColourIsPremultiplied) {
    // Red is 255, so the premultiplied red channel equals the alpha: 255 * 25 / 255 = 25, which is
    // 0x19.
    Make(RGB(255, 0, 0));
    EXPECT_EQ(At(20, 29), 0x19190000u);  // alpha 25, red 25
}

TEST(ShadowPixelsShape, EmptyShapeGivesNoShadow) {
    std::vector<uint32_t> pixels(40 * 30, 0);
    // A span from 0 to -1 ends before it starts, so no row holds any of the shape.
    MakeShadowPixels(pixels.data(), 40, 30, std::vector<ShadowSpan>(30, ShadowSpan{0, -1}), 150, 5, 0, 5, 5, 0);
    for (uint32_t p : pixels) ASSERT_EQ(p, 0u);
}

// Reads the settings the setters store.
class InspectableShadow : public CWndShadow {
public:
    // Each accessor reads a protected field straight back, so the checks below see exactly what
    // the setters stored.
    int size() const { return size_; }
    int sharpness() const { return sharpness_; }
    int darkness() const { return darkness_; }
    int x() const { return xOffset_; }
    int y() const { return yOffset_; }
};

TEST(WndShadowSetters, RefuseValuesOutOfRangeAndKeepTheOldOnes) {
    InspectableShadow s;
    // Each refused call returns false, and the checks that follow show that the defaults of 0, 5,
    // 150, 5 and 5 survive it.
    EXPECT_FALSE(s.SetSize(21));
    EXPECT_FALSE(s.SetSize(-21));
    EXPECT_FALSE(s.SetSharpness(21));
    EXPECT_FALSE(s.SetDarkness(256));
    EXPECT_FALSE(s.SetPosition(21, 0));
    EXPECT_FALSE(s.SetPosition(0, -21));
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.sharpness(), 5);
    EXPECT_EQ(s.darkness(), 150);
    EXPECT_EQ(s.x(), 5);
    EXPECT_EQ(s.y(), 5);
    // The ends of each range are accepted: -20 and 20 for size and position, 20 for sharpness, 255
    // for darkness.
    EXPECT_TRUE(s.SetSize(-20));
    EXPECT_TRUE(s.SetSharpness(20));
    EXPECT_TRUE(s.SetDarkness(255));
    EXPECT_TRUE(s.SetPosition(20, -20));
    EXPECT_TRUE(s.SetColor(0xFFFFFFFF));
    EXPECT_EQ(s.size(), -20);
    EXPECT_EQ(s.darkness(), 255);
    EXPECT_EQ(s.y(), -20);
}

LRESULT CALLBACK PlainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

HWND MakeOwner() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ShadowOwnerTest";
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(0, L"ShadowOwnerTest", L"", WS_POPUP | WS_VISIBLE, 50, 50, 200, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    // The rounded region's right and bottom edges are exclusive, so 201 by 101 covers the 200 by
    // 100 window.
    SetWindowRgn(owner, CreateRoundRectRgn(0, 0, 201, 101, 6, 6), TRUE);
    return owner;
}

RECT WindowRect(HWND wnd) {
    RECT rc{};
    GetWindowRect(wnd, &rc);
    return rc;
}

TEST(WndShadowWindow, FollowsItsOwnerAndHidesWhenItIsMinimised) {
    EXPECT_TRUE(CWndShadow::Initialize(GetModuleHandleW(nullptr)));
    EXPECT_FALSE(CWndShadow::Initialize(GetModuleHandleW(nullptr)));  // once per process
    HWND owner = MakeOwner();
    ASSERT_NE(owner, nullptr);
    CWndShadow shadow;
    shadow.Create(owner);
    HWND wnd = shadow.GetHWND();
    ASSERT_NE(wnd, nullptr);
    wchar_t name[64] = {};
    GetClassNameW(wnd, name, 64);
    EXPECT_STREQ(name, L"LuskoShadowWnd");
    EXPECT_TRUE(IsWindowVisible(wnd));
    RECT rc = WindowRect(wnd);
    EXPECT_EQ(rc.left, 55);  // 5 right of and below the owner, same size
    EXPECT_EQ(rc.top, 55);
    EXPECT_EQ(rc.right - rc.left, 200);
    EXPECT_EQ(rc.bottom - rc.top, 100);

    // The owner moves to (100, 80); the shadow follows at the same 5-pixel offset.
    SetWindowPos(owner, nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    rc = WindowRect(wnd);
    EXPECT_EQ(rc.left, 105);
    EXPECT_EQ(rc.top, 85);

    // Minimising the owner hides the shadow, and restoring the owner shows it again.
    ShowWindow(owner, SW_MINIMIZE);
    EXPECT_FALSE(IsWindowVisible(wnd));
    ShowWindow(owner, SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(wnd));

    // Destroying the owner also takes the shadow window with it.
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(wnd));
}

}  // namespace
