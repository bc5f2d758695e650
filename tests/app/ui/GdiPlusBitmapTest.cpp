/*
 * Tests the GDI+ bitmap wrappers: loading pictures from the test program's own resources by id and
 * type, and decoding picture files. The fixture holds a GdiplusSession, so GDI+ is running while
 * each test makes its bitmaps.
 */
#include "app/ui/GdiPlusBitmap.h"

#include "core/base/GdiplusHandles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class GdiPlusBitmap : public testing::Test {
protected:
    // A fixture member outlives the test body's locals, so GDI+ stays started for as long as any
    // bitmap made in the test exists.
    core::GdiplusSession gdiplus_;
};

TEST_F(GdiPlusBitmap, TheCanvasPicturesLoadFromTheResources) {
    CGdiPlusBitmapResource checker;
    ASSERT_TRUE(checker.Load(221, "PNG", GetModuleHandleW(nullptr)));
    EXPECT_EQ(checker->GetWidth(), 16u);
    EXPECT_EQ(checker->GetHeight(), 16u);

    CGdiPlusBitmapResource loading;
    ASSERT_TRUE(loading.Load(222, "GIF", GetModuleHandleW(nullptr)));
    EXPECT_EQ(loading->GetWidth(), 128u);
    // The GIF's first frame dimension is read into `dimension`; both the frame count and the frame
    // selection below need it.
    GUID dimension{};
    ASSERT_EQ(loading->GetFrameDimensionsList(&dimension, 1), Gdiplus::Ok);
    const UINT frames = loading->GetFrameCount(&dimension);
    EXPECT_EQ(frames, 12u);
    // Every frame stays readable after the resource was copied and decoded.
    for (UINT f = 0; f < frames; ++f) EXPECT_EQ(loading->SelectActiveFrame(&dimension, f), Gdiplus::Ok) << f;

    // Id 223 is not found as PNG, and a known id asked for under the wrong type fails too; after a
    // failed load the wrapper tests false.
    CGdiPlusBitmapResource missing;
    EXPECT_FALSE(missing.Load(223, "PNG", GetModuleHandleW(nullptr)));
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.Load(221, "GIF", GetModuleHandleW(nullptr)));
}

TEST_F(GdiPlusBitmap, FilesAreDecodedFromMemoryAndLeftFree) {
    testing_support::TempFolder folder;
    const std::wstring good = folder.file(L"checker.png");
    ASSERT_TRUE(testing_support::WriteFileBytes(
        good, testing_support::ReadFileBytes(testing_support::SourcePath(L"app\\res\\checker.png"))));
    CGdiPlusBitmap picture;
    ASSERT_TRUE(picture.LoadFile(good.c_str()));
    EXPECT_TRUE(DeleteFileW(good.c_str()));  // not held open by the bitmap
    EXPECT_EQ(picture->GetWidth(), 16u);

    struct Case {
        const char* what;
        std::wstring path;
    };
    const std::wstring damaged = folder.file(L"damaged.bmp");
    ASSERT_TRUE(testing_support::WriteFileBytes(
        damaged,
        testing_support::ReadFileBytes(testing_support::SourcePath(L"tests\\core\\fixtures\\bitmap-huge-height.bmp"))));
    const std::wstring text = folder.file(L"text.png");
    ASSERT_TRUE(testing_support::WriteFileBytes(text, "not a picture"));
    // Each case fails at a different point: the file cannot be opened, its header declares far too
    // many rows, or its bytes are no picture at all.
    const Case cases[] = {
        {"missing file", folder.file(L"none.png")},
        {"bitmap declaring a billion rows", damaged},
        {"text", text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting with a 4x4 picture gives the check below its meaning: a wrapper that started
        // empty would test false whether or not a failed load drops what it held.
        CGdiPlusBitmap bitmap(new Gdiplus::Bitmap(4, 4, PixelFormat32bppARGB));
        EXPECT_FALSE(bitmap.LoadFile(c.path.c_str()));
        EXPECT_FALSE(bitmap);  // what it held before is gone too
    }
}

}  // namespace
