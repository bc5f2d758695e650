// DPI scaling of a window's pixel values. Skins and code give sizes for
// 96 DPI; a window's CDPI turns them into device pixels and back.
#pragma once

#include "duilib/UIDefs.h"

namespace DuiLib {

class DUILIB_API CDPI {
public:
    CDPI();

    // The DPI of the main monitor (96 when it cannot be read).
    static int GetMainMonitorDPI();

    int GetDPI() const { return dpi_; }
    void SetDPI(int dpi);
    int GetScale() const { return dpi_ * 100 / 96; }  // percent

    int Scale(int value) const;
    int ScaleBack(int value) const;
    RECT Scale(RECT rc) const;
    SIZE Scale(SIZE size) const;

private:
    int dpi_ = 96;
};

}  // namespace DuiLib
