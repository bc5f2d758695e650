/*
 * Support for the canvas tests: functions that make pictures in code, read PNGs through GDI+, and
 * compare, shrink and crop pixel buffers; a TestCanvas that can fail a chosen export layer; and
 * the CanvasTest fixture. SetUp prepares the DuiLib environment and a host window class.
 * MakeCanvas must run before any input or Screen call, since those use `wnd_`. Pictures are saved
 * to the temporary folder, loaded into the canvas, drawn through Redraw into a top-down 32-bit
 * DIB, and compared with exports read back from disk.
 */
#include "CanvasFixture.h"

#include "app/canvas/PictureFiles.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace DuiLib;

namespace canvas_test {

imaging::PixelBuffer Photo(int width, int height) {
    imaging::PixelBuffer photo(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red runs from 40 at x 0 to 220 at the last column, and green from 30 to 190 down the
            // rows. max(1, …) avoids a division by zero for a one-pixel side.
            const uint32_t r = uint32_t(40 + 180 * x / std::max(1, width - 1));
            const uint32_t g = uint32_t(30 + 160 * y / std::max(1, height - 1));
            // Blue alternates between 200 and 60 in 8 x 8 squares.
            const uint32_t b = ((x / 8 + y / 8) % 2) ? 200u : 60u;
            photo.at(x, y) = imaging::MakeArgb(255, r, g, b);
        }
    return photo;
}

// The ellipse is tested at pixel centres, with radii of half the side times `fraction`. For 200 x
// 150 at 0.6, rx is 60 and ry is 45, so it spans x 40..160 and y 30..120. A fraction above 1
// reaches past the edges and excludes only the corners.
imaging::PixelBuffer Cutout(const imaging::PixelBuffer& photo, double fraction) {
    imaging::PixelBuffer cut(photo.width(), photo.height());
    const double rx = photo.width() * fraction / 2;
    const double ry = photo.height() * fraction / 2;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const double dx = (x + 0.5 - photo.width() / 2.0) / rx;
            const double dy = (y + 0.5 - photo.height() / 2.0) / ry;
            if (dx * dx + dy * dy <= 1.0) cut.at(x, y) = photo.at(x, y);
        }
    return cut;
}

imaging::PixelBuffer Plain(int width, int height, uint32_t colour) {
    return imaging::PixelBuffer(width, height, colour);
}

imaging::PixelBuffer ReadPng(const std::wstring& path) {
    Gdiplus::Bitmap bitmap(path.c_str());
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return {};
    const int width = int(bitmap.GetWidth());
    const int height = int(bitmap.GetHeight());
    const Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    // LockBits converts whatever format the file has to 32-bit ARGB; an empty buffer means the
    // file failed to open or convert.
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return {};
    imaging::PixelBuffer pixels(width, height);
    for (int y = 0; y < height; ++y) {
        // Rows are addressed by Stride, which need not equal width * 4.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
        std::copy(row, row + width, &pixels.at(0, y));
    }
    bitmap.UnlockBits(&data);
    return pixels;
}

// The shifts 0, 8, 16 and 24 compare the four 8-bit channels of each packed pixel. 256 is above
// any real difference, so a size mismatch always fails a bound.
int MaxDifference(const imaging::PixelBuffer& a, const imaging::PixelBuffer& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.pixels().size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(int((a.pixels()[i] >> shift) & 0xFF) - int((b.pixels()[i] >> shift) & 0xFF));
            worst = std::max(worst, d);
        }
    }
    return worst;
}

double MeanDifference(const imaging::PixelBuffer& a, const imaging::PixelBuffer& b) {
    // An empty picture also returns 256, which avoids a division by zero.
    if (a.width() != b.width() || a.height() != b.height() || a.pixels().empty()) return 256;
    double sum = 0;
    for (size_t i = 0; i < a.pixels().size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            sum += std::abs(int((a.pixels()[i] >> shift) & 0xFF) - int((b.pixels()[i] >> shift) & 0xFF));
        }
    }
    // Divided by the number of channels compared, four per pixel.
    return sum / (double(a.pixels().size()) * 4);
}

// The output sides are integer quotients, so leftover rows and columns are dropped: 402 / 4 gives
// 100. Colour is averaged weighted by alpha and alpha by plain mean. For example, a 2 x 2 block
// with one opaque pixel of red 255 and three transparent ones gives alpha lround(255 / 4) = 64 and
// red 255. A fully transparent block gives colour 0.
imaging::PixelBuffer Shrink(const imaging::PixelBuffer& picture, int factor) {
    imaging::PixelBuffer small(picture.width() / factor, picture.height() / factor);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            double sum[4] = {};
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    const uint32_t p = picture.at(x * factor + i, y * factor + j);
                    const double alpha = imaging::Alpha(p);
                    sum[0] += alpha;
                    sum[1] += imaging::Red(p) * alpha;
                    sum[2] += imaging::Green(p) * alpha;
                    sum[3] += imaging::Blue(p) * alpha;
                }
            const auto channel = [&](int c) { return sum[0] > 0 ? uint32_t(std::lround(sum[c] / sum[0])) : 0u; };
            small.at(x, y) = imaging::MakeArgb(uint32_t(std::lround(sum[0] / (factor * factor))), channel(1),
                                               channel(2), channel(3));
        }
    return small;
}

