/*
 * Decodes a picture once and exposes its pixels as a read-only view.
 */
#include "app/ui/DecodedPicture.h"

#include "app/ui/PicturePixels.h"
#include "core/Log.h"

std::shared_ptr<const DecodedPicture> DecodedPicture::Load(const wchar_t* path) noexcept try {
    auto picture = std::make_shared<DecodedPicture>();
    // A decoding failure and a thrown exception both end as null; the exception is logged first.
    if (!LoadPixels(path, picture->pixels_)) return nullptr;
    return picture;
} catch (...) {
    LogCurrentException(L"DecodedPicture::Load");
    return nullptr;
}

imaging::PixelView DecodedPicture::view() const noexcept {
    // The stride equals the width, so the rows have no padding.
    return {const_cast<uint32_t*>(pixels_.pixels().data()), pixels_.width(), pixels_.height(), pixels_.width()};
}
