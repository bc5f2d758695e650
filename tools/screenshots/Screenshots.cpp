// Saves pictures of the library's windows in the program's look, for a
// person to look at: `make screenshots` writes them to build/screenshots.
//   snipvera_screenshots.exe <output folder> <skin folder>
#include "app/canvas/DrawPanel.h"
#include "app/canvas/PictureFiles.h"
#include "app/cutout/ThumbQueue.h"
#include "app/dialogs/AboutDlg.h"
#include "app/dialogs/AddBatchFileDlg.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/dialogs/SettingDlg.h"
#include "app/mainframe/MainFrame.h"
#include "app/online/ProgramServices.h"
#include "app/online/ReferralDialogs.h"
#include "app/online/RegDlg.h"
#include "app/online/Toolbox.h"
#include "app/online/UpdateDlg.h"
#include "app/online/WebBrowserDlg.h"
#include "app/ui/AppMessages.h"
#include "app/ui/ChooseImageFiles.h"
#include "app/ui/Folders.h"
#include "app/ui/HandlerGuard.h"
#include "app/ui/ListFileElementUI.h"
#include "app/ui/MessageDlg.h"
#include "app/ui/PostOwned.h"
#include "app/ui/SystemCalls.h"
#include "core/base/GdiplusHandles.h"
#include "core/base/Handles.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"
#include "core/config/LangFile.h"
#include "core/net/WinSock.h"
#include "duilib/WkeBinding.h"
#include "services/RemoteConfig.h"
#include "services/ServerUrls.h"
#include "services/UserSession.h"
#include "webengine/EngineTest.h"

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace DuiLib;

namespace {

std::wstring g_output;

void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        Sleep(10);
    } while (GetTickCount() - start < ms);
}

// A 24-bit BMP file (the make target turns it into PNG).
bool SaveBmp(HDC dc, HBITMAP bitmap, int width, int height, const std::wstring& path) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    const DWORD stride = static_cast<DWORD>((width * 3 + 3) & ~3);
    std::string pixels(static_cast<size_t>(stride) * static_cast<size_t>(height), '\0');
    if (!GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
                   DIB_RGB_COLORS)) {
        return false;
    }
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    bool ok = fwrite(&file, sizeof(file), 1, out) == 1 && fwrite(&header, sizeof(header), 1, out) == 1 &&
              fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    ok = fclose(out) == 0 && ok;
    return ok;
}

// The screen around the window, its shadow included.
void Capture(HWND wnd, const std::wstring& name) {
    UpdateWindow(wnd);
    Pump(300);
    RECT rc;
    GetWindowRect(wnd, &rc);
    InflateRect(&rc, 24, 24);
    // A maximised window leaves no margin on the screen.
    const RECT screenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&rc, &rc, &screenRect);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right - rc.left, rc.bottom - rc.top);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, rc.right - rc.left, rc.bottom - rc.top, screen, rc.left, rc.top, SRCCOPY);
    SelectObject(dc, old);
    const std::wstring path = g_output + L"/" + name + L".bmp";
    const bool saved = SaveBmp(dc, bitmap, rc.right - rc.left, rc.bottom - rc.top, path);
    wprintf(L"%ls %ls\n", saved ? L"saved" : L"FAILED", path.c_str());
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// A plain backdrop in place of a desktop, so that shadows show.
LRESULT CALLBACK BackdropProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) {
        RECT rc;
        GetClientRect(wnd, &rc);
        HBRUSH brush = CreateSolidBrush(RGB(0xE9, 0xEB, 0xEE));
        FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
        DeleteObject(brush);
        return 1;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

HWND MakeBackdrop() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = BackdropProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ScreenshotBackdrop";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, nullptr);
}

struct Dialog {
    const wchar_t* name;
    std::wstring text;
    std::wstring caption;
    uint32_t type;
    bool html;
    bool noShowAgain;
    bool openPath;
};

void ShowDialog(HWND owner, const Dialog& d, int dpi) {
    CMessageDlg dlg(d.text, d.caption, d.type, d.html);
    dlg.showNoShowAgain = d.noShowAgain;
    if (!dlg.Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
    dlg.openPathMode = d.openPath;
    if (d.openPath) dlg.closeText = L"Close";
    dlg.CenterWindow();
    Capture(dlg.GetHWND(), std::wstring(d.name) + L"_" + std::to_wstring(dpi));
    DestroyWindow(dlg.GetHWND());
}

class Gallery : public WindowImplBase {
public:
    const wchar_t* GetWindowClassName() const noexcept override { return L"ScreenshotGallery"; }
    const wchar_t* GetSkinFile() noexcept override { return L"../tools/screenshots/gallery.xml"; }
};

void ShowGallery(HWND owner, int dpi) {
    Gallery gallery;
    if (!gallery.Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
    gallery.CenterWindow();
    UpdateWindow(gallery.GetHWND());
    CControlUI* root = gallery.GetPaintManager().GetRoot();
    auto* layout = static_cast<CContainerUI*>(root->GetInterface(L"Container"));
    auto* list = static_cast<CListUI*>(layout->GetItemAt(layout->GetCount() - 1)->GetInterface(L"List"));
    if (!list || !list->SelectItem(1)) fwprintf(stderr, L"gallery: no second list row to select\n");
    Capture(gallery.GetHWND(), L"gallery_" + std::to_wstring(dpi));
    DestroyWindow(gallery.GetHWND());
}

void ShowMenu(HWND owner, int dpi) {
    // One item checked, to show the look.
    CStdStringPtrMap checks;
    int on = 1;
    if (!checks.Set(L"menuSetting", &on)) fwprintf(stderr, L"menu: the checked item could not be marked\n");
    CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(&checks);
    CMenuWnd menu;
    CPaintManagerUI pm;
    pm.Init(owner);
    if (!menu.Init(L"main_menu.xml", {200, 120}, &pm)) return;
    Capture(menu.GetHWND(), L"menu_" + std::to_wstring(dpi));
    CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(nullptr);
}

// --- batch rows ------------------------------------------------------------------

bool SavePng(Gdiplus::Bitmap& bitmap, const std::wstring& path) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            return bitmap.Save(path.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
        }
    }
    return false;
}

// A file named as a picture that holds none, as a broken download leaves it.
bool WriteDamagedPicture(const std::wstring& path) {
    core::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    static constexpr char kText[] = "this is no picture";
    DWORD written = 0;
    return file && WriteFile(file.get(), kText, sizeof(kText) - 1, &written, nullptr) && written == sizeof(kText) - 1;
}

// A cut-out as the matting service returns it: a mug on transparency.
bool DrawCutout(const std::wstring& path) {
    Gdiplus::Bitmap bitmap(480, 360, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bitmap);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    const Gdiplus::Pen handle(Gdiplus::Color(255, 196, 84, 58), 22);
    g.DrawEllipse(&handle, 270.0f, 130.0f, 96.0f, 110.0f);
    Gdiplus::GraphicsPath body;
    body.AddLine(150.0f, 84.0f, 310.0f, 84.0f);
    body.AddArc(250.0f, 250.0f, 60.0f, 60.0f, 0.0f, 90.0f);
    body.AddArc(150.0f, 250.0f, 60.0f, 60.0f, 90.0f, 90.0f);
    body.CloseFigure();
    const Gdiplus::LinearGradientBrush clay(Gdiplus::PointF(150, 0), Gdiplus::PointF(310, 0),
                                            Gdiplus::Color(255, 232, 116, 84), Gdiplus::Color(255, 160, 58, 42));
    g.FillPath(&clay, &body);
    const Gdiplus::SolidBrush rim(Gdiplus::Color(255, 206, 96, 70));
    g.FillEllipse(&rim, 150.0f, 66.0f, 160.0f, 36.0f);
    const Gdiplus::SolidBrush coffee(Gdiplus::Color(255, 92, 52, 32));
    g.FillEllipse(&coffee, 160.0f, 71.0f, 140.0f, 26.0f);
    const Gdiplus::SolidBrush shine(Gdiplus::Color(90, 255, 255, 255));
    g.FillEllipse(&shine, 172.0f, 120.0f, 22.0f, 120.0f);
    return SavePng(bitmap, path);
}