// No clamping is done, so the rectangle must lie inside the picture.
imaging::PixelBuffer Crop(const imaging::PixelBuffer& picture, int x, int y, int width, int height) {
    imaging::PixelBuffer part(width, height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) part.at(i, j) = picture.at(x + i, y + j);
    return part;
}

// The count starts at 1 and is incremented before the check, so failingLayer 2 fails the second
// call and 0 never matches.
bool TestCanvas::ReserveExportLayer(imaging::PixelBuffer& layer, int width, int height) noexcept {
    if (++layersAsked == failingLayer) return false;
    return CDrawPanel::ReserveExportLayer(layer, width, height);
}

namespace {

LRESULT CALLBACK HostProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

}  // namespace

// DPI is fixed at 96 so the tests' pixel coordinates hold. The canvas object is created here, but
// its window only in MakeCanvas.
void CanvasTest::SetUp() {
    ASSERT_TRUE(gdiplus_.ok());
    InitEnvironment();
    LanguageCode = 1033;
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    (void)CPaintManagerUI::SetResourceZip(nullptr, 0);
    CPaintManagerUI::SetSkinPath(testing_support::SourcePath(L"skin\\"));
    CPaintManagerUI::SetAllDPI(96);
    AppConfig.enableShadow = 0;
    AppConfig.showDlgBorder = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CanvasTestHost";
    RegisterClassW(&wc);
    canvas_ = std::make_unique<TestCanvas>();
    // The brush circle follows the real cursor: keep it off every canvas.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

// The canvas goes first, while its parent window still exists.
void CanvasTest::TearDown() {
    canvas_.reset();
    if (host_) DestroyWindow(host_);
}

// AdjustWindowRect adds any non-client area the style has, so the client is exactly width x
// height.
void CanvasTest::MakeCanvas(int width, int height) {
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, WS_POPUP, FALSE);
    host_ = CreateWindowExW(0, L"CanvasTestHost", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(host_);
    wnd_ = canvas_->Create(host_, RECT{0, 0, width, height});
    ASSERT_TRUE(wnd_);
}

// Writes a copy of the picture; the caller's buffer is left untouched.
std::wstring CanvasTest::Save(const std::wstring& name, const imaging::PixelBuffer& picture) {
    const std::wstring path = folder_.file(name);
    imaging::PixelBuffer copy = picture;
    EXPECT_TRUE(canvas::SavePng(copy.view(), path.c_str()));
    return path;
}

// The file names are fixed, so a second call overwrites the first pair.
void CanvasTest::LoadPair(const imaging::PixelBuffer& photo, const imaging::PixelBuffer& cutout, float scale) {
    ASSERT_TRUE(canvas_->LoadPicture(Save(L"photo.png", photo).c_str(), scale, true));
    ASSERT_TRUE(canvas_->LoadCutoutResult(Save(L"cutout.png", cutout).c_str()));
}

// The negative height makes the DIB top-down, so bits index i is pixel (i % width, i / width).
// GdiFlush makes sure drawing has finished before the bits are read.
imaging::PixelBuffer CanvasTest::Screen() {
    RECT client{};
    GetClientRect(wnd_, &client);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    canvas_->Redraw(dc);
    GdiFlush();
    imaging::PixelBuffer pixels(client.right, client.bottom);
    const auto* from = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < pixels.pixels().size(); ++i) {
        // Alpha is forced to 255 so screen pixels compare as opaque colours.
        pixels.at(int(i % client.right), int(i / client.right)) = from[i] | 0xFF000000;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// The page placement's origin is rounded and its size truncated.
imaging::PixelBuffer CanvasTest::ScreenPicture() {
    const imaging::PixelBuffer screen = Screen();
    const Gdiplus::RectF at = canvas_->GetPagePlacement(canvas_->GetPage());
    return Crop(screen, int(std::lround(at.X)), int(std::lround(at.Y)), int(at.Width), int(at.Height));
}

// Deleting the old file first means a failed export reads back as an empty buffer, not a stale
// picture.
imaging::PixelBuffer CanvasTest::Export() {
    const std::wstring path = folder_.file(L"export.png");
    DeleteFileW(path.c_str());
    EXPECT_TRUE(canvas_->ExportPng(path.c_str()));
    return ReadPng(path);
}

// SendMessageW runs the canvas's handler before returning, so the input has taken effect when the
// call returns.
void CanvasTest::Press(int x, int y) { SendMessageW(wnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
void CanvasTest::Move(int x, int y) { SendMessageW(wnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
void CanvasTest::Release(int x, int y) { SendMessageW(wnd_, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }

// A single move step, so the drag jumps straight to its end point.
void CanvasTest::Drag(int fromX, int fromY, int toX, int toY) {
    Press(fromX, fromY);
    Move(toX, toY);
    Release(toX, toY);
}

// Each message goes to DuiLib's translation first; only those it does not take are translated and
// dispatched normally.
void CanvasTest::Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace canvas_test
