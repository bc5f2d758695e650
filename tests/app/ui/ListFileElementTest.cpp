// The batch list's row, driven by window messages in a list of its own.
#include "app/imaging/CropGeometry.h"
#include "app/imaging/GdiplusImaging.h"
#include "app/ui/ListFileElementUI.h"
#include "core/base/GdiplusHandles.h"
#include "core/config/AppContext.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace DuiLib;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;

// A picture file made of `pixel(x, y)` (ARGB).
void WritePng(const std::wstring& path, int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        imaging::LockedBitmap locked(&bitmap, Gdiplus::ImageLockModeWrite);
        ASSERT_TRUE(locked.ok());
        const imaging::PixelView v = locked.view();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) v.row(y)[x] = pixel(x, y);
        }
    }
    ASSERT_TRUE(imaging::SavePng(&bitmap, path.c_str()));
}

// Four opaque quadrants: red, green over blue, yellow.
uint32_t Quadrants(int x, int y, int width, int height) {
    if (y < height / 2) return x < width / 2 ? kRed : kGreen;
    return x < width / 2 ? kBlue : kYellow;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Picture ReadPng(const std::wstring& path) {
    Picture p;
    CGdiPlusBitmap bitmap;
    if (!bitmap.LoadFile(path.c_str())) return p;
    imaging::LockedBitmap locked(bitmap.get(), Gdiplus::ImageLockModeRead);
    if (!locked.ok()) return p;
    const imaging::PixelView v = locked.view();
    p.width = v.width;
    p.height = v.height;
    for (int y = 0; y < v.height; ++y) p.pixels.insert(p.pixels.end(), v.row(y), v.row(y) + v.width);
    return p;
}

void ExpectRect(const Gdiplus::RectF& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.X, x, 1e-3);
    EXPECT_NEAR(r.Y, y, 1e-3);
    EXPECT_NEAR(r.Width, w, 1e-3);
    EXPECT_NEAR(r.Height, h, 1e-3);
}

// A window whose whole client area is one list, rows added in code as the
// main window adds them; it records the notifications' types.
class RowHost final : public INotifyUI {
public:
    RowHost(int width, int height) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ListFileRowHost";
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&wc);
        wnd_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                               nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        pm.Init(wnd_);
        list = new CListUI;
        EXPECT_TRUE(pm.AttachDialog(list));
        pm.AddNotifier(this);
    }
    ~RowHost() {
        SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }

    template <typename Row = CListFileElementUI>
    Row* AddRow(int height, Row* row = nullptr) {
        if (!row) row = new Row;
        row->SetFixedHeight(height);
        EXPECT_TRUE(list->Add(row));
        pm.UpdateLayout();
        return row;
    }
    HWND wnd() const { return wnd_; }
    void Send(UINT msg, int x, int y, WPARAM keys = 0) { SendMessageW(wnd_, msg, keys, MAKELPARAM(x, y)); }
    void Press(int x, int y) { Send(WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
    void MoveHeld(int x, int y) { Send(WM_MOUSEMOVE, x, y, MK_LBUTTON); }
    void Release(int x, int y) { Send(WM_LBUTTONUP, x, y); }
    void Drag(POINT from, POINT to) {
        Press(from.x, from.y);
        MoveHeld(to.x, to.y);
        Release(to.x, to.y);
    }
    // The notifications a row sent from its foot bar.
    std::vector<std::wstring> BarClicks() const {
        std::vector<std::wstring> clicks;
        for (const std::wstring& type : log) {
            if (type.rfind(L"clickbottom_", 0) == 0) clicks.push_back(type);
        }
        return clicks;
    }

    void Notify(TNotifyUI& msg) noexcept override {
        log.push_back(msg.sType);
        if (onNotify) onNotify(msg);
    }

    CPaintManagerUI pm;
    CListUI* list = nullptr;  // owned by pm
    std::vector<std::wstring> log;
    std::function<void(TNotifyUI&)> onNotify;

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* host = reinterpret_cast<RowHost*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
        LRESULT result = 0;
        if (host && host->pm.MessageHandler(msg, wParam, lParam, result)) return result;
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }

    HWND wnd_ = nullptr;
};

