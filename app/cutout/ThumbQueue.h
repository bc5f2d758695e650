// The thumbnail loader: one background thread that decodes queued pictures
// into small bitmaps (LoadHBitmapFileFit) and hands each to the window that
// asked for it with a sent WM_THUMBNAIL_READY, so that adding many large
// files does not stall the UI.
//
// UI thread: Enqueue the items, then Signal; the loader takes everything
// queued so far as one batch and loads it in order. A picture that cannot
// be read or decoded is sent without a bitmap (width and height 0), so that
// its row shows the failure in place of its placeholder. The receiver gets
// a pointer to the loader's copy of the item, valid only during the call;
// to keep the bitmap it takes it with TakeThumbBitmap (the item's bitmap
// becomes null). A bitmap still in the item when the call returns, and
// every bitmap that was not sent, is deleted by the loader.
//
// The destructor stops the loader and joins it. While it waits it answers
// messages sent to its own thread, since the loader may be inside a send to
// a window of that thread; after the stop began the loader sends nothing
// more, and it never sends to a window that is gone.
#pragma once

#include "app/ui/AppMessages.h"
#include "core/base/Handles.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace DuiLib {
class CControlUI;
}

// One thumbnail request and, during WM_THUMBNAIL_READY, its reply.
struct ThumbItem {
    HWND target = nullptr;              // receives WM_THUMBNAIL_READY; not owned
    std::wstring path;                  // the picture file
    HBITMAP bitmap = nullptr;           // out: the loader's until taken (TakeThumbBitmap); none: unreadable
    int32_t width = 0;                  // in: the largest width wanted; out: the thumbnail's
    int32_t height = 0;                 // in: the largest height wanted; out: the thumbnail's
    DuiLib::CControlUI* row = nullptr;  // the row that shows the thumbnail; not owned, read by the receiver
};

// The item a WM_THUMBNAIL_READY carries, valid only during the call.
[[nodiscard]] inline ThumbItem* ThumbItemOf(WPARAM wParam) noexcept { return reinterpret_cast<ThumbItem*>(wParam); }

// The item's bitmap, owned by the caller from here on; the loader then
// deletes nothing.
[[nodiscard]] inline HBITMAP TakeThumbBitmap(ThumbItem& item) noexcept { return std::exchange(item.bitmap, nullptr); }

class ThumbQueue {
public:
    // Starts the loader's thread at `entry` with `param`; the handle, or
    // null when no thread could be made. CreateThread unless a test stands in.
    using ThreadStarter = HANDLE (*)(LPTHREAD_START_ROUTINE entry, void* param);

    // Without a thread (or its events) the loader loads nothing: Enqueue
    // drops the items and the destructor has nothing to wait for.
    explicit ThumbQueue(ThreadStarter startThread = &StartThread);
    ~ThumbQueue();
    ThumbQueue(const ThumbQueue&) = delete;
    ThumbQueue& operator=(const ThumbQueue&) = delete;

    // Queues copies of the items in their order (their bitmaps are ignored).
    void Enqueue(std::span<const ThumbItem> items);
    // Lets the loader take what is queued.
    void Signal();
    // Tells the loader to stop, so that it ends while its owner stops other
    // threads; the destructor still joins it.
    void RequestStop() noexcept;
    // Whether what is queued will be answered: the loader has its thread
    // and has not been told to stop.
    [[nodiscard]] bool IsRunning() const noexcept { return thread_ && !quit_; }

private:
    static HANDLE StartThread(LPTHREAD_START_ROUTINE entry, void* param);
    static DWORD WINAPI ThreadProc(void* param);
    void Run();
    [[nodiscard]] std::vector<ThumbItem> TakeQueue();
    void LoadBatch(std::vector<ThumbItem>& batch);
    void Deliver(ThumbItem& item);

    core::UniqueHandle thread_;
    std::mutex mutex_;
    std::atomic<uint8_t> quit_{0};
    core::UniqueHandle workEvent_;  // manual reset
    core::UniqueHandle quitEvent_;  // manual reset
    std::vector<ThumbItem> queue_;  // guarded by mutex_
};
