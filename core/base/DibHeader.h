// The header of the one DIB layout the program draws into and reads back.
#pragma once

#include <windows.h>

namespace core {

// 32-bit BGRX pixels, rows from the top: for CreateDIBSection, GetDIBits
// and the like.
[[nodiscard]] inline BITMAPINFO TopDownDib32(int width, int height) noexcept {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace core
