#include "app/ui/ScreenSizePicture.h"

#include "app/imaging/GdiplusImaging.h"
#include "core/Log.h"

bool ScreenSizePicture::Take(const wchar_t* path, const CGdiPlusBitmap& full, SIZE size) noexcept try {
    Reset();
    path_ = path ? path : L"";
    if (size.cx > 0 && size.cy > 0) (void)MakeCopy(full.get(), size);
    return true;
} catch (...) {
    LogCurrentException(L"ScreenSizePicture::Take");
    Reset();
    return false;
}

void ScreenSizePicture::Fit(SIZE size) noexcept {
    if (size.cx <= 0 || size.cy <= 0 || path_.empty()) return;
    if (copy_ && int(copy_->GetWidth()) >= size.cx && int(copy_->GetHeight()) >= size.cy) return;
    if (failedFor_.cx == size.cx && failedFor_.cy == size.cy) return;
    CGdiPlusBitmap full;
    if (!full.LoadFile(path_.c_str()) || !MakeCopy(full.get(), size)) failedFor_ = size;
}

void ScreenSizePicture::Reset() noexcept {
    path_.clear();
    copy_.reset();
    failedFor_ = {};
}

size_t ScreenSizePicture::PixelCount() const noexcept {
    return copy_ ? size_t(copy_->GetWidth()) * copy_->GetHeight() : 0;
}

bool ScreenSizePicture::MakeCopy(Gdiplus::Bitmap* full, SIZE size) noexcept try {
    Gdiplus::Bitmap* copy = imaging::ResizeBitmap(full, size.cx, size.cy);
    if (!copy) return false;
    copy_.reset(copy);
    failedFor_ = {};
    return true;
} catch (...) {
    LogCurrentException(L"ScreenSizePicture::MakeCopy");
    return false;
}
