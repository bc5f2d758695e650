/*
 * Tests the RAII owners of GDI handles for bitmaps, fonts and DCs, a scoped object selection and a
 * scoped save of DC state. The counting tests read core::LiveGdiObjects() at the start. They
 * expect it to rise while a wrapper owns a handle and to return to the start once ownership moves
 * out or ends. GetObjectType and GetCurrentObject then check that the handle itself was deleted,
 * kept alive or restored.
 */
#include "core/GdiHandles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

// The screen DC is released on return, and the bitmap outlives it. The bitmap is not counted yet,
// because only an owning wrapper adds to the count.
HBITMAP SmallBitmap() {
    core::WindowDc screen(nullptr);
    return CreateCompatibleBitmap(screen.get(), 4, 4);
}

// GetObjectType returns 0 for a handle that no longer names a GDI object, so a false result means
// the bitmap was deleted.
bool Exists(HGDIOBJ object) { return GetObjectType(object) != 0; }

// The count is what leak tests rely on: it must follow every hand-over of a
// handle between owners and out of them.
TEST(GdiHandles, CountFollowsOwnershipThroughMovesAndRelease) {
    const long start = core::LiveGdiObjects();
    HBITMAP first = SmallBitmap();
    HBITMAP second = SmallBitmap();
    {
        core::UniqueBitmap a(first);
        EXPECT_EQ(core::LiveGdiObjects(), start + 1);
        // A move changes the owner but not the number of live handles.
        core::UniqueBitmap b(std::move(a));
        EXPECT_EQ(core::LiveGdiObjects(), start + 1);
        core::UniqueBitmap c(second);
        EXPECT_EQ(core::LiveGdiObjects(), start + 2);
        c = std::move(b);  // closes `second`
        EXPECT_FALSE(Exists(second));
        EXPECT_EQ(core::LiveGdiObjects(), start + 1);
        // release hands the handle out without deleting it. The count drops by one while the
        // bitmap still exists, and the caller now owns it.
        HBITMAP given = c.release();
        EXPECT_EQ(core::LiveGdiObjects(), start);
        EXPECT_TRUE(Exists(given));
        c.reset(given);
        EXPECT_EQ(core::LiveGdiObjects(), start + 1);
        c.reset();
        EXPECT_FALSE(Exists(first));
        EXPECT_EQ(core::LiveGdiObjects(), start);
        c.reset(nullptr);  // an empty owner counts nothing
        EXPECT_EQ(core::LiveGdiObjects(), start);
    }
    EXPECT_EQ(core::LiveGdiObjects(), start);
}

TEST(GdiHandles, DeviceContextsCountWhileHeld) {
    const long start = core::LiveGdiObjects();
    {
        core::WindowDc screen(nullptr);
        ASSERT_TRUE(screen);
        core::UniqueMemoryDc memory = core::CreateMemoryDc(screen.get());
        ASSERT_TRUE(memory);
        // The window DC and the memory DC both count while they are held, which gives two above
        // the start.
        EXPECT_EQ(core::LiveGdiObjects(), start + 2);
    }
    EXPECT_EQ(core::LiveGdiObjects(), start);
}

TEST(GdiHandles, SelectedObjectRestoresWhatWasSelectedFirst) {
    core::UniqueMemoryDc dc = core::CreateMemoryDc(nullptr);
    ASSERT_TRUE(dc);
    // This is the font a fresh memory DC starts with. After two selections the scope must restore
    // this font, not a.
    const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_FONT);
    core::UniqueFont a(CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial"));
    core::UniqueFont b(CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial"));
    {
        core::SelectedObject selected(dc.get(), a.get());
        EXPECT_TRUE(selected);
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), a.get());
        selected.Select(b.get());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), b.get());
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), original);
}

// A paint that ends early, by a throw too, gives its DC back the clip it had.
TEST(GdiHandles, SavedDcStateGivesTheClipBackHoweverTheScopeEnds) {
    core::UniqueMemoryDc dc = core::CreateMemoryDc(nullptr);
    ASSERT_TRUE(dc);
    RECT box{};
    const int before = GetClipBox(dc.get(), &box);
    EXPECT_EQ(before, SIMPLEREGION);
    try {
        const core::SavedDcState saved(dc.get());
        EXPECT_TRUE(saved);
        // An empty rectangle leaves an empty clip region, so the restore shows as the region type
        // going back to SIMPLEREGION.
        IntersectClipRect(dc.get(), 0, 0, 0, 0);
        EXPECT_EQ(GetClipBox(dc.get(), &box), NULLREGION);
        throw std::runtime_error("the paint failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(GetClipBox(dc.get(), &box), before);
}

}  // namespace
