// What the benchmarks of the batch list share: the result picture they load
// and the window that holds the list.
#pragma once

#include "app/imaging/GdiplusImaging.h"
#include "duilib/UIlib.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace bench {

// A cut-out: a textured ellipse with a soft edge on transparency, saved as
// PNG at `path`.
inline bool WriteCutout(const std::wstring& path, int width, int height) {
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        imaging::LockedBitmap locked(&bitmap, Gdiplus::ImageLockModeWrite);
        if (!locked.ok()) return false;
        const imaging::PixelView v = locked.view();
        uint32_t noise = 12345;
        for (int y = 0; y < height; ++y) {
            uint32_t* row = v.row(y);
            for (int x = 0; x < width; ++x) {
                const double dx = (x - width / 2.0) / (width * 0.4);
                const double dy = (y - height / 2.0) / (height * 0.45);
                const double d = dx * dx + dy * dy;
                noise = noise * 1664525u + 1013904223u;
                const uint32_t alpha = d < 0.96 ? 255 : d < 1.0 ? uint32_t((1.0 - d) / 0.04 * 255) : 0;
                const uint32_t grain = (noise >> 27);
                row[x] = imaging::MakeArgb(alpha, (x * 255 / width + grain) & 0xFF, (y * 255 / height + grain) & 0xFF,
                                           (160 + grain) & 0xFF);
            }
        }
    }
    return imaging::SavePng(&bitmap, path.c_str());
}

// A visible popup window whose paint manager holds one list, named
// `listName` where one is given.
class ListHost final : public DuiLib::INotifyUI {
public:
    ListHost(const wchar_t* className, int width, int height, const wchar_t* listName = nullptr) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        wnd_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                               wc.hInstance, nullptr);
        SetWindowLongPtrW(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        pm.Init(wnd_);
        list = new DuiLib::CListUI;
        if (listName) list->SetName(listName);
        if (!pm.AttachDialog(list)) list = nullptr;
    }
    ~ListHost() {
        SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }
    ListHost(const ListHost&) = delete;
    ListHost& operator=(const ListHost&) = delete;
    HWND wnd() const { return wnd_; }
    void Notify(DuiLib::TNotifyUI&) noexcept override {}

    DuiLib::CPaintManagerUI pm;
    DuiLib::CListUI* list = nullptr;  // owned by pm

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* host = reinterpret_cast<ListHost*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
        LRESULT result = 0;
        if (host && host->pm.MessageHandler(msg, wParam, lParam, result)) return result;
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }

    HWND wnd_ = nullptr;
};

}  // namespace bench
