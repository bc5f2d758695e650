// Saves pictures of the library's windows in the program's look, for a
// person to look at: `make screenshots` writes them to build/screenshots.
//   snipvera_screenshots.exe <output folder> <skin folder>
#include "app/ui/HandlerGuard.h"
#include "app/ui/MessageDlg.h"
#include "core/AppConfig.h"
#include "core/AppContext.h"
#include "core/LangFile.h"

#include <cstdio>
#include <string>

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
    std::wstring GetSkinFile() noexcept override {
        return RunHandler(L"Gallery::GetSkinFile", std::wstring(),
                          [] { return std::wstring(L"../tools/screenshots/gallery.xml"); });
    }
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
    }
    DestroyWindow(backdrop);
    CPaintManagerUI::Shutdown();
    return 0;
}