// A background picture: a soft sky with a few blurred lights.
bool DrawBackdropPicture(const std::wstring& path) {
    Gdiplus::Bitmap bitmap(320, 240, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bitmap);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const Gdiplus::LinearGradientBrush sky(Gdiplus::PointF(0, 0), Gdiplus::PointF(0, 240),
                                           Gdiplus::Color(255, 126, 178, 232), Gdiplus::Color(255, 236, 244, 252));
    g.FillRectangle(&sky, 0, 0, 320, 240);
    const Gdiplus::SolidBrush light(Gdiplus::Color(70, 255, 255, 255));
    for (const auto& [x, y, r] : {std::tuple{40.0f, 50.0f, 36.0f}, {200.0f, 30.0f, 50.0f}, {260.0f, 150.0f, 30.0f},
                                  {90.0f, 170.0f, 44.0f}}) {
        g.FillEllipse(&light, x - r, y - r, 2 * r, 2 * r);
    }
    return SavePng(bitmap, path);
}

class RowsWindow : public WindowImplBase {
public:
    const wchar_t* GetWindowClassName() const noexcept override { return L"ScreenshotRows"; }
    const wchar_t* GetSkinFile() noexcept override { return L"../tools/screenshots/rows.xml"; }
};

// The batch rows in each of their states.
void ShowRows(HWND owner, int dpi) {
    core::GdiplusSession gdiplus;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring cutout = std::wstring(temp) + L"snipvera_rows_cutout.png";
    const std::wstring backdrop = std::wstring(temp) + L"snipvera_rows_backdrop.png";
    if (!DrawCutout(cutout) || !DrawBackdropPicture(backdrop)) {
        fwprintf(stderr, L"rows: the pictures could not be drawn\n");
        return;
    }
    RowsWindow window;
    if (!window.Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
    window.CenterWindow();
    CPaintManagerUI& pm = window.GetPaintManager();
    auto* left = static_cast<CListUI*>(pm.FindControl(L"rowsLeft")->GetInterface(L"List"));
    auto* right = static_cast<CListUI*>(pm.FindControl(L"rowsRight")->GetInterface(L"List"));
    const auto add = [&](CListUI* list) {
        auto* row = new CListFileElementUI;
        row->SetFixedHeight(130);
        if (!list->Add(row)) {
            delete row;
            return static_cast<CListFileElementUI*>(nullptr);
        }
        row->LoadSourceFile(cutout.c_str());
        return row;
    };
    CListFileElementUI* loading = add(left);
    CListFileElementUI* checker = add(left);
    CListFileElementUI* colour = add(left);
    CListFileElementUI* picture = add(left);
    CListFileElementUI* crop = add(right);
    CListFileElementUI* moved = add(right);
    CListFileElementUI* hovered = add(right);
    CListFileElementUI* failed = add(right);
    if (!loading || !checker || !colour || !picture || !crop || !moved || !hovered || !failed) return;
    pm.UpdateLayout();
    for (CListFileElementUI* row : {checker, colour, picture, crop, moved, hovered}) row->SetResultFile(cutout.c_str());
    failed->SetResultFile(L"");
    colour->SetBackgroundColor(RGB(0xFF, 0xD8, 0x6B));
    if (!picture->SetBackgroundFile(backdrop.c_str())) fwprintf(stderr, L"rows: no background picture\n");
    crop->SetBackgroundColor(RGB(0x9E, 0xD8, 0xC8));
    crop->SetMode(CListFileElementUI::kCropMode);
    crop->SetCropRatio(2);
    hovered->SetBackgroundColor(RGB(0xFF, 0xFF, 0xFF));

    // Picture mode: the picture grabbed by its top-left corner, made smaller
    // and moved, as a user does it; the press selects the row.
    HWND wnd = window.GetHWND();
    const auto send = [wnd](UINT msg, POINT pt, WPARAM keys) {
        SendMessageW(wnd, msg, keys, MAKELPARAM(pt.x, pt.y));
    };
    const RECT& at = moved->GetPos();
    const Gdiplus::RectF placed = moved->GetPictureRect();
    const POINT corner{at.left + int(placed.X) + 1, at.top + int(placed.Y) + 1};
    const POINT inwards{corner.x + MulDiv(40, dpi, 96), corner.y + MulDiv(30, dpi, 96)};
    send(WM_LBUTTONDOWN, corner, MK_LBUTTON);
    send(WM_MOUSEMOVE, inwards, MK_LBUTTON);
    send(WM_LBUTTONUP, inwards, 0);
    const POINT middle{inwards.x + MulDiv(40, dpi, 96), inwards.y + MulDiv(30, dpi, 96)};
    const POINT along{middle.x + MulDiv(24, dpi, 96), middle.y - MulDiv(12, dpi, 96)};
    send(WM_LBUTTONDOWN, middle, MK_LBUTTON);
    send(WM_MOUSEMOVE, along, MK_LBUTTON);
    send(WM_LBUTTONUP, along, 0);

    // The pointer over the foot bar's save half of one row; then over the
    // loading row's, which has nothing to save yet.
    const auto overSave = [&](CListFileElementUI* row, const std::wstring& name) {
        const RECT& bar = row->GetPos();
        POINT over{bar.left + (bar.right - bar.left) * 3 / 4, bar.bottom - MulDiv(20 + 18, dpi, 96)};
        send(WM_MOUSEMOVE, over, 0);
        ClientToScreen(wnd, &over);
        SetCursorPos(over.x, over.y);
        Capture(wnd, name + std::to_wstring(dpi));
    };
    overSave(hovered, L"rows_");
    overSave(loading, L"rows_loading_");

    // The pointer on the crop box's bottom-left corner where the foot bar
    // lies: the bar gives way to the handle.
    const RECT& cropAt = crop->GetPos();
    const Gdiplus::RectF box = crop->GetCropBox();
    const Gdiplus::PointF origin = crop->GetOrigin();
    POINT handle{cropAt.left + int(origin.X + box.X * crop->GetZoom()) + 1,
                 cropAt.top + int(origin.Y + (box.Y + box.Height) * crop->GetZoom()) - 2};
    send(WM_MOUSEMOVE, handle, 0);
    ClientToScreen(wnd, &handle);
    SetCursorPos(handle.x, handle.y);
    Capture(wnd, L"rows_crop_corner_" + std::to_wstring(dpi));
    DestroyWindow(wnd);
    DeleteFileW(cutout.c_str());
    DeleteFileW(backdrop.c_str());
}

// --- canvas ----------------------------------------------------------------------

// A portrait photograph and its cut-out, drawn in code: a person (hair,
// face, neck, shirt, lit from the upper left) in front of sky, trees and a
// meadow, with a little grain. Edges are sampled 4 x 4 per pixel, so the
// cut-out has the soft edge a matting service gives.
struct PortraitSample {
    bool subject = false;
    double r = 0, g = 0, b = 0;
};

double Shade(double nx, double ny) {
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    return std::clamp(0.45 + 0.55 * (-0.45 * nx - 0.5 * ny + 0.74 * nz), 0.2, 1.1);
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry, double& nx, double& ny) {
    nx = (x - cx) / rx;
    ny = (y - cy) / ry;
    return nx * nx + ny * ny <= 1;
}

PortraitSample SamplePortrait(double x, double y, int width, int height) {
    const double u = x / width * 1200;
    const double v = y / height * 900;
    PortraitSample s;
    double nx = 0, ny = 0;
    const auto set = [&](double r, double g, double b, double shade) {
        s.subject = true;
        s.r = r * shade;
        s.g = g * shade;
        s.b = b * shade;
    };
    double fx = 0, fy = 0;
    const bool face = InEllipse(u, v, 600, 470, 118, 150, fx, fy);
    if (InEllipse(u, v, 600, 400, 146, 140, nx, ny) && (v < 372 || !face)) {
        set(74, 46, 30, Shade(nx, ny) * (0.9 + 0.1 * std::sin(u * 0.35)));
    } else if (InEllipse(u, v, 600, 455, 130, 165, nx, ny)) {
        set(232, 184, 150, Shade(nx, ny));
        double ex = 0, ey = 0;
        if (InEllipse(u, v, 553, 452, 13, 8, ex, ey) || InEllipse(u, v, 647, 452, 13, 8, ex, ey)) set(52, 40, 36, 1);
        if (InEllipse(u, v, 600, 548, 34, 9, ex, ey)) set(176, 86, 82, 1);
    } else if (InEllipse(u, v, 600, 640, 64, 90, nx, ny) && v > 560) {
        set(214, 164, 132, 0.85 * Shade(nx, 0.3));
    } else if (InEllipse(u, v, 600, 990, 350, 330, nx, ny)) {
        set(58, 110, 165, Shade(nx, ny * 0.6) * (0.94 + 0.06 * std::sin(v * 0.08)));
    }
    if (s.subject) return s;
    // Behind: sky above the horizon at 560, a row of trees, the meadow below.
    const double horizon = 560;
    if (v < horizon) {
        const double t = v / horizon;
        s.r = 120 + 100 * t;
        s.g = 170 + 65 * t;
        s.b = 235 + 15 * t;
        for (const auto& [cx, cy, r] : {std::tuple{120.0, 520.0, 90.0}, {260.0, 500.0, 120.0}, {900.0, 510.0, 110.0},
                                        {1060.0, 530.0, 80.0}, {1180.0, 500.0, 100.0}}) {
            if (InEllipse(u, v, cx, cy, r, r * 0.9, nx, ny)) {
                const double d = 0.55 + 0.25 * Shade(nx, ny);
                s.r = 50 * d;
                s.g = 104 * d;
                s.b = 58 * d;
            }
        }
    } else {
        const double t = (v - horizon) / (900 - horizon);
        s.r = 112 - 40 * t;
        s.g = 168 - 60 * t;
        s.b = 86 - 30 * t;
    }
    return s;
}

bool DrawPortrait(const std::wstring& photoPath, const std::wstring& cutoutPath, int width, int height) {
    imaging::PixelBuffer photo(width, height);
    imaging::PixelBuffer cutout(width, height);
    uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double subject[3] = {}, behind[3] = {};
            int hits = 0;
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    const PortraitSample s = SamplePortrait(x + (i + 0.5) / 4, y + (j + 0.5) / 4, width, height);
                    double* sum = s.subject ? subject : behind;
                    sum[0] += s.r;
                    sum[1] += s.g;
                    sum[2] += s.b;
                    hits += s.subject;
                }
            }
            grain = grain * 1664525u + 1013904223u;
            const double noise = double(grain >> 24) / 255.0 * 10 - 5;
            const auto channel = [&](int c) {
                return uint32_t(std::clamp((subject[c] + behind[c]) / 16 + noise, 0.0, 255.0));
            };
            photo.at(x, y) = imaging::MakeArgb(255, channel(0), channel(1), channel(2));
            if (hits) {
                const auto own = [&](int c) { return uint32_t(std::clamp(subject[c] / hits + noise, 0.0, 255.0)); };
                cutout.at(x, y) = imaging::MakeArgb(uint32_t(hits * 255 / 16), own(0), own(1), own(2));
            }
        }
    }
    return canvas::SavePng(photo.view(), photoPath.c_str()) && canvas::SavePng(cutout.view(), cutoutPath.c_str());
}

