// A picture file decoded once into 32-bit ARGB pixels that nothing changes
// afterwards: the background picture that the batch rows share. The main
// window decodes the chosen file once and hands the same picture to every
// row; each row draws its screen-size copy from it and saving composes from
// it, on the UI thread or the batch save's thread at once, without a lock,
// whatever becomes of the file meanwhile. It lives as long as a row (or a
// save under way) holds it.
#pragma once

#include "app/imaging/PixelBuffer.h"

#include <cstddef>
#include <memory>

class DecodedPicture {
public:
    // The decoded file; null when it cannot be read or decoded or its
    // pixels cannot be stored. GDI+ must be started.
    [[nodiscard]] static std::shared_ptr<const DecodedPicture> Load(const wchar_t* path) noexcept;

    // The pixels, only to be read.
    [[nodiscard]] imaging::PixelView view() const noexcept;
    [[nodiscard]] int width() const noexcept { return pixels_.width(); }
    [[nodiscard]] int height() const noexcept { return pixels_.height(); }
    [[nodiscard]] size_t PixelCount() const noexcept { return pixels_.pixels().size(); }

private:
    imaging::PixelBuffer pixels_;
};
