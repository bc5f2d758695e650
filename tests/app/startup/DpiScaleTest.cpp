#include "app/DpiScale.h"

#include <gtest/gtest.h>

namespace {

TEST(DpiScale, MonitorDpiChoosesAwarenessAndScale) {
    struct Case {
        int monitorDpi;
        int awareness;
        int dpi;
    };
    const Case cases[] = {
        {96, 0, 96},   {105, 0, 96},  {119, 0, 96},  {120, 1, 120}, {143, 1, 120},
        {144, 1, 144}, {191, 1, 144}, {192, 1, 192}, {240, 1, 192},
    };
    for (const Case& c : cases) {
        const DpiScale scale = ChooseDpiScale(c.monitorDpi);
        EXPECT_EQ(scale.awareness, c.awareness) << c.monitorDpi;
        EXPECT_EQ(scale.dpi, c.dpi) << c.monitorDpi;
    }
}

// A DPI-unaware process at 150 % is told 96 and a screen of two thirds the
// desktop's width; the ratio of the widths gives the real DPI back.
TEST(DpiScale, DesktopWidthUndoesTheSystemsScaling) {
    struct Case {
        int logPixelsX;
        int desktopHorzRes;
        int horzRes;
        int dpi;
    };
    const Case cases[] = {
        {96, 1280, 1280, 96},    // not scaled
        {96, 1920, 1536, 120},   // 125 %
        {96, 2880, 1920, 144},   // 150 %
        {96, 3840, 1920, 192},   // 200 %
        {144, 2880, 2880, 144},  // a DPI-aware process sees the real values
        {120, 1280, 1280, 120},
        {96, 0, 1280, 96},       // a width that cannot be read changes nothing
        {96, 1920, 0, 96},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnscaledDpi(c.logPixelsX, c.desktopHorzRes, c.horzRes), c.dpi)
            << c.logPixelsX << " " << c.desktopHorzRes << " " << c.horzRes;
}

}  // namespace
