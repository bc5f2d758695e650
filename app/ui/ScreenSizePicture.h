// A picture file held only as a copy at the size it is shown at. A 12 MP
// picture decodes to 48 MB, and a batch list shows fifty of them: a row
// keeps its pictures this way and reads the file again when it needs the
// full size (to save) or a larger copy (its place grew).
#pragma once

#include "app/ui/GdiPlusBitmap.h"

#include <string>

class ScreenSizePicture {
public:
    // Takes the path of a picture decoded as `full` and keeps a copy of
    // `size` made from it; with an empty size the copy waits for Fit. False,
    // holding nothing, when the path cannot be kept.
    [[nodiscard]] bool Take(const wchar_t* path, const CGdiPlusBitmap& full, SIZE size) noexcept;

    // Makes sure the copy is at least `size`, reading the file again when it
    // is missing or smaller. A file that cannot be read is not tried again
    // for the same size; the old copy stays.
    void Fit(SIZE size) noexcept;

    void Reset() noexcept;

    [[nodiscard]] const std::wstring& path() const noexcept { return path_; }
    // The copy (owned here), null when there is none.
    [[nodiscard]] Gdiplus::Bitmap* get() const noexcept { return copy_.get(); }
    [[nodiscard]] size_t PixelCount() const noexcept;

private:
    bool MakeCopy(Gdiplus::Bitmap* full, SIZE size) noexcept;

    std::wstring path_;
    CGdiPlusBitmap copy_;
    SIZE failedFor_{};  // the size a read of the file last failed for
};
