/*
 * Maps the main monitor's DPI to one of four window scales, correcting the reported DPI with the
 * desktop's real width first.
 */
#include "app/DpiScale.h"

#include "core/base/GdiHandles.h"
#include "duilib/DPI.h"

#include <windows.h>

#include <algorithm>

DpiScale ChooseDpiScale(int monitorDpi) noexcept {
    if (monitorDpi >= 192) return {1, 192};
    if (monitorDpi >= 144) return {1, 144};
    if (monitorDpi >= 120) return {1, 120};
    return {0, 96};
}

int UnscaledDpi(int logPixelsX, int desktopHorzRes, int horzRes) noexcept {
    if (desktopHorzRes <= 0 || horzRes <= 0) return logPixelsX;
    // Example: 96 logical, 2880 desktop and 1920 shown pixels give MulDiv(96, 2880, 1920) = 144,
    // then {1, 144}.
    return std::max(logPixelsX, MulDiv(96, desktopHorzRes, horzRes));
}

int ReadMainMonitorDpi() noexcept {
    const int logical = DuiLib::CDPI::GetMainMonitorDPI();
    const core::WindowDc screen(nullptr);
    if (!screen) return logical;
    return UnscaledDpi(logical, GetDeviceCaps(screen.get(), DESKTOPHORZRES), GetDeviceCaps(screen.get(), HORZRES));
}