// A plain window that holds the canvas, as the main window does.
HWND MakeCanvasHost(HWND owner, int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ScreenshotCanvasHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&wc);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    return CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width, height,
                           owner, nullptr, wc.hInstance, nullptr);
}

void CaptureCanvas(HWND host, CDrawPanel& canvas, const std::wstring& name) {
    canvas.Redraw();
    Capture(host, name);
}

// The canvas's five pages with a photograph and its cut-out: brush strokes
// and the tool window, shadow and border, filter and toning, a background
// picture with the subject frame, the size frame; and the loading state.
void ShowCanvasPages(HWND owner, int dpi) {
    core::GdiplusSession gdiplus;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring photo = std::wstring(temp) + L"snipvera_canvas_photo.png";
    const std::wstring cutout = std::wstring(temp) + L"snipvera_canvas_cutout.png";
    const std::wstring backdrop = std::wstring(temp) + L"snipvera_canvas_backdrop.png";
    if (!DrawPortrait(photo, cutout, 1200, 900) || !DrawBackdropPicture(backdrop)) {
        fwprintf(stderr, L"canvas: the pictures could not be drawn\n");
        return;
    }
    const auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
    const int width = scaled(720);
    const int height = scaled(520);
    HWND host = MakeCanvasHost(owner, width, height);
    CDrawPanel canvas;
    if (!host || !canvas.Create(host, RECT{0, 0, width, height})) {
        fwprintf(stderr, L"canvas: no window\n");
        if (host) DestroyWindow(host);
        return;
    }
    const std::wstring suffix = L"_" + std::to_wstring(dpi);
    HWND wnd = canvas.GetHWND();
    const auto send = [wnd](UINT msg, int x, int y) { SendMessageW(wnd, msg, MK_LBUTTON, MAKELPARAM(x, y)); };
    // Client point of a point of the 1200 x 900 picture.
    const auto at = [&](double u, double v) {
        const Gdiplus::RectF p = canvas.GetPagePlacement(canvas.GetPage());
        return POINT{int(p.X + u * p.Width / 1200), int(p.Y + v * p.Height / 900)};
    };

    if (!canvas.LoadPicture(photo.c_str(), 0, true)) return;
    for (int i = 0; i < 5; ++i) SendMessageW(wnd, WM_TIMER, canvas::kAnimationTimer, 0);
    CaptureCanvas(host, canvas, L"canvas_loading" + suffix);

    if (!canvas.LoadCutoutResult(cutout.c_str())) return;
    // Page 0: the source view with strokes, as a user corrects the cut-out.
    canvas.SetEditMode(false);
    canvas.SetBrushActive(true);
    canvas.SetBrushSize(60);
    const auto stroke = [&](int mode, std::initializer_list<std::pair<double, double>> points) {
        canvas.SetBrushMode(mode);
        auto p = points.begin();
        POINT pt = at(p->first, p->second);
        send(WM_LBUTTONDOWN, pt.x, pt.y);
        for (++p; p != points.end(); ++p) {
            pt = at(p->first, p->second);
            send(WM_MOUSEMOVE, pt.x, pt.y);
        }
        send(WM_LBUTTONUP, pt.x, pt.y);
    };
    stroke(0, {{430, 250}, {470, 200}, {530, 170}, {600, 160}});
    stroke(1, {{300, 780}, {330, 720}, {380, 690}, {420, 700}});
    POINT cursor = at(760, 300);
    ClientToScreen(wnd, &cursor);
    SetCursorPos(cursor.x, cursor.y);
    // Without a window manager Wine stacks the host, activated by the
    // strokes, over the bar it owns; shown again, the bar is on top.
    canvas.ShowToolWindow(false);
    canvas.ShowToolWindow(true);
    CaptureCanvas(host, canvas, L"canvas_page0" + suffix);
    SetCursorPos(0, 0);

    canvas.SetEditMode(true);
    canvas.SelectPage(canvas::kPageShadowBorder);
    canvas.SetBackgroundColor(RGB(0xEA, 0xF1, 0xFB), false);
    canvas.SetShadowColor(RGB(0x20, 0x28, 0x38), false);
    canvas.SetShadowDistance(24);
    canvas.SetShadowBlur(30);
    canvas.SetBorderThickness(10);
    canvas.SetBorderColor(RGB(0xFF, 0xFF, 0xFF), false);
    CaptureCanvas(host, canvas, L"canvas_page1" + suffix);

    canvas.SelectPage(canvas::kPageFilterToning);
    canvas.SetFilterPreset(3);
    canvas.SetToningBrightness(8);
    canvas.SetToningContrast(12);
    canvas.SetToningSaturation(20);
    canvas.SetToningSharpen(20);
    CaptureCanvas(host, canvas, L"canvas_page2" + suffix);

    // Page 3: a background picture, the subject made smaller by its
    // bottom-right handle and moved right and down.
    canvas.SelectPage(canvas::kPageBackground);
    if (!canvas.SetBackgroundImage(backdrop.c_str())) fwprintf(stderr, L"canvas: no background picture\n");
    const Gdiplus::RectF p = canvas.GetPagePlacement(canvas::kPageBackground);
    const POINT corner{int(p.X + p.Width) - 2, int(p.Y + p.Height) - 2};
    send(WM_LBUTTONDOWN, corner.x, corner.y);
    send(WM_MOUSEMOVE, corner.x - int(p.Width / 4), corner.y - int(p.Height / 4));
    send(WM_LBUTTONUP, corner.x - int(p.Width / 4), corner.y - int(p.Height / 4));
    const POINT inside = at(500, 400);
    const POINT moved{inside.x + int(p.Width / 6), inside.y + int(p.Height / 6)};
    send(WM_LBUTTONDOWN, inside.x, inside.y);
    send(WM_MOUSEMOVE, moved.x, moved.y);
    send(WM_LBUTTONUP, moved.x, moved.y);
    CaptureCanvas(host, canvas, L"canvas_page3" + suffix);

    // Page 4: the 3:4 frame, then applied.
    canvas.SelectPage(canvas::kPageSize);
    canvas.SetSizePreset(5);
    CaptureCanvas(host, canvas, L"canvas_page4" + suffix);
    canvas.ApplySizeChange();
    CaptureCanvas(host, canvas, L"canvas_page4_applied" + suffix);

    DestroyWindow(wnd);
    DestroyWindow(host);
    DeleteFileW(photo.c_str());
    DeleteFileW(cutout.c_str());
    DeleteFileW(backdrop.c_str());
}