class ListFileRow : public testing::Test {
protected:
    void SetUp() override {
        InitEnvironment();
        LanguageCode = 1033;
        CPaintManagerUI::SetAllDPI(96);
        ASSERT_TRUE(gdiplus_.ok());
    }
    // A picture file of the folder.
    std::wstring Png(const wchar_t* name, int width, int height, const std::function<uint32_t(int, int)>& pixel) {
        const std::wstring path = folder_.file(name);
        WritePng(path, width, height, pixel);
        return path;
    }
    std::wstring QuadrantsPng(const wchar_t* name, int width, int height) {
        return Png(name, width, height, [=](int x, int y) { return Quadrants(x, y, width, height); });
    }
    std::wstring Out(const wchar_t* name) { return folder_.file(name); }

    core::GdiplusSession gdiplus_;
    testing_support::TempFolder folder_;
};

// --- geometry -------------------------------------------------------------------------

TEST_F(ListFileRow, FitZoomIsOneWhenThePictureFitsElseTruncatedAndNeverBelowAHundredth) {
    const std::wstring landscape = QuadrantsPng(L"400x300.png", 400, 300);
    struct Case {
        int rowWidth, rowHeight;
        float zoom;
        float originX, originY;
    };
    const Case cases[] = {
        {600, 340, 1.0f, 100, 10},   // fits: not enlarged
        {400, 300, 1.0f, 0, 0},      // fits the row, though the bar's gap then overlaps it
        {300, 170, 0.5f, 50, 0},     // the height decides, 20 kept under the picture
        {301, 400, 0.75f, 1, 78},    // 0.7525 truncated; the origin is rounded
        {300, 15, 0.01f, 148, 0},    // no height left: the smallest zoom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rowWidth << "x" << c.rowHeight);
        CListFileElementUI row;
        row.SetPos({0, 0, c.rowWidth, c.rowHeight});
        row.SetResultFile(landscape.c_str());
        EXPECT_FLOAT_EQ(row.GetZoom(), c.zoom);
        EXPECT_FLOAT_EQ(row.GetOrigin().X, c.originX);
        EXPECT_FLOAT_EQ(row.GetOrigin().Y, c.originY);
        ExpectRect(row.GetPictureRect(), c.originX, c.originY, 400 * c.zoom, 300 * c.zoom);
    }
}

