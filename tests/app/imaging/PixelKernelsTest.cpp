/*
 * Tests the per-pixel kernels straight on PixelBuffers, together with the thread pool that splits
 * their work. SetThreadLimit(1) makes a kernel run on one thread and SetThreadLimit(0) lets it use
 * the pool; the parallel tests leave the limit at 0. They check that the thread count never
 * changes a result, that back-to-back calls from two threads each run every part once, and that a
 * part throwing on a worker is written to the log.
 */
#include "app/imaging/Blur.h"
#include "app/imaging/BrushMask.h"
#include "app/imaging/ColorAdjust.h"
#include "app/imaging/ColorMatrixEffect.h"
#include "app/imaging/Compose.h"
#include "app/imaging/FailureLog.h"
#include "app/imaging/Parallel.h"
#include "app/imaging/Resample.h"
#include "app/imaging/Sharpen.h"
#include "app/imaging/Silhouette.h"

#include "core/Log.h"

#include "ImageFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace imaging;
using imaging_test::NoiseImage;

// The colour's own alpha (0x7F) is ignored. Even alpha 0x01 takes the colour, and a pixel with
// alpha 0 is copied from src unchanged: 0x00445566 comes through as is.
TEST(Silhouette, TakesTheColourWhereverAlphaIsNotZero) {
    PixelBuffer src(4, 1);
    src.at(0, 0) = 0xFF102030;
    src.at(1, 0) = 0x01102030;
    src.at(2, 0) = 0x80AABBCC;
    src.at(3, 0) = 0x00445566;
    PixelBuffer dst(4, 1);
    Colorize(src.view(), 0x7FFF0000, dst.view());
    EXPECT_EQ(dst.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(dst.at(1, 0), 0x01FF0000u);
    EXPECT_EQ(dst.at(2, 0), 0x80FF0000u);
    EXPECT_EQ(dst.at(3, 0), 0x00445566u);
}

// Only exactly 0xFF000000 copies the source in, and a mask alpha of 0 clears the result to 0. Any
// other value keeps the result, even 0xFF000001, which is off by one in blue.
TEST(BrushMask, BlackRestoresTheSourceTransparentClearsOtherKeeps) {
    PixelBuffer result(4, 1, 0x80112233);
    PixelBuffer source(4, 1, 0xFFA0B0C0);
    PixelBuffer mask(4, 1);
    mask.at(0, 0) = 0xFFFFFFFF;  // keep
    mask.at(1, 0) = 0xFF000000;  // add stroke
    mask.at(2, 0) = 0x00FFFFFF;  // erase stroke
    mask.at(3, 0) = 0xFF000001;  // not black: keep
    ASSERT_TRUE(ApplyBrushMask(result.view(), source.view(), mask.view()));
    EXPECT_EQ(result.at(0, 0), 0x80112233u);
    EXPECT_EQ(result.at(1, 0), 0xFFA0B0C0u);
    EXPECT_EQ(result.at(2, 0), 0u);
    EXPECT_EQ(result.at(3, 0), 0x80112233u);
}

// A source or mask that is too small in either dimension fails before writing, so every result
// pixel keeps its starting value.
TEST(BrushMask, SmallerSourceOrMaskFailsAndLeavesTheResult) {
    PixelBuffer result(4, 3, 0x80112233);
    PixelBuffer big(4, 3, 0xFF000000);
    PixelBuffer narrow(3, 3, 0xFF000000);
    PixelBuffer short_(4, 2, 0xFF000000);
    EXPECT_FALSE(ApplyBrushMask(result.view(), narrow.view(), big.view()));
    EXPECT_FALSE(ApplyBrushMask(result.view(), big.view(), short_.view()));
    for (uint32_t p : result.pixels()) EXPECT_EQ(p, 0x80112233u);
}

// The 2x2 layer is placed at (1,0), so it covers dst columns 1 to 2 and rows 0 to 1. Half red
// (0x80) over blue gives red 0x80 and blue 255*(1-128/255) = 0x7F, which is 0xFF80007F. Over a
// pixel of 0, the layer pixel comes through unchanged.
TEST(Compose, SourceOverBlendsAndClips) {
    PixelBuffer dst(3, 2, 0xFF0000FF);
    dst.at(2, 1) = 0;
    PixelBuffer src(2, 2, 0x80FF0000);
    src.at(1, 0) = 0xFF00FF00;
    src.at(0, 1) = 0x00FFFFFF;
    BlendOver(dst.view(), src.view(), 1, 0);
    EXPECT_EQ(dst.at(0, 0), 0xFF0000FFu);  // outside the layer
    EXPECT_EQ(dst.at(1, 0), 0xFF80007Fu);  // half red over blue
    EXPECT_EQ(dst.at(2, 0), 0xFF00FF00u);  // opaque layer pixel
    EXPECT_EQ(dst.at(1, 1), 0xFF0000FFu);  // transparent layer pixel
    EXPECT_EQ(dst.at(2, 1), 0x80FF0000u);  // over transparency
    // An offset of (-5,7) puts the layer wholly outside the 3x2 target, so the clip leaves nothing
    // to draw.
    BlendOver(dst.view(), src.view(), -5, 7);  // entirely outside: nothing happens
    EXPECT_EQ(dst.at(2, 1), 0x80FF0000u);
}

// Each case runs on the same 700x400 noise image, once on a single thread and once on the pool,
// and the two results must be identical. The cases cover short and long blurs, both blur modes and
// every kernel.
TEST(Parallel, ThreadCountDoesNotChangeAnyResult) {
    const struct {
        const char* name;
        std::function<void(PixelBuffer&)> run;
    } cases[] = {
        {"blur expanding", [](PixelBuffer& p) { ASSERT_TRUE(ApplyBlur(p.view(), {17.0f, TRUE})); }},
        {"blur clipped", [](PixelBuffer& p) { ASSERT_TRUE(ApplyBlur(p.view(), {6.0f, FALSE})); }},
        {"blur short", [](PixelBuffer& p) { ASSERT_TRUE(ApplyBlur(p.view(), {1.0f, FALSE})); }},
        {"blur long expanding", [](PixelBuffer& p) { ASSERT_TRUE(ApplyBlur(p.view(), {40.0f, TRUE})); }},
        {"blur long clipped", [](PixelBuffer& p) { ASSERT_TRUE(ApplyBlur(p.view(), {30.0f, FALSE})); }},
        {"sharpen", [](PixelBuffer& p) { ASSERT_TRUE(ApplySharpen(p.view(), {2.0f, 60.0f})); }},
        {"brightness/contrast", [](PixelBuffer& p) { ApplyBrightnessContrast(p.view(), {30, 40}); }},
        {"hue/saturation/lightness", [](PixelBuffer& p) { ApplyHueSaturationLightness(p.view(), {50, 60, -20}); }},
        {"colour matrix", [](PixelBuffer& p) { ApplyColorMatrix(p.view(), FilterPresetMatrix(1, 0.7f)); }},
        {"silhouette", [](PixelBuffer& p) { Colorize(p.view(), 0xFF123456, p.view()); }},
        {"resample", [](PixelBuffer& p) {
             // Integer division makes 700x400 into 466x600, so one axis shrinks and the other
             // grows in the same call.
             PixelBuffer out(p.width() * 2 / 3, p.height() * 3 / 2);
             ASSERT_TRUE(Resample(p.view(), out.view()));
             p = out;
         }},
        {"blend", [](PixelBuffer& p) {
             PixelBuffer layer = NoiseImage(p.width(), p.height(), 99, false);
             // The offset (3,-2) pushes the layer past the right and top edges, so clipped rows
             // and columns are split across threads too.
             BlendOver(p.view(), layer.view(), 3, -2);
         }},
    };
    for (const auto& c : cases) {
        PixelBuffer single = NoiseImage(700, 400, 21, false);
        PixelBuffer threaded = single;
        SetThreadLimit(1);
        // An ASSERT inside the lambda only returns from the lambda, so a failure is reported and
        // the loop goes on.
        c.run(single);
        SetThreadLimit(0);
        // Without a second thread the comparison would prove nothing, so a single-core run fails
        // here.
        ASSERT_GT(ThreadCount(), 1);
        c.run(threaded);
        EXPECT_EQ(single.pixels(), threaded.pixels()) << c.name;
    }
}

TEST(Parallel, BackToBackCallsRunEveryPartOnce) {
    // Calls follow each other faster than workers go to sleep, and a second thread calls
    // at the same time (its calls run on itself while the pool is busy): a worker that
    // arrives late must neither miss a part nor run one of a call that has returned.
    SetThreadLimit(0);
    // The part count runs from 1 to 24. For seed 0 at call 0 it is 1 part, and for seed 5 it is 6.
    // The two seeds never give the same count at the same call, because 5 is not a multiple of 24.
    auto caller = [](int seed, std::atomic<int>& failures) {
        for (int call = 0; call < 3000; ++call) {
            const int count = 1 + (call * 7 + seed) % 24;
            // One counter per part; each must read exactly 1 once ParallelFor returns.
            std::vector<std::atomic<int>> runs(count);
            ParallelFor(count, [&](int part) { runs[part].fetch_add(1); });
            for (const auto& r : runs)
                if (r.load() != 1) failures.fetch_add(1);
        }
    };
    std::atomic<int> failures{0};
    std::thread second(caller, 5, std::ref(failures));
    caller(0, failures);
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

// A part that throws on a worker (parts must not) costs that worker its turn,
// not the process, and each throw is one line of the program's log.
TEST(Parallel, APartThatThrowsOnAWorkerIsLogged) {
    // The log goes to a temporary file and the previous path is restored afterwards, so the test's
    // lines stay out of the real log.
    const testing_support::TempFolder folder;
    const std::wstring log = folder.file(L"run.dat");
    const std::wstring previousLog = GetLogFilePath();
    SetLogFilePath(log.c_str());
    // Without a failure log, nothing would record the worker exceptions this test counts.
    SetFailureLog(&LogCurrentException);
    SetThreadLimit(0);
    ASSERT_GT(ThreadCount(), 1);
    // Only parts running on a worker throw. The caller's own parts sleep, which keeps the call
    // open long enough for workers to take parts.
    const DWORD caller = GetCurrentThreadId();
    std::atomic<int> thrown{0};
    ParallelFor(64, [&](int) {
        if (GetCurrentThreadId() != caller) {
            ++thrown;
            throw std::runtime_error("a broken part");
        }
        Sleep(2);  // the workers wake while the call is open
    });
    // The failure log is unhooked before the path is restored, so no late line goes to the
    // previous log.
    SetFailureLog(nullptr);
    SetLogFilePath(previousLog.c_str());
    // At least one worker must have thrown, or the count below would pass trivially.
    EXPECT_GT(thrown.load(), 0);
    const std::string text = testing_support::ReadFileBytes(log);
    // Each throw must give exactly one such line, so a missed or doubled log entry fails.
    EXPECT_EQ(testing_support::CountOf(text, "-imaging worker failed: a broken part\r\n"),
              static_cast<size_t>(thrown.load()))
        << text;
}
