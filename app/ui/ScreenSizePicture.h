// A picture held only as a copy at the size it is shown at. A 12 MP
// picture decodes to 48 MB, and a batch list shows fifty of them: a row
// keeps its result this way and reads the file again when it needs the
// full size (to save) or a larger copy (its place grew). A picture that
// several rows show (their background) is decoded once and shared
// (DecodedPicture); the copies are then made from it.
#pragma once

#include "app/ui/DecodedPicture.h"
#include "app/ui/GdiPlusBitmap.h"

#include <memory>
#include <string>

class ScreenSizePicture {
public:
    // Takes the path of a picture decoded as `full` and keeps a copy of
    // `size` made from it; with an empty size the copy waits for Fit. False,
    // holding nothing, when the path cannot be kept.
    [[nodiscard]] bool Take(const wchar_t* path, const CGdiPlusBitmap& full, SIZE size) noexcept;
    // Shares `full` and keeps a copy of `size` made from it, or waits for Fit
    // as above. Null holds nothing.
    void Take(std::shared_ptr<const DecodedPicture> full, SIZE size) noexcept;

    // Makes sure the copy is at least `size`, made again from the shared
    // picture or from the file read again when it is missing or smaller. A
    // copy that cannot be made is not tried again for the same size; the old
    // copy stays.
    void Fit(SIZE size) noexcept;

    void Reset() noexcept;

    // The file of the first kind of Take; empty for a shared picture.
    [[nodiscard]] const std::wstring& path() const noexcept { return path_; }
    // The shared picture of the second kind of Take, null for a file.
    [[nodiscard]] const std::shared_ptr<const DecodedPicture>& shared() const noexcept { return shared_; }
    // The copy (owned here), null when there is none.
    [[nodiscard]] Gdiplus::Bitmap* get() const noexcept { return copy_.get(); }
    [[nodiscard]] size_t PixelCount() const noexcept;

private:
    // Keeps `copy` (new, owned from here on; null when it could not be made).
    bool Keep(Gdiplus::Bitmap* copy) noexcept;

    std::wstring path_;
    std::shared_ptr<const DecodedPicture> shared_;
    CGdiPlusBitmap copy_;
    SIZE failedFor_{};  // the size a copy last failed for
};
