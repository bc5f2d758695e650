/*
 * Holds a resized copy of a picture along with what is needed to make it again: either a file path
 * to read again or a shared decoded picture. Take resets the holder and stores the source. Fit
 * makes a new copy only when a larger size is asked for, and it remembers a size that failed. Keep
 * installs a new copy and clears that mark.
 */
#include "app/ui/ScreenSizePicture.h"

#include "app/imaging/GdiplusImaging.h"
#include "core/Log.h"

namespace {

bool HasSize(SIZE size) { return size.cx > 0 && size.cy > 0; }

}  // namespace

bool ScreenSizePicture::Take(const wchar_t* path, const CGdiPlusBitmap& full, SIZE size) noexcept try {
    Reset();
    path_ = path ? path : L"";
    // A copy that cannot be made still leaves Take true with the path kept. Fit can make it later,
    // since failedFor_ is still empty.
    if (HasSize(size)) (void)Keep(imaging::ResizeBitmap(full.get(), size.cx, size.cy));
    return true;
} catch (...) {
    LogCurrentException(L"ScreenSizePicture::Take");
    Reset();
    return false;
}

void ScreenSizePicture::Take(std::shared_ptr<const DecodedPicture> full, SIZE size) noexcept {
    Reset();
    shared_ = std::move(full);
    Fit(size);
}

void ScreenSizePicture::Fit(SIZE size) noexcept try {
    if (!HasSize(size) || (path_.empty() && !shared_)) return;
    // Copies only grow: a copy of 800x600 is kept for a request of 640x480 but made again for
    // 1024x600.
    if (copy_ && int(copy_->GetWidth()) >= size.cx && int(copy_->GetHeight()) >= size.cy) return;
    // A size that failed before is not tried again, so the file is not read over and over.
    if (failedFor_.cx == size.cx && failedFor_.cy == size.cy) return;
    bool made = false;
    if (shared_) {
        made = Keep(imaging::ResizeBitmap(shared_->view(), size.cx, size.cy));
    } else {
        CGdiPlusBitmap full;
        made = full.LoadFile(path_.c_str()) && Keep(imaging::ResizeBitmap(full.get(), size.cx, size.cy));
    }
    // On failure the old copy stays.
    if (!made) failedFor_ = size;
} catch (...) {
    LogCurrentException(L"ScreenSizePicture::Fit");
    failedFor_ = size;
}

void ScreenSizePicture::Reset() noexcept {
    path_.clear();
    shared_.reset();
    copy_.reset();
    failedFor_ = {};
}

size_t ScreenSizePicture::PixelCount() const noexcept {
    // Multiplied as size_t.
    return copy_ ? size_t(copy_->GetWidth()) * copy_->GetHeight() : 0;
}

bool ScreenSizePicture::Keep(Gdiplus::Bitmap* copy) noexcept {
    if (!copy) return false;
    copy_.reset(copy);
    failedFor_ = {};
    return true;
}
