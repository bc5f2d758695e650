// Helpers of the dialog tests: pictures on disk, a window that holds a
// batch list as the main window does, a hook on a dialog's messages, and
// message pumping.
#pragma once

#include "app/imaging/GdiplusImaging.h"
#include "app/ui/ListFileElementUI.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace dialog_test {

// Handles every message waiting for this thread's windows.
inline void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!DuiLib::CPaintManagerUI::TranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Dispatches this thread's messages until `done` holds or 20 s pass;
// whether it holds.
inline bool PumpUntil(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 20000) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        Pump();
    }
    return true;
}

// Posts a key to the window and runs it, and whatever it posts in turn to
// that window, through the paint manager's filters as a message loop does.
inline void DeliverKey(HWND wnd, UINT message, WPARAM key, LPARAM flags) {
    PostMessageW(wnd, message, key, flags);
    MSG msg;
    while (PeekMessageW(&msg, wnd, 0, 0, PM_REMOVE)) {
        if (!DuiLib::CPaintManagerUI::TranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// A w x h picture: a colour gradient with an opaque ellipse on
// transparency, as a cut-out looks; `seed` varies the colours.
inline bool WritePicture(const std::wstring& path, int w, int h, int seed = 0) {
    Gdiplus::Bitmap bitmap(w, h, PixelFormat32bppARGB);
    {
        imaging::LockedBitmap locked(&bitmap, Gdiplus::ImageLockModeWrite);
        if (!locked.ok()) return false;
        const imaging::PixelView v = locked.view();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double dx = (x - w / 2.0) / (w * 0.4), dy = (y - h / 2.0) / (h * 0.4);
                const uint32_t alpha = dx * dx + dy * dy < 1.0 ? 255 : 0;
                v.row(y)[x] = imaging::MakeArgb(alpha, (x * 255 / w + seed * 40) & 0xFF, (y * 255 / h) & 0xFF,
                                                (seed * 70 + 30) & 0xFF);
            }
        }
    }
    return imaging::SavePng(&bitmap, path.c_str());
}

// A window holding a batch list ("listBatchFile") of rows, as the main
// window does, painted by its own paint manager.
class BatchHost final : public DuiLib::INotifyUI {
public:
    BatchHost() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"BatchHostTest";
        RegisterClassW(&wc);
        wnd_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 800, nullptr, nullptr,
                               wc.hInstance, nullptr);
        SetWindowLongPtrW(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        pm.Init(wnd_);
        list = new DuiLib::CListUI;
        list->SetName(L"listBatchFile");
        if (!pm.AttachDialog(list)) list = nullptr;
    }
    ~BatchHost() {
        SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }
    BatchHost(const BatchHost&) = delete;
    BatchHost& operator=(const BatchHost&) = delete;
    HWND wnd() const { return wnd_; }
    void Notify(DuiLib::TNotifyUI&) noexcept override {}

    // A row for the source picture with its result over a colour.
    CListFileElementUI* AddRow(const std::wstring& source, const std::wstring& result, COLORREF background) {
        auto* row = new CListFileElementUI;
        row->SetFixedHeight(60);
        if (!list->Add(row)) {
            delete row;
            return nullptr;
        }
        row->LoadSourceFile(source.c_str());
        pm.UpdateLayout();
        row->SetResultFile(result.c_str());
        row->SetBackgroundColor(background);
        return row;
    }
    CListFileElementUI* Row(int index) {
        return static_cast<CListFileElementUI*>(list->GetItemAt(index)->GetInterface(L"ListFileElement"));
    }

    DuiLib::CPaintManagerUI pm;
    DuiLib::CListUI* list = nullptr;  // owned by pm

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* host = reinterpret_cast<BatchHost*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
        LRESULT result = 0;
        if (host && host->pm.MessageHandler(msg, wParam, lParam, result)) return result;
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }

    HWND wnd_ = nullptr;
};

// Sees a window's messages after the window has handled them (one window
// at a time).
class MessageHook {
public:
    using After = std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)>;
    MessageHook(HWND wnd, After after) : wnd_(wnd) {
        after_ = std::move(after);
        original_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    }
    ~MessageHook() {
        if (IsWindow(wnd_)) SetWindowLongPtrW(wnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        after_ = nullptr;
    }
    MessageHook(const MessageHook&) = delete;
    MessageHook& operator=(const MessageHook&) = delete;

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        const LRESULT result = CallWindowProcW(original_, wnd, msg, wParam, lParam);
        if (after_) after_(msg, wParam, lParam);
        return result;
    }

    HWND wnd_;
    static inline WNDPROC original_ = nullptr;
    static inline After after_;
};

// The files directly in a folder, sorted by name.
inline std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace dialog_test