// --- web engine ------------------------------------------------------------------

// A page as a service would send it, served once per connection from a
// socket of this process (there is no fixture server here).
const char kEnginePage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Feedback</title>"
    "<style>body { font-family: sans-serif }</style></head><body>"
    "<h1>Tell us what you think</h1>"
    "<p>Snipvera cuts the subject out of your photographs. If a cut-out went wrong, or you miss a feature, "
    "write to us: every message is read by the people who build the program.</p>"
    "<p>\xE6\x84\x9F\xE8\xB0\xA2\xE6\x82\xA8\xE7\x9A\x84\xE5\x8F\x8D\xE9\xA6\x88\xEF\xBC\x81"
    "\xE6\x88\x91\xE4\xBB\xAC\xE4\xBC\x9A\xE8\xAE\xA4\xE7\x9C\x9F\xE9\x98\x85\xE8\xAF\xBB"
    "\xE6\xAF\x8F\xE4\xB8\x80\xE6\x9D\xA1\xE6\x84\x8F\xE8\xA7\x81\xE3\x80\x82</p>"
    "<ul><li>Which picture did you cut?</li><li>What did you expect &amp; what came out?</li>"
    "<li>Which version of Windows do you use?</li></ul>"
    "<p>Answers come by e-mail within two working days.</p>"
    "<p>Line 1<br>Line 2<br>Line 3<br>Line 4<br>Line 5<br>Line 6<br>Line 7<br>Line 8</p>"
    "</body></html>";

// The update host's release list, for the update dialog's notes.
const char kReleaseList[] =
    R"([{"version":"1.0.7.0","date":"2026-12-01","content":["Cleaner edges around hair and fur.",)"
    R"("Batch saving is up to twice as fast.","New background colours and gradients."]},)"
    R"({"version":"1.0.6.0","date":"2026-10-14","content":["Shadows follow the subject's outline.",)"
    R"("Sharper previews on high-DPI screens."]},)"
    R"({"version":"1.0.5.0","date":"2026-08-30","content":["The toolbox lists more tools."]}])";

// The login's QR page as the stand-in service sends it.
const char kQrPage[] =
    "<!doctype html><html><head><title>Scan to log in</title></head>"
    "<body><p>The stand-in shows no QR code.</p></body></html>";

class PageServer {
public:
    PageServer() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_.get(), 4) != 0 ||
            getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~PageServer() {
        listener_.reset();  // ends accept()
        if (thread_.joinable()) thread_.join();
    }
    std::wstring Url() const { return Host() + L"/msg/"; }
    std::wstring Host() const { return L"http://127.0.0.1:" + std::to_wstring(port_); }

private:
    void Serve() {
        while (true) {
            core::UniqueSocket client(accept(listener_.get(), nullptr, nullptr));
            if (!client) return;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const int got = recv(client.get(), buffer, sizeof buffer, 0);
                if (got <= 0) break;
                head.append(buffer, size_t(got));
            }
            const std::string body = head.find(" /snipvera/version.htm ") != std::string::npos ? kReleaseList
                                     : head.find(" /index/") != std::string::npos                ? kQrPage
                                                                                                 : kEnginePage;
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            send(client.get(), reply.data(), int(reply.size()), 0);
        }
    }

    core::WinsockSession winsock_;
    core::UniqueSocket listener_{socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)};
    int port_ = 0;
    std::thread thread_;
};

void WKE_CALL EngineLoaded(wkeWebView, void* param, const wchar_t*, wkeLoadingResult, const wchar_t*) noexcept {
    *static_cast<bool*>(param) = true;
}

// node.dll's view of a page, zoomed for the DPI as the browser dialog zooms
// it, and of a failed load.
void ShowEnginePages(HWND owner, int dpi, const std::wstring& pageUrl) {
    if (!wkeInitializeEx()) {
        fwprintf(stderr, L"engine: node.dll was not bound\n");
        return;
    }
    const int width = MulDiv(560, dpi, 96);
    const int height = MulDiv(360, dpi, 96);
    HWND host = MakeCanvasHost(owner, width, height);
    wkeWebView view = host ? wkeCreateWebWindow(host, 0, 0, width, height) : nullptr;
    if (!view) {
        fwprintf(stderr, L"engine: no view\n");
        if (host) DestroyWindow(host);
        return;
    }
    wkeSetZoomFactor(view, float(dpi) / 96.0f);
    const auto load = [&](const std::wstring& url, const wchar_t* name) {
        bool loaded = false;
        wkeOnLoadingFinish(view, &EngineLoaded, &loaded);
        wkeLoadURLW(view, url.c_str());
        const DWORD start = GetTickCount();
        while (!loaded && GetTickCount() - start < 10000) Pump(20);
        wkeOnLoadingFinish(view, nullptr, nullptr);
        Capture(host, std::wstring(name) + L"_" + std::to_wstring(dpi));
    };
    load(pageUrl, L"engine_page");
    load(L"http://127.0.0.1:1/unreachable", L"engine_failure");
    wkeDestroyWebWindow(view);
    DestroyWindow(host);
}

// --- the dialogs over the main window ----------------------------------------------

// The progress dialog part-way: its thread's reports are held back, so that
// the picture shows the bar, not the summary.
class ProgressShot : public CProgressDlg {
public:
    using CProgressDlg::CProgressDlg;

protected:
    LRESULT OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override {
        if (msg == WM_BATCH_SAVE_PROGRESS) (void)TakePosted<BatchSaveProgress>(wParam);
        if (msg == WM_BATCH_SAVE_PROGRESS || msg == WM_BATCH_SAVE_DONE) return 0;
        return CProgressDlg::OnOtherMessage(msg, wParam, lParam, handled);
    }
};

