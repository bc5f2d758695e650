// The window that threads post their results to, for as long as it takes
// them (PostOwned.h is the hand-off itself).
//
//   Window, at WM_CREATE:     slot->Open(GetHWND());
//   Window, at WM_DESTROY:    slot->Close();
//   Window, at WM_NCDESTROY:  DropPosted<Result>(GetHWND(), WM_X_DONE);
//   Sender (any thread):      (void)slot->Post(WM_X_DONE, std::move(result));
//
// A sender posts while it holds the slot's lock, and the window takes the
// same lock to close the slot at WM_DESTROY. So every post that succeeds
// is in the queue before WM_NCDESTROY drains it, and a post after the close
// fails and frees its payload at once: none is left in the queue of a
// window that is gone, where nobody would free it.
//
// Shared (std::shared_ptr) by the window object and its senders: a sender
// thread may outlive the window and its object.
#pragma once

#include "app/ui/PostOwned.h"

#include <windows.h>

#include <memory>

class CPostSlot {
public:
    CPostSlot() noexcept = default;
    CPostSlot(const CPostSlot&) = delete;
    CPostSlot& operator=(const CPostSlot&) = delete;

    // The window's own calls, on its thread.
    void Open(HWND window) noexcept;
    void Close() noexcept;

    // PostOwned to the open window; false, with the payload freed, when the
    // slot is closed or the post fails.
    template <typename T>
    [[nodiscard]] bool Post(UINT message, std::unique_ptr<T> payload, LPARAM lParam = 0) noexcept {
        const Locked locked(lock_);
        return PostOwned(window_, message, std::move(payload), lParam);
    }
    // A message that carries nothing to free.
    bool PostSignal(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) noexcept;

private:
    class Locked {
    public:
        explicit Locked(SRWLOCK& lock) noexcept : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
        ~Locked() { ReleaseSRWLockExclusive(&lock_); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        SRWLOCK& lock_;
    };

    SRWLOCK lock_ = SRWLOCK_INIT;
    HWND window_ = nullptr;  // not owned; guarded by lock_
};
