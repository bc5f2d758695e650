// DPI scaling of a window's pixel values. Skins and code give sizes for
// 96 DPI; a window's CDPI turns them into device pixels and back.
#pragma once

#include "duilib/UIDefs.h"

namespace DuiLib {

class DUILIB_API CDPI {
public:
    CDPI() noexcept;

    // The DPI of the main monitor (96 when it cannot be read).
    static int GetMainMonitorDPI() noexcept;

    int GetDPI() const noexcept { return dpi_; }
    void SetDPI(int dpi) noexcept;
    int GetScale() const noexcept { return dpi_ * 100 / 96; }  // percent

    int Scale(int value) const noexcept;
    int ScaleBack(int value) const noexcept;
    RECT Scale(RECT rc) const noexcept;
    SIZE Scale(SIZE size) const noexcept;

private:
    int dpi_ = 96;
};

}  // namespace DuiLib
