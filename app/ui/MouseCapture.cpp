/*
 * Capture and Release keep captured_ in step with the real capture, so repeated calls do nothing.
 */
#include "app/ui/MouseCapture.h"

void CMouseCapture::Capture() {
    // A window that is not alive captures nothing, and the flag stays false.
    if (captured_ || !IsWindow(wnd_)) return;
    SetCapture(wnd_);
    captured_ = true;
}

void CMouseCapture::Release() {
    if (!captured_) return;
    ReleaseCapture();
    captured_ = false;
}
