// The one way a result travels to a window of the UI thread: a heap object
// whose pointer is the wParam of a posted message.
//
//   Sender (any thread):   (void)PostOwned(window, WM_X_DONE, std::move(result));
//   Receiver, on WM_X_DONE: std::unique_ptr<Result> result = TakePosted<Result>(wParam);
//   Receiver, on WM_NCDESTROY: DropPosted<Result>(GetHWND(), WM_X_DONE);
//
// A payload has exactly one owner at every moment: the sender until the post
// succeeds (a failed post, a gone window, frees it at once), then the queue,
// then the receiver. The system empties the queue of a destroyed window
// without freeing anything, so a receiver takes back at WM_NCDESTROY (the
// window still exists then) every payload still waiting and frees it.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

namespace posted_detail {
inline std::atomic<int> inFlight{0};
}  // namespace posted_detail

// Posts `payload` to `window` as the wParam of `message`; true when it was
// posted, and the receiver owns it from here on. On failure (no window, a
// closed window, a full queue) it is freed here.
template <typename T>
[[nodiscard]] bool PostOwned(HWND window, UINT message, std::unique_ptr<T> payload, LPARAM lParam = 0) noexcept {
    if (!window || !payload) return false;
    // Counted before the post: the receiver may take it before PostMessageW returns.
    ++posted_detail::inFlight;
    if (!PostMessageW(window, message, reinterpret_cast<WPARAM>(payload.get()), lParam)) {
        --posted_detail::inFlight;
        return false;
    }
    (void)payload.release();  // the queue's now
    return true;
}

// The payload a message posted by PostOwned carries, owned by the caller.
// Called once per message, with the type it was posted with.
template <typename T>
[[nodiscard]] std::unique_ptr<T> TakePosted(WPARAM wParam) noexcept {
    if (wParam) --posted_detail::inFlight;
    return std::unique_ptr<T>(reinterpret_cast<T*>(wParam));
}

// Takes every `message` still queued for `window` and frees its payload;
// for WM_NCDESTROY, while the window exists. A plain PM_REMOVE: under load,
// Wine's peek with PM_QS_POSTMESSAGE now and then stops finding the window's
// posted messages while some are still queued, and their payloads leaked.
// A peek returns a pending WM_QUIT whatever its filters, once no message it
// asks for is left: that one is the message loop's, posted again for it.
template <typename T>
void DropPosted(HWND window, UINT message) noexcept {
    MSG queued;
    while (window && PeekMessageW(&queued, window, message, message, PM_REMOVE)) {
        if (queued.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(queued.wParam));
            return;
        }
        (void)TakePosted<T>(queued.wParam);
    }
}

// Payloads posted and not taken yet, in the whole process, so that tests can
// see that none is lost.
[[nodiscard]] inline int PostedPayloadsInFlight() noexcept { return posted_detail::inFlight.load(); }