void ShowProgress(HWND owner, int dpi) {
    ProgressShot dlg(nullptr, L"C:\\Pictures\\Snipvera Output");
    if (!dlg.Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
    dlg.CenterWindow();
    UpdateWindow(dlg.GetHWND());
    if (!dlg.SetProgressValue(L"progress", 40)) fwprintf(stderr, L"progress: no bar\n");
    Capture(dlg.GetHWND(), L"dialog_progress_" + std::to_wstring(dpi));
    DestroyWindow(dlg.GetHWND());
}

void ShowSettings(HWND owner, int dpi) {
    CSettingDlg dlg;
    if (!dlg.Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
    dlg.CenterWindow();
    UpdateWindow(dlg.GetHWND());
    // One switch on, as a user might have it.
    if (!dlg.CheckDlgButton(L"optHeightQualityJPG", true)) fwprintf(stderr, L"settings: no check box\n");
    Capture(dlg.GetHWND(), L"dialog_settings_" + std::to_wstring(dpi));
    DestroyWindow(dlg.GetHWND());
}

// A picture of a few soft shapes, as a photograph to add.
bool DrawPhoto(const std::wstring& path, Gdiplus::Color top, Gdiplus::Color bottom, Gdiplus::Color subject) {
    Gdiplus::Bitmap bitmap(640, 480, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bitmap);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const Gdiplus::LinearGradientBrush sky(Gdiplus::PointF(0, 0), Gdiplus::PointF(0, 480), top, bottom);
    g.FillRectangle(&sky, 0, 0, 640, 480);
    const Gdiplus::SolidBrush body(subject);
    g.FillEllipse(&body, 250.0f, 110.0f, 140.0f, 140.0f);
    g.FillEllipse(&body, 180.0f, 260.0f, 280.0f, 320.0f);
    return SavePng(bitmap, path);
}

// `count` photographs to add (up to six), with a file that is no picture as
// the third file; their paths, none when one could not be written.
std::vector<std::wstring> WriteAddBatchFiles(size_t count) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::vector<std::wstring> paths;
    const Gdiplus::Color colours[][3] = {
        {{255, 126, 178, 232}, {255, 236, 244, 252}, {255, 60, 72, 92}},
        {{255, 250, 214, 165}, {255, 255, 244, 230}, {255, 150, 80, 60}},
        {{255, 160, 220, 190}, {255, 240, 250, 244}, {255, 40, 110, 90}},
        {{255, 220, 200, 240}, {255, 248, 244, 252}, {255, 96, 70, 140}},
        {{255, 240, 190, 190}, {255, 252, 240, 240}, {255, 120, 50, 60}},
        {{255, 200, 210, 160}, {255, 246, 248, 236}, {255, 80, 90, 40}},
    };
    for (size_t i = 0; i < count && i < std::size(colours); ++i) {
        paths.push_back(std::wstring(temp) + L"snipvera_add_" + std::to_wstring(i) + L".png");
        if (!DrawPhoto(paths.back(), colours[i][0], colours[i][1], colours[i][2])) {
            fwprintf(stderr, L"add batch: the pictures could not be drawn\n");
            for (const std::wstring& path : paths) DeleteFileW(path.c_str());
            return {};
        }
    }
    const std::wstring damaged = std::wstring(temp) + L"snipvera_add_notes.png";
    if (!WriteDamagedPicture(damaged)) fwprintf(stderr, L"add batch: the damaged file could not be written\n");
    paths.insert(paths.begin() + std::min<size_t>(2, paths.size()), damaged);
    return paths;
}

// Four pictures added, with their thumbnails, and a file that is no picture.
void ShowAddBatch(HWND owner, int dpi) {
    core::GdiplusSession gdiplus;
    const std::vector<std::wstring> paths = WriteAddBatchFiles(4);
    if (paths.empty()) return;
    {
        ThumbQueue thumbnails;
        CAddBatchFileDlg dlg(owner, 3, &thumbnails);
        dlg.SetPendingPaths(paths);
        if (dlg.Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) {
            dlg.CenterWindow();
            UpdateWindow(dlg.GetHWND());
            Pump(700);  // the thumbnails arrive
            Capture(dlg.GetHWND(), L"dialog_add_batch_" + std::to_wstring(dpi));
            DestroyWindow(dlg.GetHWND());
        }
    }
    for (const std::wstring& path : paths) DeleteFileW(path.c_str());
}

void ShowAbout(HWND owner, int dpi) {
    AppProductName = GetLangString(L"ProductName", L"UI");
    auto made = std::make_unique<CAboutDlg>();
    if (!made->Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
    CAboutDlg* dlg = made.release();  // deletes itself with its window
    dlg->CenterWindow();
    Capture(dlg->GetHWND(), L"dialog_about_" + std::to_wstring(dpi));
    DestroyWindow(dlg->GetHWND());
}

// The update dialog: the offer with the release list of the page server,
// and the download part-way (its thread's reports held back).
class UpdateShot : public CUpdateDlg {
protected:
    LRESULT OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override {
        if (msg >= WM_USER + 1 && msg <= WM_USER + 3) return 0;
        return CUpdateDlg::OnOtherMessage(msg, wParam, lParam, handled);
    }
};

void ShowUpdate(HWND owner, int dpi, const std::wstring& host) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring savedFolder = UserDataFolder;
    UserDataFolder = std::wstring(temp) + L"snipvera_update_shot";
    CreateDirectoryW(UserDataFolder.c_str(), nullptr);
    ServerUrls.VersionListUrl = host + L"/snipvera/version.htm";
    ServerUrls.SetupUrl = L"http://127.0.0.1:1/snipvera/SnipveraSetup.exe";
    {
        UpdateShot dlg;
        dlg.newVersionText = L"1.0.7.0";
        if (dlg.Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) {
            dlg.CenterWindow();
            UpdateWindow(dlg.GetHWND());
            Pump(300);
            Capture(dlg.GetHWND(), L"dialog_update_" + std::to_wstring(dpi));
            dlg.GetPaintManager().UpdateLayout();
            if (CControlUI* update = dlg.GetPaintManager().FindControl(L"Update")) {
                const RECT& rc = update->GetPos();
                const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
                SendMessageW(dlg.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
                SendMessageW(dlg.GetHWND(), WM_LBUTTONUP, 0, at);
            }
            if (!dlg.SetProgressValue(L"progress", 40)) fwprintf(stderr, L"update: no bar\n");
            Pump(300);
            Capture(dlg.GetHWND(), L"dialog_update_download_" + std::to_wstring(dpi));
            DestroyWindow(dlg.GetHWND());
        }
    }
    RemoveDirectoryW(UserDataFolder.c_str());
    UserDataFolder = savedFolder;
}

// The test toolbox (its archive from the build) with its three rows: a web
// tool, a tool downloading and a tool to get.
void ShowToolbox(int dpi) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring savedFolder = UserDataFolder;
    UserDataFolder = std::wstring(temp) + L"snipvera_toolbox_shot";
    CreateDirectoryW(UserDataFolder.c_str(), nullptr);
    const std::wstring archive = UserDataFolder + L"\\toolbox.dat";
    if (!CopyFileW(AppPath(L"TestToolbox.zip").c_str(), archive.c_str(), FALSE)) {
        fwprintf(stderr, L"toolbox: no test archive\n");
    } else {
        CToolbox toolbox;
        toolbox.ShowAt({200, 160});
        if (IsWindow(toolbox.GetHWND())) {
            if (CControlUI* list = toolbox.ListControl()) {
                auto* rows = static_cast<DuiLib::CContainerUI*>(list->GetInterface(L"Container"));
                CPaintManagerUI& pm = toolbox.GetPaintManager();
                if (CControlUI* row = rows ? rows->GetItemAt(1) : nullptr) {
                    if (CControlUI* button = pm.FindSubControlByName(row, L"button")) button->SetVisible(false);
                    if (CControlUI* progress = pm.FindSubControlByName(row, L"progress")) {
                        progress->SetVisible(true);
                        if (auto* bar = static_cast<DuiLib::CProgressUI*>(progress->GetInterface(L"Progress")))
                            bar->SetValue(60);
                    }
                }
            }
            UpdateWindow(toolbox.GetHWND());
            Pump(300);
            Capture(toolbox.GetHWND(), L"toolbox_" + std::to_wstring(dpi));
        }
    }
    DeleteFileW(archive.c_str());
    RemoveDirectoryW(UserDataFolder.c_str());
    UserDataFolder = savedFolder;
}

// --- the account windows ---------------------------------------------------------

// Waits until a web view of a window has loaded its page.
void WaitForPage(CPaintManagerUI& pm, const wchar_t* name) {
    CControlUI* control = pm.FindControl(name);
    auto* view = control ? static_cast<CWkeWebkitUI*>(control->GetInterface(L"WkeWebkit")) : nullptr;
    const auto title = reinterpret_cast<wkeTestGetTitleProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"node.dll"), "wkeTestGetTitle")));
    const DWORD start = GetTickCount();
    while (view && title && GetTickCount() - start < 10000) {
        const wchar_t* shown = title(view->GetWebView());
        if (shown && *shown) break;
        Pump(20);
    }
}

// The feedback page as its opener shows it.
void ShowWebBrowser(HWND owner, int dpi, const std::wstring& url) {
    const std::wstring title = GetLangString(L"Feedback", L"UI");
    CWebBrowserDlg dlg(url, false);
    if (!dlg.Create(owner, title.c_str(), 0x10CF0000, 0x100, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT)) {
        return;
    }
    dlg.SetCaption(title.c_str());
    WaitForPage(dlg.GetPaintManager(), L"ie");
    Capture(dlg.GetHWND(), L"dialog_webbrowser_" + std::to_wstring(dpi));
    DestroyWindow(dlg.GetHWND());
}

