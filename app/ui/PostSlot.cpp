/*
 * Open, Close and PostSignal all hold the same exclusive lock, so a signal never posts to a window
 * that the slot has just closed.
 */
#include "app/ui/PostSlot.h"

void CPostSlot::Open(HWND window) noexcept {
    const Locked locked(lock_);
    window_ = window;
}

void CPostSlot::Close() noexcept {
    const Locked locked(lock_);
    window_ = nullptr;
}

bool CPostSlot::PostSignal(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    const Locked locked(lock_);
    // A closed slot returns false without posting.
    return window_ && PostMessageW(window_, message, wParam, lParam);
}
