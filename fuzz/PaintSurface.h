// What a target paints a control tree into, as a window would be painted:
// a memory DC over a top-down 32-bit DIB section whose pixels can be read
// back.
#pragma once

#include "core/base/GdiHandles.h"

#include <windows.h>

#include <cstdint>

namespace fuzz {

class PaintSurface {
public:
    // The input's check fails when GDI cannot make one.
    PaintSurface(int width, int height);
    PaintSurface(const PaintSurface&) = delete;
    PaintSurface& operator=(const PaintSurface&) = delete;

    [[nodiscard]] HDC dc() const { return dc_.get(); }
    // 0x??RRGGBB, rows from the top, once GDI has finished what it was
    // asked to draw.
    [[nodiscard]] uint32_t* pixels() const;

private:
    void* bits_ = nullptr;  // the section's pixels, owned by surface_
    BITMAPINFO info_;
    core::UniqueBitmap surface_;
    core::UniqueMemoryDc dc_;
    core::SelectedObject selected_;
};

}  // namespace fuzz