// The login on its QR page (the stand-in's) and on the phone page.
void ShowLogin(HWND owner, int dpi, const std::wstring& qrUrl) {
    ServerUrls.QrLoginUrl = qrUrl;
    auto made = std::make_unique<CRegDlg>(owner);
    if (!made->Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
    CRegDlg* const dlg = made.release();  // the window deletes it from here on
    dlg->CenterWindow();
    UpdateWindow(dlg->GetHWND());
    Pump(100);
    WaitForPage(dlg->GetPaintManager(), L"ie");
    Capture(dlg->GetHWND(), L"dialog_login_qr_" + std::to_wstring(dpi));
    CControlUI* tab = dlg->GetPaintManager().FindControl(L"tabStep");
    auto* step = tab ? static_cast<CTabLayoutUI*>(tab->GetInterface(L"TabLayout")) : nullptr;
    if (step && step->SelectItem(0)) {
        dlg->GetPaintManager().FindControl(L"btnPhone")->SetVisible(false);
        dlg->GetPaintManager().FindControl(L"btnWechat")->SetVisible(true);
        if (!dlg->SetDlgItemTextW(L"edtMobile", L"13800000000")) fwprintf(stderr, L"login: no number field\n");
        Capture(dlg->GetHWND(), L"dialog_login_phone_" + std::to_wstring(dpi));
    }
    DestroyWindow(dlg->GetHWND());
}

void ShowReferrals(HWND owner, int dpi) {
    {
        const auto lock = LockUserSession();
        g_UserSession.inviteCode = L"AB12CD";
    }
    ActivityBind = 1;
    ActivityBindDay = 7;
    auto active = std::make_unique<CReferralActiveDlg>();
    if (active->Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) {
        CReferralActiveDlg* const shown = active.release();  // the window deletes it from here on
        shown->CenterWindow();
        Capture(shown->GetHWND(), L"dialog_referral_" + std::to_wstring(dpi));
        DestroyWindow(shown->GetHWND());
    }
    auto band = std::make_unique<CBandReferralDlg>();
    if (band->Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) {
        CBandReferralDlg* const shown = band.release();  // the window deletes it from here on
        shown->CenterWindow();
        Capture(shown->GetHWND(), L"dialog_bandreferral_" + std::to_wstring(dpi));
        DestroyWindow(shown->GetHWND());
    }
}

// --- the main window --------------------------------------------------------------

// The picture chooser's answer: full paths in one folder, handed over as
// the system dialog does.
std::vector<std::wstring> g_chosen;

BOOL WINAPI ChooseForShot(LPOPENFILENAMEW dialog) {
    if (g_chosen.empty()) return FALSE;
    const std::wstring& first = g_chosen.front();
    const std::wstring folder = first.substr(0, first.find_last_of(L'\\'));
    std::wstring answer;
    WORD offset = 0;
    if (g_chosen.size() == 1) {
        answer = first;
        offset = static_cast<WORD>(folder.size() + 1);
        answer += L'\0';
    } else {
        answer = folder + L'\0';
        offset = static_cast<WORD>(answer.size());
        for (const std::wstring& path : g_chosen) answer += path.substr(folder.size() + 1) + L'\0';
    }
    answer += L'\0';
    if (answer.size() > dialog->nMaxFile) return FALSE;
    std::copy(answer.begin(), answer.end(), dialog->lpstrFile);
    dialog->nFileOffset = offset;
    return TRUE;
}

// The folder picker's answer.
std::wstring g_browsed;

PIDLIST_ABSOLUTE WINAPI BrowseForShot(LPBROWSEINFOW) {
    PIDLIST_ABSOLUTE item = nullptr;
    if (FAILED(SHParseDisplayName(g_browsed.c_str(), nullptr, &item, 0, nullptr))) return nullptr;
    return item;
}

// The message box a modal loop of the main window shows, taken by a timer
// and closed: its picture's name.
std::wstring g_boxShot;

// The message box of this thread on show, or null.
BOOL CALLBACK FindMessageBox(HWND wnd, LPARAM param) {
    wchar_t name[32] = {};
    GetClassNameW(wnd, name, 32);
    if (wcscmp(name, kDialogClassName) != 0 || !IsWindowVisible(wnd) || !IsWindowEnabled(wnd)) return TRUE;
    auto* window = static_cast<WindowImplBase*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(wnd, GWLP_USERDATA)));
    if (!window || !window->GetPaintManager().FindControl(L"btnOpenPath")) return TRUE;
    *reinterpret_cast<CMessageDlg**>(param) = static_cast<CMessageDlg*>(window);
    return FALSE;
}

// The window whose picture is taken in place of the box's (the box shows
// over it); none: the box.
HWND g_boxShotOver = nullptr;