TEST_F(ListFileRow, PresetsPlaceTheBoxInsideThePicture) {
    const std::wstring landscape = QuadrantsPng(L"400x300.png", 400, 300);
    const std::wstring portrait = QuadrantsPng(L"300x400.png", 300, 400);
    struct Case {
        const std::wstring* picture;
        int preset;
        Gdiplus::RectF box;
    };
    const Case cases[] = {
        {&landscape, 2, {50, 0, 300, 300}},
        {&portrait, 2, {0, 50, 300, 300}},
        {&landscape, 1, {0, 0, 400, 300}},
        {&landscape, 9, {0, 0, 400, 300}},  // no preset 9: the whole picture
        {&landscape, 23, {0, 0, 400, 300}},
        {&landscape, 17, {94.9f, 0, 210.2f, 300}},
        {&portrait, 8, {0, 115.625f, 300, 168.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << c.preset);
        CListFileElementUI row;
        row.SetPos({0, 0, 600, 500});
        row.SetResultFile(c.picture->c_str());
        row.SetCropRatio(c.preset);
        EXPECT_TRUE(row.IsCropActive());
        EXPECT_EQ(row.GetCropPreset(), c.preset);
        ExpectRect(row.GetCropBox(), c.box.X, c.box.Y, c.box.Width, c.box.Height);
    }
    // A preset chosen while the cut-out runs gets its box when the result comes.
    CListFileElementUI early;
    early.SetCropRatio(2);
    ExpectRect(early.GetCropBox(), 0, 0, 0, 0);
    early.SetResultFile(landscape.c_str());
    ExpectRect(early.GetCropBox(), 50, 0, 300, 300);
}

TEST_F(ListFileRow, APictureUnderOnePixelHighDragsWithoutDividingByZero) {
    // 300 x 1 placed at zoom 0.5: half a pixel high on the row.
    const std::wstring line = Png(L"line.png", 300, 1, [](int, int) { return kRed; });
    RowHost host(150, 200);
    CListFileElementUI* row = host.AddRow(200);
    row->SetResultFile(line.c_str());
    ASSERT_FLOAT_EQ(row->GetZoom(), 0.5f);
    const Gdiplus::RectF placed = row->GetPictureRect();
    host.Drag({int(placed.X), int(placed.Y)}, {int(placed.X) + 20, int(placed.Y) + 20});
    const Gdiplus::RectF moved = row->GetPictureRect();
    EXPECT_TRUE(std::isfinite(moved.X) && std::isfinite(moved.Y) && std::isfinite(moved.Width) &&
                std::isfinite(moved.Height));
    ExpectRect(moved, placed.X, placed.Y, placed.Width, placed.Height);  // under 50 high: nothing resizes

    row->SetMode(CListFileElementUI::kCropMode);
    row->SetCropRatio(1);
    ExpectRect(row->GetCropBox(), 0, 0, 300, 1);
    host.Drag({int(placed.X), int(placed.Y)}, {int(placed.X) + 20, int(placed.Y) + 20});
    ExpectRect(row->GetCropBox(), 0, 0, 300, 1);
}

// --- input ------------------------------------------------------------------------------

TEST_F(ListFileRow, TheFootBarDeletesAndSavesAndAFailedRowOnlyDeletes) {
    const std::wstring result = QuadrantsPng(L"result.png", 400, 300);
    RowHost host(300, 170);
    CListFileElementUI* row = host.AddRow(170);
    // The bar: 36 high, its bottom 20 above the row's; halves split at 150.
    const int barY = 170 - 20 - 18;
    // While the cut-out runs there is nothing to save.
    row->LoadSourceFile(result.c_str());
    ASSERT_TRUE(row->IsLoading());
    host.Press(250, barY);
    host.Release(250, barY);
    EXPECT_TRUE(host.BarClicks().empty());

    row->SetResultFile(result.c_str());
    host.Press(150, barY);  // the middle belongs to the left half
    host.Release(150, barY);
    host.Press(151, barY);
    host.Release(151, barY);
    EXPECT_EQ(host.BarClicks(), (std::vector<std::wstring>{L"clickbottom_deletebtn", L"clickbottom_downloadbtn"}));

    host.log.clear();
    row->SetResultFile(Out(L"missing.png").c_str());
    ASSERT_TRUE(row->IsFailed());
    host.Press(250, barY);
    host.Release(250, barY);
    EXPECT_TRUE(host.BarClicks().empty());
    host.Press(20, barY);
    host.Release(20, barY);
    EXPECT_EQ(host.BarClicks(), (std::vector<std::wstring>{L"clickbottom_deletebtn"}));
    // Above and below the bar nothing is sent.
    host.log.clear();
    host.Press(20, barY - 19);
    host.Release(20, barY - 19);
    host.Press(20, barY + 19);
    host.Release(20, barY + 19);
    EXPECT_TRUE(host.BarClicks().empty());
}

// The bar lies over the picture's lower part. A corner handle on show there
// (the crop box's; the picture's once the row is selected) takes the press
// and is dragged; where no handle shows, the bar takes it.
TEST_F(ListFileRow, ACornerHandleOnShowTakesThePressOverTheFootBar) {
    const std::wstring result = QuadrantsPng(L"result.png", 400, 300);
    struct Case {
        const char* what;
        int mode;
        bool selected;
        POINT corner;  // the bottom-left corner on the row, pressed a pixel inside
        bool grabbed;
    };
    // Zoom 0.5: the picture shows 200 x 150 at (50, 0), its 1:1 box 150 x 150
    // at (75, 0); the bar spans y 114 to 150.
    const Case cases[] = {
        {"crop box", CListFileElementUI::kCropMode, false, {75, 150}, true},
        {"picture of the selected row", CListFileElementUI::kPictureMode, true, {50, 150}, true},
        {"picture of a row not selected", CListFileElementUI::kPictureMode, false, {50, 150}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowHost host(300, 170);
        CListFileElementUI* row = host.AddRow(170);
        row->SetResultFile(result.c_str());
        row->SetMode(c.mode);
        if (c.mode == CListFileElementUI::kCropMode) row->SetCropRatio(2);
        if (c.selected) host.Drag({150, 50}, {150, 50});
        const float before = c.mode == CListFileElementUI::kCropMode ? row->GetCropBox().Width : row->GetPictureRect().Width;
        host.log.clear();
        host.Drag({c.corner.x + 1, c.corner.y - 2}, {c.corner.x + 21, c.corner.y - 22});
        const float after = c.mode == CListFileElementUI::kCropMode ? row->GetCropBox().Width : row->GetPictureRect().Width;
        if (c.grabbed) {
            EXPECT_TRUE(host.BarClicks().empty());
            EXPECT_LT(after, before);
        } else {
            EXPECT_EQ(host.BarClicks(), std::vector<std::wstring>{L"clickbottom_deletebtn"});
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(ListFileRow, DragsMoveInStepsOfMoreThanFivePixels) {
    const std::wstring result = QuadrantsPng(L"result.png", 400, 300);
    RowHost host(600, 340);
    CListFileElementUI* row = host.AddRow(340);
    row->SetResultFile(result.c_str());
    row->SetMode(CListFileElementUI::kCropMode);
    row->SetCropRatio(2);
    ASSERT_FLOAT_EQ(row->GetZoom(), 1.0f);
    // The box (50, 0, 300, 300) shows at (150, 10) on the row.
    const POINT start{300, 120};
    host.Press(start.x, start.y);
    host.MoveHeld(start.x + 3, start.y - 4);  // 5 pixels away: not yet
    ExpectRect(row->GetCropBox(), 50, 0, 300, 300);
    // A slow drag to the right, a pixel at a time: steps at 6, 12 and 18.
    std::vector<float> seen;
    for (int dx = 1; dx <= 20; ++dx) {
        host.MoveHeld(start.x + dx, start.y);
        seen.push_back(row->GetCropBox().X);
    }
    host.Release(start.x + 20, start.y);
    EXPECT_EQ(seen, (std::vector<float>{50, 50, 50, 50, 50, 56, 56, 56, 56, 56, 56, 62, 62, 62, 62, 62, 62, 68, 68,
                                        68}));
    EXPECT_EQ(row->GetCropBox().Y, 0.0f);
    // Released, moves do nothing.
    host.Send(WM_MOUSEMOVE, start.x + 40, start.y);
    EXPECT_EQ(row->GetCropBox().X, 68.0f);
}

TEST_F(ListFileRow, CornerDragsStopAtThePictureEdgeAndRefuseTheMinimum) {
    const std::wstring result = QuadrantsPng(L"result.png", 400, 300);
    RowHost host(600, 340);
    CListFileElementUI* row = host.AddRow(340);
    row->SetResultFile(result.c_str());
    row->SetMode(CListFileElementUI::kCropMode);
    row->SetCropRatio(9);  // the whole picture, resized freely
    const POINT origin{100, 10};
    const auto onRow = [&](float x, float y) { return POINT{origin.x + int(x), origin.y + int(y)}; };

    host.Drag(onRow(1, 1), onRow(101, 101));  // the top-left corner inwards
    ExpectRect(row->GetCropBox(), 100, 100, 300, 200);
    // Past the left edge and up to 40 high at once: cut at the edge, then
    // refused as a whole because of the height.
    host.Drag(onRow(101, 101), onRow(-49, 261));
    ExpectRect(row->GetCropBox(), 100, 100, 300, 200);
    // Past the left edge and 100 high: cut at the edge and taken.
    host.Drag(onRow(101, 101), onRow(-49, 201));
    ExpectRect(row->GetCropBox(), 0, 200, 400, 100);

    // With the 1:1 preset the vertical step leads; the top edge cuts it.
    row->SetCropRatio(2);
    const POINT topRight = onRow(349, 1);
    host.Drag(topRight, {topRight.x, topRight.y + 100});
    ExpectRect(row->GetCropBox(), 50, 100, 200, 200);
    host.Drag({topRight.x - 100, topRight.y + 100}, {topRight.x - 100, topRight.y - 60});
    ExpectRect(row->GetCropBox(), 50, 0, 300, 300);
    host.Drag(topRight, {topRight.x, topRight.y + 250});  // 50 wide and high: refused
    ExpectRect(row->GetCropBox(), 50, 0, 300, 300);
}

// On a large picture the row shows a tenth of each picture pixel: the box
// still follows the pointer, and its smallest side is 50 picture pixels
// (5 on the row), not 50 of the row's.
TEST_F(ListFileRow, OnALargePictureTheBoxFollowsThePointerDownToFiftyPicturePixels) {
    const std::wstring photo = QuadrantsPng(L"photo.png", 4000, 3000);
    RowHost host(600, 340);
    CListFileElementUI* row = host.AddRow(340);
    row->SetResultFile(photo.c_str());
    row->SetMode(CListFileElementUI::kCropMode);
    ASSERT_FLOAT_EQ(row->GetZoom(), 0.1f);  // the picture shows 400 x 300 at (100, 10)
    struct Step {
        POINT to;  // where the top-left corner is dragged
        Gdiplus::RectF box;
    };
    struct Case {
        int preset;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {9,
         {{{470, 280}, {3690, 2690, 310, 310}},
          {{497, 307}, {3690, 2690, 310, 310}},  // 40 wide and high: refused
          {{494, 304}, {3930, 2930, 70, 70}}}},
        {2,
         {{{421, 281}, {3200, 2700, 300, 300}},
          {{447, 307}, {3200, 2700, 300, 300}},
          {{444, 304}, {3430, 2930, 70, 70}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << c.preset);
        row->SetCropRatio(c.preset);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(testing::Message() << "to " << step.to.x << "," << step.to.y);
            // Grabbed a pixel inside the corner the row shows.
            const Gdiplus::RectF box = row->GetCropBox();
            host.Drag({100 + int(box.X / 10) + 1, 10 + int(box.Y / 10) + 1}, step.to);
            const Gdiplus::RectF moved = row->GetCropBox();
            EXPECT_NEAR(moved.X, step.box.X, 0.01);
            EXPECT_NEAR(moved.Y, step.box.Y, 0.01);
            EXPECT_NEAR(moved.Width, step.box.Width, 0.01);
            EXPECT_NEAR(moved.Height, step.box.Height, 0.01);
        }
        const std::wstring out = Out(L"small.png");
        ASSERT_TRUE(row->SaveToFile(out.c_str()));
        const Picture saved = ReadPng(out);
        EXPECT_EQ(saved.width * 10000 + saved.height, 70 * 10000 + 70);
        EXPECT_EQ(saved.At(35, 35), kYellow);
    }
}

TEST_F(ListFileRow, TheZoneCursorSurvivesSetCursor) {
    const std::wstring result = QuadrantsPng(L"result.png", 400, 300);
    RowHost host(600, 340);
    CListFileElementUI* row = host.AddRow(340);
    row->SetResultFile(result.c_str());
    row->SetMode(CListFileElementUI::kCropMode);
    row->SetCropRatio(2);  // on the row: (150, 10) to (450, 310)
    struct Case {
        POINT at;
        const wchar_t* cursor;
    };
    const Case cases[] = {
        {{300, 120}, IDC_SIZEALL}, {{151, 11}, IDC_SIZENWSE}, {{442, 3}, IDC_SIZENESW}, {{40, 120}, IDC_ARROW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        SetCursor(nullptr);
        host.Send(WM_MOUSEMOVE, c.at.x, c.at.y);
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor));
        // The manager asks the control under the pointer again on WM_SETCURSOR.
        // The pointer is shared with the other tests' processes: asked again
        // should one of them move it meanwhile.
        bool steady = false;
        for (int attempt = 0; attempt < 5 && !steady; ++attempt) {
            ASSERT_TRUE(SetCursorPos(c.at.x, c.at.y));
            SetCursor(nullptr);
            SendMessageW(host.wnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(host.wnd()),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            POINT now{};
            steady = GetCursorPos(&now) && now.x == c.at.x && now.y == c.at.y;
        }
        ASSERT_TRUE(steady);
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor));
    }
}

// --- saving -------------------------------------------------------------------------------

TEST_F(ListFileRow, PresetsSaveTheirPixelSizeOrTheBoxAndPreset9TheWholePicture) {
    const std::wstring result = QuadrantsPng(L"result.png", 400, 300);
    struct Case {
        int mode;
        int preset;  // 0: no crop
        int width, height;
        uint32_t topLeft;  // the saved picture's first pixel
    };
    const Case cases[] = {
        {CListFileElementUI::kCropMode, 17, 1051, 1500, kRed},
        {CListFileElementUI::kCropMode, 2, 300, 300, kRed},
        {CListFileElementUI::kCropMode, 9, 400, 300, kRed},
        {CListFileElementUI::kCropMode, 0, 400, 300, kRed},  // crop mode without a crop
        {CListFileElementUI::kPictureMode, 2, 400, 300, kRed},  // the crop counts in crop mode only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " preset " << c.preset);
        CListFileElementUI row;
        row.SetPos({0, 0, 200, 170});
        row.SetResultFile(result.c_str());
        row.SetMode(c.mode);
        if (c.preset) row.SetCropRatio(c.preset);
        const std::wstring out = Out(L"saved.png");
        ASSERT_TRUE(row.SaveToFile(out.c_str()));
        const Picture saved = ReadPng(out);
        ASSERT_EQ(saved.width * 10000 + saved.height, c.width * 10000 + c.height);
        EXPECT_EQ(saved.At(0, 0), c.topLeft);
        EXPECT_EQ(saved.At(saved.width - 1, saved.height - 1), kYellow);
    }
    // The 1:1 box of a 400 x 300 picture starts at x 50: its middle column
    // is the picture's, and the quadrants meet there.
    CListFileElementUI row;
    row.SetResultFile(result.c_str());
    row.SetMode(CListFileElementUI::kCropMode);
    row.SetCropRatio(2);
    ASSERT_TRUE(row.SaveToFile(Out(L"square.png").c_str()));
    const Picture square = ReadPng(Out(L"square.png"));
    EXPECT_EQ(square.At(149, 10), kRed);
    EXPECT_EQ(square.At(150, 10), kGreen);
    EXPECT_EQ(square.At(149, 150), kBlue);
}

TEST_F(ListFileRow, BackgroundsAreSavedUnderTheResultAtFullSize) {
    // A result with a transparent left half over a colour or a picture.
    const std::wstring result =
        Png(L"half.png", 40, 30, [](int x, int) { return x < 20 ? 0x00000000u : kGreen; });
    const std::wstring background = Png(L"bg.png", 8, 6, [](int, int) { return kBlue; });
    CListFileElementUI row;
    row.SetPos({0, 0, 300, 200});
    row.SetResultFile(result.c_str());
    EXPECT_FALSE(row.SaveToFile(L""));
    const std::wstring out = Out(L"saved.png");

    ASSERT_TRUE(row.SaveToFile(out.c_str()));
    Picture saved = ReadPng(out);
    EXPECT_EQ(saved.At(5, 5), 0x00000000u);  // no background: transparent, never the tile
    EXPECT_EQ(saved.At(30, 5), kGreen);

    row.SetBackgroundColor(RGB(0x12, 0x34, 0x56));
    ASSERT_TRUE(row.SaveToFile(out.c_str()));
    saved = ReadPng(out);
    EXPECT_EQ(saved.At(5, 5), 0xFF123456u);
    EXPECT_EQ(saved.At(30, 5), kGreen);

    ASSERT_TRUE(row.SetBackgroundFile(background.c_str()));
    EXPECT_FALSE(row.SetBackgroundFile(Out(L"none.png").c_str()));  // kept as it was
    ASSERT_TRUE(row.SaveToFile(out.c_str()));
    saved = ReadPng(out);
    ASSERT_EQ(saved.width * 10000 + saved.height, 40 * 10000 + 30);
    EXPECT_EQ(saved.At(5, 5), kBlue);
    EXPECT_EQ(saved.At(30, 5), kGreen);
}

TEST_F(ListFileRow, ARowWithoutAResultSavesNothing) {
    CListFileElementUI loading;
    loading.LoadSourceFile(QuadrantsPng(L"source.png", 40, 30).c_str());
    EXPECT_FALSE(loading.SaveToFile(Out(L"a.png").c_str()));
    CListFileElementUI failed;
    failed.SetResultFile(L"");
    EXPECT_TRUE(failed.IsFailed());
    EXPECT_FALSE(failed.SaveToFile(Out(L"b.png").c_str()));
    // The result file is read again to save: gone, the save fails.
    const std::wstring result = QuadrantsPng(L"result.png", 40, 30);
    CListFileElementUI row;
    row.SetResultFile(result.c_str());
    ASSERT_TRUE(DeleteFileW(result.c_str()));
    EXPECT_FALSE(row.SaveToFile(Out(L"c.png").c_str()));
    EXPECT_EQ(GetFileAttributesW(Out(L"c.png").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ListFileRow, APictureMovedInPictureModeSavesWhereTheScreenShowsIt) {
    const std::wstring result = QuadrantsPng(L"result.png", 400, 300);
    // Zoom 0.5: the picture shows 200 x 150 at (50, 0).
    RowHost host(300, 170);
    CListFileElementUI* row = host.AddRow(170);
    row->SetResultFile(result.c_str());
    ASSERT_FLOAT_EQ(row->GetZoom(), 0.5f);
    host.Drag({51, 1}, {91, 31});     // the top-left corner: (90, 30, 160, 120)
    host.Drag({170, 90}, {140, 70});  // moved by (-30, -20)
    ExpectRect(row->GetPictureRect(), 60, 10, 160, 120);

    const std::wstring out = Out(L"moved.png");
    ASSERT_TRUE(row->SaveToFile(out.c_str()));
    const Picture saved = ReadPng(out);
    // The whole picture at full resolution, the result in (20, 20, 320, 240).
    ASSERT_EQ(saved.width * 10000 + saved.height, 400 * 10000 + 300);
    const testing_support::ClientPicture screen(host.wnd());
    const auto closeTo = [](int v, std::initializer_list<int> edges) {
        for (int e : edges) {
            if (std::abs(v - e) < 12) return true;
        }
        return false;
    };
    int compared = 0;
    for (int y = 0; y < 300; y += 10) {
        for (int x = 0; x < 400; x += 10) {
            if (closeTo(x, {20, 180, 340}) || closeTo(y, {20, 140, 260})) continue;
            const bool inside = x > 20 && x < 340 && y > 20 && y < 260;
            const uint32_t expected = !inside ? 0u : Quadrants((x - 20) * 400 / 320, (y - 20) * 300 / 240, 400, 300);
            ASSERT_EQ(saved.At(x, y), expected) << x << "," << y;
            // The screen shows picture pixel p at origin + p x zoom.
            const DWORD shown = screen.At(50 + x / 2, y / 2);
            EXPECT_EQ(shown, inside ? expected & 0xFFFFFF : 0xFFFFFF) << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 500);
}

TEST_F(ListFileRow, TheSnapshotSavesWithoutTheRow) {
    const std::wstring result = QuadrantsPng(L"result.png", 400, 300);
    ListFileSnapshot snapshot;
    {
        CListFileElementUI row;
        row.LoadSourceFile(result.c_str());
        row.SetPos({0, 0, 200, 170});
        row.SetResultFile(result.c_str());
        row.SetMode(CListFileElementUI::kCropMode);
        row.SetCropRatio(10);
        ASSERT_TRUE(row.TakeSnapshot(snapshot));
        EXPECT_EQ(row.GetFilePath(), result);
    }
    EXPECT_EQ(snapshot.sourcePath, result);
    bool saved = false;
    std::thread worker([&] { saved = ComposeAndSave(snapshot, Out(L"worker.png").c_str()); });
    worker.join();
    ASSERT_TRUE(saved);
    const Picture picture = ReadPng(Out(L"worker.png"));
    EXPECT_EQ(picture.width * 10000 + picture.height, 260 * 10000 + 378);
}

// --- lifecycle ----------------------------------------------------------------------------

TEST_F(ListFileRow, OnlyScreenSizeCopiesAreKept) {
    const std::wstring result = QuadrantsPng(L"result.png", 1200, 900);
    const std::wstring background = QuadrantsPng(L"bg.png", 1200, 900);
    RowHost host(300, 245);
    CListFileElementUI* row = host.AddRow(245);
    row->SetResultFile(result.c_str());
    ASSERT_TRUE(row->SetBackgroundFile(background.c_str()));
    ASSERT_FLOAT_EQ(row->GetZoom(), 0.25f);
    EXPECT_EQ(row->GetKeptPixels(), 2u * 300 * 225);
    EXPECT_EQ(row->GetPictureSize().cx * 10000 + row->GetPictureSize().cy, 1200 * 10000 + 900);

    // A larger row reads the files again for larger copies when it paints.
    SetWindowPos(host.wnd(), nullptr, 0, 0, 600, 490, SWP_NOZORDER | SWP_NOACTIVATE);
    row->SetFixedHeight(490);
    host.pm.UpdateLayout();
    ASSERT_FLOAT_EQ(row->GetZoom(), 0.5f);
    const testing_support::ClientPicture painted(host.wnd());
    EXPECT_EQ(row->GetKeptPixels(), 2u * 600 * 450);
    // The background colour drops its picture.
    row->SetBackgroundColor(RGB(255, 255, 255));
    EXPECT_EQ(row->GetKeptPixels(), 600u * 450);
}

TEST_F(ListFileRow, TheAnimationRunsOnceTheRowHasAManagerAndStopsWithTheResult) {
    const std::wstring source = QuadrantsPng(L"source.png", 40, 30);
    RowHost host(300, 200);
    auto* row = new CListFileElementUI;
    row->LoadSourceFile(source.c_str());
    EXPECT_TRUE(row->IsLoading());
    EXPECT_EQ(row->GetFilePath(), source);
    host.AddRow(200, row);
    // The timer's frames arrive as messages.
    const DWORD start = GetTickCount();
    while (row->GetLoadingFrame() == 0 && GetTickCount() - start < 5000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_GT(row->GetLoadingFrame(), 0);
    row->SetResultFile(source.c_str());
    EXPECT_FALSE(row->IsLoading());
    EXPECT_FALSE(row->IsFailed());
    EXPECT_EQ(row->GetLoadingFrame(), 0);

    // A failed row shows its bar without the mouse over it.
    row->SetResultFile(Out(L"missing.png").c_str());
    EXPECT_TRUE(row->IsFailed());
    const testing_support::ClientPicture screen(host.wnd());
    const int barY = 200 - 20 - 18;
    EXPECT_NE(screen.At(4, barY), 0xFFFFFFu);
    EXPECT_EQ(screen.At(4, barY - 30), 0xFFFFFFu);
}

// The real row, removed from its list inside its own delete notification.
struct WatchedRow : CListFileElementUI {
    bool* deleted = nullptr;
    ~WatchedRow() override { *deleted = true; }
};

TEST_F(ListFileRow, RemovedInsideItsOwnDeleteClick) {
    const std::wstring source = QuadrantsPng(L"source.png", 40, 30);
    RowHost host(300, 200);
    bool deleted = false;
    auto* row = new WatchedRow;
    row->deleted = &deleted;
    row->LoadSourceFile(source.c_str());  // loading: its timer runs
    host.AddRow(200, static_cast<CListFileElementUI*>(row));
    host.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"clickbottom_deletebtn") {
            EXPECT_TRUE(host.list->Remove(msg.pSender));
            EXPECT_FALSE(deleted);  // not while its own event runs
        }
    };
    const int barY = 200 - 20 - 18;
    host.Send(WM_MOUSEMOVE, 20, barY);
    host.Press(20, barY);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(host.list->GetCount(), 0);
    host.Release(20, barY);
    host.Send(WM_MOUSEMOVE, 30, barY);
    // Its timer went with it.
    for (UINT_PTR id = 0x10000; id < 0x10010; ++id) SendMessageW(host.wnd(), WM_TIMER, id, 0);
    EXPECT_EQ(host.BarClicks(), (std::vector<std::wstring>{L"clickbottom_deletebtn"}));
}

}  // namespace
