#include "app/cutout/ThumbQueue.h"

#include "app/ui/ProcessHelpers.h"
#include "core/base/GdiHandles.h"
#include "core/base/Log.h"
#include "core/picture/ImageLoad.h"

#include <iterator>
#include <mutex>

ThumbQueue::ThumbQueue(ThreadStarter startThread)
    : workEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      quitEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // Without its events the thread could not wait for work, so it is not
    // started either.
    if (workEvent_ && quitEvent_) thread_.reset(startThread(&ThumbQueue::ThreadProc, this));
    if (!thread_) WriteLogLine(L"thumbnail loader: no thread (error %lu)", GetLastError());
}

ThumbQueue::~ThumbQueue() {
    if (!thread_) return;
    RequestStop();
    // The loader may be inside a send to a window of this thread.
    JoinWhileAnsweringSends(thread_.get());
}

void ThumbQueue::RequestStop() noexcept {
    if (!thread_) return;
    quit_ = 1;
    SetEvent(quitEvent_.get());
}

HANDLE ThumbQueue::StartThread(LPTHREAD_START_ROUTINE entry, void* param) {
    return CreateThread(nullptr, 0, entry, param, 0, nullptr);
}

void ThumbQueue::Enqueue(std::span<const ThumbItem> items) {
    if (!thread_) return;
    std::vector<ThumbItem> copies(items.begin(), items.end());
    for (ThumbItem& item : copies) item.bitmap = nullptr;
    const std::lock_guard lock(mutex_);
    queue_.insert(queue_.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
}

void ThumbQueue::Signal() {
    if (thread_) SetEvent(workEvent_.get());
}

DWORD WINAPI ThumbQueue::ThreadProc(void* param) {
    // Nothing may leave the thread; the destructor joins it whatever happened.
    try {
        static_cast<ThumbQueue*>(param)->Run();
    } catch (...) {
        LogCurrentException(L"thumbnail loader");
        return 1;
    }
    return 0;
}

void ThumbQueue::Run() {
    const HANDLE events[] = {workEvent_.get(), quitEvent_.get()};
    while (!quit_) {
        const DWORD signalled = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (signalled != WAIT_OBJECT_0) {
            ResetEvent(quitEvent_.get());
            return;
        }
        ResetEvent(workEvent_.get());
        // A batch that fails part-way (no memory) loses only its own items;
        // the loader waits for the next batch.
        try {
            std::vector<ThumbItem> batch = TakeQueue();
            LoadBatch(batch);
        } catch (...) {
            LogCurrentException(L"thumbnail batch");
        }
        Sleep(1);
    }
}

std::vector<ThumbItem> ThumbQueue::TakeQueue() {
    std::vector<ThumbItem> taken;
    const std::lock_guard lock(mutex_);
    taken.swap(queue_);
    return taken;
}

void ThumbQueue::LoadBatch(std::vector<ThumbItem>& batch) {
    for (ThumbItem& item : batch) {
        if (quit_) return;
        Deliver(item);
    }
}

void ThumbQueue::Deliver(ThumbItem& item) {
    HBITMAP loaded = nullptr;
    int width = 0;
    int height = 0;
    // A picture that cannot be read or decoded is reported too, without a
    // bitmap, so that its row can say so.
    if (!LoadHBitmapFileFit(item.path.c_str(), item.width, item.height, &loaded, &width, &height)) loaded = nullptr;
    core::UniqueBitmap bitmap(loaded);  // deleted here unless a receiver takes it
    if (quit_ || !IsWindow(item.target)) return;
    item.bitmap = bitmap.get();
    item.width = bitmap ? width : 0;
    item.height = bitmap ? height : 0;
    SendMessageW(item.target, WM_THUMBNAIL_READY, reinterpret_cast<WPARAM>(&item), 0);
    if (!item.bitmap) (void)bitmap.release();  // the receiver's now
    item.bitmap = nullptr;
}
