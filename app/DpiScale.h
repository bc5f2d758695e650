// The DPI the program's windows are made for, chosen once at start-up from
// the main monitor's DPI: 192, 144 or 120 with the process DPI aware, or 96
// and unaware below 120.
//
// Windows tells a DPI-unaware process 96 at 150 % and above (it scales the
// process's windows up itself), which would keep every such screen at 96.
// ReadMainMonitorDpi therefore also compares the desktop's real width with
// the width the process is shown, which that scaling cannot hide.
#pragma once

struct DpiScale {
    int awareness;  // for CPaintManagerUI::SetDPIAwareness: 0 unaware, 1 system aware
    int dpi;        // for CPaintManagerUI::SetAllDPI
};

[[nodiscard]] DpiScale ChooseDpiScale(int monitorDpi) noexcept;

// The larger of LOGPIXELSX and 96 x DESKTOPHORZRES / HORZRES (the latter
// only when both widths are known).
[[nodiscard]] int UnscaledDpi(int logPixelsX, int desktopHorzRes, int horzRes) noexcept;

// The main monitor's DPI (CDPI::GetMainMonitorDPI) corrected by UnscaledDpi
// with the screen's widths.
[[nodiscard]] int ReadMainMonitorDpi() noexcept;
