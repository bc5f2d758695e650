/*
 * Converts between 96-DPI values and device pixels with MulDiv, which rounds to the nearest pixel;
 * a DPI that cannot be read or is not positive becomes 96.
 */
#include "duilib/DPI.h"

#include "core/base/GdiHandles.h"
#include "duilib/PaintManagerUI.h"

namespace DuiLib {

CDPI::CDPI() noexcept : dpi_(CPaintManagerUI::GetAllDPI()) {}

int CDPI::GetMainMonitorDPI() noexcept {
    const core::WindowDc screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
    return dpi > 0 ? dpi : 96;
}

void CDPI::SetDPI(int dpi) noexcept { dpi_ = dpi > 0 ? dpi : 96; }

// At 144 DPI, Scale(10) gives 15 and ScaleBack(15) gives 10.
int CDPI::Scale(int value) const noexcept { return MulDiv(value, dpi_, 96); }
int CDPI::ScaleBack(int value) const noexcept { return MulDiv(value, 96, dpi_); }
RECT CDPI::Scale(RECT rc) const noexcept { return {Scale(rc.left), Scale(rc.top), Scale(rc.right), Scale(rc.bottom)}; }
SIZE CDPI::Scale(SIZE size) const noexcept { return {Scale(size.cx), Scale(size.cy)}; }

}  // namespace DuiLib