void CALLBACK CaptureMessageBox(HWND, UINT, UINT_PTR timer, DWORD) {
    CMessageDlg* box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindMessageBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    KillTimer(nullptr, timer);
    Capture(g_boxShotOver ? g_boxShotOver : box->GetHWND(), g_boxShot);
    g_boxShot.clear();
    PostMessageW(box->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
}

// Six photographs and a file that is no picture for a batch with room for
// four more: the file that is no picture takes no place, the photographs
// past the limit are not added, and the limit's message says so over the
// dialog; then the dialog as it stays.
void ShowAddBatchPastTheLimit(HWND owner, int dpi) {
    core::GdiplusSession gdiplus;
    const std::vector<std::wstring> paths = WriteAddBatchFiles(6);
    if (paths.empty()) return;
    const int32_t savedLimit = AppConfig.batchCount;
    AppConfig.batchCount = 7;
    {
        ThumbQueue thumbnails;
        CAddBatchFileDlg dlg(owner, 3, &thumbnails);
        dlg.SetPendingPaths(paths);
        if (dlg.Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) {
            dlg.CenterWindow();
            g_boxShot = L"dialog_add_batch_full_" + std::to_wstring(dpi);
            g_boxShotOver = dlg.GetHWND();
            const UINT_PTR timer = SetTimer(nullptr, 0, 200, &CaptureMessageBox);
            UpdateWindow(dlg.GetHWND());
            // The thumbnails arrive, then the message.
            for (const DWORD start = GetTickCount(); !g_boxShot.empty() && GetTickCount() - start < 10000;) Pump(50);
            if (!g_boxShot.empty()) {
                fwprintf(stderr, L"add batch: no message past the limit\n");
                KillTimer(nullptr, timer);
                g_boxShot.clear();
            }
            g_boxShotOver = nullptr;
            // The end of the list: the photograph that took the place of
            // the file that is no picture.
            if (CControlUI* found = dlg.GetPaintManager().FindControl(L"listFile")) {
                auto* list = static_cast<CListUI*>(found->GetInterface(L"List"));
                if (list) list->SetScrollPos(list->GetScrollRange());
            }
            Capture(dlg.GetHWND(), L"dialog_add_batch_past_limit_" + std::to_wstring(dpi));
            DestroyWindow(dlg.GetHWND());
        }
    }
    AppConfig.batchCount = savedLimit;
    for (const std::wstring& path : paths) DeleteFileW(path.c_str());
}

// A click at the centre of a control of the main window, handled at once.
void ClickControl(CMainFrame& frame, const wchar_t* name) {
    CPaintManagerUI& pm = frame.GetPaintManager();
    pm.UpdateLayout();
    CControlUI* control = pm.FindControl(name);
    if (!control) {
        fwprintf(stderr, L"main window: no %ls\n", name);
        return;
    }
    const RECT& rc = control->GetPos();
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessageW(frame.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(frame.GetHWND(), WM_LBUTTONUP, 0, at);
}

void CaptureFrame(CMainFrame& frame, const std::wstring& name) {
    SetCursorPos(0, 0);
    Pump(100);
    Capture(frame.GetHWND(), name);
}

// Replace's boxes, from a timer while their loops run: "Open another
// picture?" answered Yes, and the refusal of the file captured over the main
// window, then closed.
std::wstring g_replaceShot;

void CALLBACK AnswerReplaceBoxes(HWND, UINT, UINT_PTR, DWORD) {
    static bool answering = false;  // the capture pumps messages, this timer's among them
    CMessageDlg* box = nullptr;
    if (answering) return;
    EnumThreadWindows(GetCurrentThreadId(), &FindMessageBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    answering = true;
    const HWND wnd = box->GetHWND();
    if ((box->type & MB_ICONMASK) == MB_ICONERROR && !g_replaceShot.empty()) {
        Capture(GetWindow(wnd, GW_OWNER), std::exchange(g_replaceShot, L""));
    }
    CPaintManagerUI& pm = box->GetPaintManager();
    pm.UpdateLayout();
    if (CControlUI* yes = pm.FindControl(L"btnYes")) {
        const RECT& rc = yes->GetPos();
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        PostMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(wnd, WM_LBUTTONUP, 0, at);
    }
    answering = false;
}

// The user panel as a user logged in opens it from the account button of
// the main window, with the head picture downloaded into a user data folder
// whose name holds an apostrophe; logged out again afterwards.
void ShowUserPanelShot(CMainFrame& frame, int dpi, const std::wstring& head) {
    {
        const auto lock = LockUserSession();
        g_UserSession.user = L"Ann Example";
        g_UserSession.loggedIn = true;
        g_UserSession.headImagePath = head;
    }
    CProgramServices services;
    IOnlineServices* previous = SetOnlineServices(&services);
    SendMessageW(frame.GetHWND(), WM_LOGIN_CHANGED, 0, 0);
    ClickControl(frame, L"btnLogin");
    if (HWND panel = FindWindowW(L"MenuWnd", nullptr)) {
        Capture(panel, L"user_panel_" + std::to_wstring(dpi));
        CaptureFrame(frame, L"main_user_panel_" + std::to_wstring(dpi));
        DestroyWindow(panel);
    } else {
        fwprintf(stderr, L"main window: no user panel\n");
    }
    {
        const auto lock = LockUserSession();
        g_UserSession = UserSession{};
    }
    SendMessageW(frame.GetHWND(), WM_LOGIN_CHANGED, 0, 0);
    SetOnlineServices(previous);
}

// The main window as a user goes through it: the home page, a portrait on
// each tool page with its cut-out, background pictures, a size applied and
// the background page under it, and a batch.
void ShowMainWindow(int dpi) {
    core::GdiplusSession gdiplus;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"snipvera_main";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring photo = folder + L"\\portrait.png";
    const std::wstring cutout = folder + L"\\portrait_cutout.png";
    const std::wstring mug = folder + L"\\mug_cutout.png";
    std::vector<std::wstring> backdrops;
    for (int i = 0; i < 3; ++i) backdrops.push_back(folder + L"\\backdrop" + std::to_wstring(i) + L".png");
    const std::wstring damaged = folder + L"\\damaged.png";
    const std::wstring account = folder + L"\\O'Brien";
    CreateDirectoryW(account.c_str(), nullptr);
    const std::wstring head = account + L"\\head";
    const std::wstring headCutout = account + L"\\head_cutout.png";
    const bool drawn = WriteDamagedPicture(damaged) && DrawPortrait(photo, cutout, 1200, 900) &&
                       DrawPortrait(head, headCutout, 96, 96) && DrawCutout(mug) &&
                       DrawBackdropPicture(backdrops[0]) &&
                       DrawPhoto(backdrops[1], {255, 250, 214, 165}, {255, 255, 244, 230}, {255, 230, 170, 120}) &&
                       DrawPhoto(backdrops[2], {255, 160, 220, 190}, {255, 240, 250, 244}, {255, 90, 160, 130});
    if (!drawn) {
        fwprintf(stderr, L"main window: the pictures could not be drawn\n");
        return;
    }
    const SystemCallTable saved = SystemCalls;
    SystemCalls.getOpenFileName = &ChooseForShot;
    // The request is refused at once; the cut-out is put on the canvas by hand.
    AppConfig.mattingUrl = "http://127.0.0.1:1/snipvera/cutout.py";
    const std::wstring suffix = L"_" + std::to_wstring(dpi);

    auto made = std::make_unique<CMainFrame>();
    if (!made->Create(nullptr, L"Snipvera", 0x10CB0000, 0, 0, 0, 800, 600)) return;
    CMainFrame* const frame = made.release();  // the window deletes it from here on
    frame->CenterWindow();
    UpdateWindow(frame->GetHWND());
    CaptureFrame(*frame, L"main_home" + suffix);
    ShowUserPanelShot(*frame, dpi, head);

    g_chosen = {photo};
    ClickControl(*frame, L"btnHomePortrait");
    MSG failed{};
    const DWORD start = GetTickCount();
    while (!PeekMessageW(&failed, frame->GetHWND(), WM_CUTOUT_DONE, WM_CUTOUT_DONE, PM_REMOVE)) {
        if (GetTickCount() - start > 20000) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    // While the cut-out runs: the picture under the loading animation, and
    // Save drawn disabled. The refused request's task then comes back with
    // the drawn cut-out, as the service's answer would.
    std::unique_ptr<CutoutTask> task = TakePosted<CutoutTask>(failed.wParam);
    CaptureFrame(*frame, L"main_cutting_out" + suffix);
    if (task) task->paths.push_back(cutout);
    if (!task || !PostOwned(frame->GetHWND(), WM_CUTOUT_DONE, std::move(task), 1)) {
        fwprintf(stderr, L"main window: no cut-out\n");
    }
    Pump(100);
    CaptureFrame(*frame, L"main_cutout" + suffix);

    ClickControl(*frame, L"optShadowBorder");
    ClickControl(*frame, L"optToolShadow_color4");
    CaptureFrame(*frame, L"main_shadow" + suffix);
    // Replace with a file that is no picture: the refusal over the picture,
    // which keeps its cut-out and its shadow.
    g_chosen = {damaged};
    g_replaceShot = L"main_replace_refused" + suffix;
    const UINT_PTR answering = SetTimer(nullptr, 0, 100, &AnswerReplaceBoxes);
    ClickControl(*frame, L"btnAddFile");
    KillTimer(nullptr, answering);

    ClickControl(*frame, L"optFilterToning");
    ClickControl(*frame, L"optToolFilterToning_filter4");
    CaptureFrame(*frame, L"main_adjust" + suffix);

    ClickControl(*frame, L"optChangeBg");
    ClickControl(*frame, L"optToolChangeBg_color10");
    CaptureFrame(*frame, L"main_background_colour" + suffix);
    ClickControl(*frame, L"optToolChangeBg_customize");
    // The pictures, and a damaged file among them.
    g_chosen = {backdrops[0], damaged, backdrops[1], backdrops[2]};
    ClickControl(*frame, L"btnAddFile_bg");
    Pump(600);  // the thumbnails arrive
    CPaintManagerUI& pm = frame->GetPaintManager();
    if (auto* list = static_cast<CListUI*>(pm.FindControl(L"listFile_bg")->GetInterface(L"List"));
        list && list->GetCount() > 1) {
        const RECT& rc = list->GetItemAt(1)->GetPos();
        const LPARAM at = MAKELPARAM(rc.left + 12, rc.top + 12);
        SendMessageW(frame->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(frame->GetHWND(), WM_LBUTTONUP, 0, at);
    }
    CaptureFrame(*frame, L"main_background_pictures" + suffix);

    ClickControl(*frame, L"optChangeSize");
    ClickControl(*frame, L"optToolChangeSize_common_r5");
    CaptureFrame(*frame, L"main_size" + suffix);
    ClickControl(*frame, L"btnToolChangeSize_submit");
    CaptureFrame(*frame, L"main_size_applied" + suffix);
    // The applied size holds on the other pages, which show the part saved,
    // and through a maximised window.
    ClickControl(*frame, L"optChangeBg");
    CaptureFrame(*frame, L"main_background_sized" + suffix);
    ClickControl(*frame, L"btnMax");
    CaptureFrame(*frame, L"main_background_sized_maximised" + suffix);
    ClickControl(*frame, L"btnRestore");

    // A batch: results over a colour, one failed, one still loading.
    frame->SelectTool(kPageHome, L"tabMain");
    frame->SelectTool(kPageBatch, L"tabMain");
    const std::vector<std::pair<std::wstring, std::wstring>> rows = {
        {photo, cutout}, {photo, L""}, {mug, L"-"}, {mug, mug}};
    for (const auto& [source, result] : rows) {
        CListFileElementUI* row = frame->CreateFileListItem(source);
        if (!row) continue;
        pm.UpdateLayout();
        if (result != L"-") row->SetResultFile(result.c_str());
    }
    ClickControl(*frame, L"optBatchToolChangeBg_color8");
    CaptureFrame(*frame, L"main_batch" + suffix);
    ClickControl(*frame, L"optBatchTool_changeSize");
    ClickControl(*frame, L"optBatchToolChangeSize_common_r2");
    CaptureFrame(*frame, L"main_batch_size" + suffix);

    // Save all into a folder that cannot be written (a file holds the
    // output folder's name): the summary says why, with the error icon.
    const std::wstring blocked = folder + L"\\" + GetLangString(L"OutputPath", L"UI");
    if (FILE* in = _wfopen(blocked.c_str(), L"wb")) fclose(in);
    g_browsed = folder;
    SystemCalls.browseForFolder = &BrowseForShot;
    g_boxShot = L"message_batch_save_failed" + suffix;
    SetTimer(nullptr, 0, 200, &CaptureMessageBox);
    ClickControl(*frame, L"btnBatchDownload");
    DeleteFileW(blocked.c_str());

    DestroyWindow(frame->GetHWND());
    Pump(50);
    SystemCalls = saved;
    for (const std::wstring& file : {photo, cutout, mug, damaged, head, headCutout}) DeleteFileW(file.c_str());
    RemoveDirectoryW(account.c_str());
    for (const std::wstring& file : backdrops) DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
}

// The system's file and folder dialogs as the program opens them in
// Chinese. Wine's own labels stay English; the program's texts in them (the
// file dialog's title and file types, a Chinese folder name) need the CJK
// font the prefix gives the dialogs. A process's DPI is fixed when it
// starts, so they are taken once.
struct SystemDialogShot {
    std::wstring name;
    std::wstring folder;  // selected in the folder dialog; empty for the file dialog
};
SystemDialogShot g_systemDialogShot;

BOOL CALLBACK FindSystemDialog(HWND wnd, LPARAM param) {
    wchar_t name[32] = {};
    GetClassNameW(wnd, name, 32);
    if (wcscmp(name, L"#32770") != 0 || !IsWindowVisible(wnd)) return TRUE;
    *reinterpret_cast<HWND*>(param) = wnd;
    return FALSE;
}

void CALLBACK CaptureSystemDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindSystemDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    KillTimer(nullptr, timer);
    const std::wstring& folder = g_systemDialogShot.folder;
    if (!folder.empty()) {
        // Wine's folder dialog now and then ignores a selection made while
        // it still fills its tree: asked again until its box names the folder.
        const std::wstring leaf = folder.substr(folder.rfind(L'\\') + 1);
        const HWND box = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
        wchar_t shown[MAX_PATH] = {};
        for (int attempt = 0; attempt < 30 && leaf != shown; ++attempt) {
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
            Pump(100);
            GetWindowTextW(box, shown, MAX_PATH);
        }
    }
    // Wine opens the file dialog at the screen's corner, where the margin
    // of the picture would lie off the screen.
    SetWindowPos(dialog, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump(1000);
    Capture(dialog, g_systemDialogShot.name);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

void ShowSystemDialogsInChinese(HWND owner) {
    LanguageCode = 936;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring parent = std::wstring(temp) + L"snipvera_screens";
    const std::wstring output = parent + L"\\" + GetLangString(L"OutputPath", L"UI");
    CreateDirectoryW(parent.c_str(), nullptr);
    CreateDirectoryW(output.c_str(), nullptr);

    g_systemDialogShot = {L"system_file_dialog_cn", L""};
    SetTimer(nullptr, 0, 200, &CaptureSystemDialog);
    std::vector<std::wstring> paths;
    (void)ChooseImageFiles(owner, paths, false);
    g_systemDialogShot = {L"system_folder_dialog_cn", output};
    SetTimer(nullptr, 0, 200, &CaptureSystemDialog);
    (void)BrowseForFolder(owner);

    RemoveDirectoryW(output.c_str());
    RemoveDirectoryW(parent.c_str());
    LanguageCode = 1033;
}

// The program as the user starts it (Snipvera.exe beside this program), at
// 96 and at 144 DPI, in English and in Chinese. Wine takes a process's DPI
// from HKCU "Control Panel\Desktop" LogPixels when the process starts, so
// each start gets its value there; the language comes from the user's
// Config.ini as the local run writes it ([Setting] LCID 2052). The prefix's
// own values are put back afterwards.
struct StartedSearch {
    DWORD processId;
    HWND found = nullptr;
};

BOOL CALLBACK FindStartedWindow(HWND wnd, LPARAM param) {
    auto* search = reinterpret_cast<StartedSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    wchar_t name[32] = {};
    GetClassNameW(wnd, name, 32);
    if (owner != search->processId || wcscmp(name, L"SnipveraWndClass") != 0 || !IsWindowVisible(wnd)) return TRUE;
    search->found = wnd;
    return FALSE;
}

void ShowStartedProgram() {
    constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
    DWORD saved = 0;
    DWORD size = sizeof(saved);
    const bool hadValue = RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &saved,
                                       &size) == ERROR_SUCCESS;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring program = path;
    program = program.substr(0, program.rfind(L'\\') + 1) + L"Snipvera.exe";
    wchar_t roaming[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, roaming);
    const std::wstring folder = std::wstring(roaming) + L"\\Snipvera";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring config = folder + L"\\Config.ini";
    wchar_t savedLcid[32] = {};
    const bool hadLcid = GetPrivateProfileStringW(L"Setting", L"LCID", L"", savedLcid, 32, config.c_str()) > 0;
    const struct {
        const wchar_t* suffix;
        const wchar_t* lcid;
        DWORD dpi;
    } starts[] = {{L"", L"1033", 96}, {L"", L"1033", 144}, {L"_cn", L"2052", 96}, {L"_cn", L"2052", 144}};
    for (const auto& start : starts) {
        const DWORD dpi = start.dpi;
        RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
        WritePrivateProfileStringW(L"Setting", L"LCID", start.lcid, config.c_str());
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &started)) {
            fwprintf(stderr, L"started program: %ls did not start\n", program.c_str());
            continue;
        }
        WaitForInputIdle(started.hProcess, 30000);
        StartedSearch search{started.dwProcessId};
        const DWORD begin = GetTickCount();
        while (!search.found && GetTickCount() - begin < 30000) {
            EnumWindows(&FindStartedWindow, reinterpret_cast<LPARAM>(&search));
            if (!search.found) Sleep(50);
        }
        if (search.found) {
            Pump(1500);
            Capture(search.found, L"started_program" + std::wstring(start.suffix) + L"_" + std::to_wstring(dpi));
            PostMessageW(search.found, WM_CLOSE, 0, 0);
        } else {
            fwprintf(stderr, L"started program: no main window at %lu DPI\n", dpi);
            TerminateProcess(started.hProcess, 1);
        }
        WaitForSingleObject(started.hProcess, 30000);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    if (hadValue) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &saved, sizeof(saved));
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels");
    }
    WritePrivateProfileStringW(L"Setting", L"LCID", hadLcid ? savedLcid : nullptr, config.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: snipvera_screenshots <output folder> <skin folder>\n");
        return 2;
    }
    g_output = argv[1];
    CreateDirectoryW(g_output.c_str(), nullptr);
    InitEnvironment();
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CPaintManagerUI::SetSkinPath(std::wstring(argv[2]) + L"/");
    // Xvfb has no compositor: layered shadows would show as black frames.
    AppConfig.enableShadow = 0;
    HWND backdrop = MakeBackdrop();
    Pump(200);
    PageServer pages;
    for (int dpi : {96, 144}) {
        CPaintManagerUI::SetAllDPI(dpi);
        LanguageCode = 1033;
        const std::wstring title = GetLangString(L"Title", L"Message");
        ShowDialog(backdrop, {L"message_info", L"Your pictures were saved to the output folder.", title, 0x40, false, false, false}, dpi);
        ShowDialog(backdrop, {L"message_confirm", GetLangString(L"CloseProgram", L"UI"), title, 0x24, false, true, false}, dpi);
        ShowDialog(backdrop, {L"message_error", GetLangString(L"PathPermissions", L"Message"), GetLangString(L"Error", L"Message"), 0x10, false, false, false}, dpi);
        ShowDialog(backdrop, {L"message_openfolder", L"{c #FF646A73}3 of 3 pictures{/c} were saved. Open the folder now?", title, 0x40, true, false, true}, dpi);
        LanguageCode = 936;
        ShowDialog(backdrop, {L"message_confirm_cn", GetLangString(L"CloseProgram", L"UI"), GetLangString(L"Title", L"Message"), 0x24, false, true, false}, dpi);
        LanguageCode = 932;
        ShowDialog(backdrop, {L"message_long_jp", GetLangString(L"ErrWhenRunUpdateInstallFile", L"Message"), GetLangString(L"Title", L"Message"), 0x20, false, false, false}, dpi);
        ShowMenu(backdrop, dpi);
        LanguageCode = 1033;
        ShowGallery(backdrop, dpi);
        ShowRows(backdrop, dpi);
        ShowCanvasPages(backdrop, dpi);
        ShowProgress(backdrop, dpi);
        ShowSettings(backdrop, dpi);
        ShowAddBatch(backdrop, dpi);
        ShowAddBatchPastTheLimit(backdrop, dpi);
        ShowAbout(backdrop, dpi);
        ShowUpdate(backdrop, dpi, pages.Host());
        ShowToolbox(dpi);
        ShowEnginePages(backdrop, dpi, pages.Url());
        ShowWebBrowser(backdrop, dpi, pages.Url());
        ShowLogin(backdrop, dpi, pages.Host() + L"/index/index/offiaccountLogin2.html");
        ShowReferrals(backdrop, dpi);
        ShowMainWindow(dpi);
    }
    CPaintManagerUI::SetAllDPI(96);
    ShowSystemDialogsInChinese(backdrop);
    ShowStartedProgram();
    DestroyWindow(backdrop);
    CPaintManagerUI::Shutdown();
    return 0;
}
