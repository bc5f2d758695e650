/*
 * Tests ThumbQueue by sending its results to ThumbCollector, a message-only window that records
 * each WM_THUMBNAIL_READY and either takes the bitmap or leaves it to the loader. The fixture
 * writes numbered PNGs into a temporary folder, redirects the log there and checks in TearDown
 * that the live GDI object count is back to where it started. The tests cover delivery order,
 * fitting each picture to its own box, files that fail to load, items queued mid-batch, dead or
 * missing target windows, bitmap ownership, and stopping with a send in flight or with no loader
 * thread.
 */
#include "app/ThumbQueue.h"
#include "core/GdiHandles.h"
#include "core/GdiplusHandles.h"
#include "core/Log.h"

#include "MattingService.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::StartEndedThread;
using testing_support::StartNoThread;
using testing_support::TempFolder;

// A hidden message-only window that records every WM_THUMBNAIL_READY it
// gets, and keeps the bitmaps unless told to leave them to the loader.
class ThumbCollector {
public:
    // A snapshot of one item taken when its message arrived.
    struct Received {
        std::wstring path;
        int width = 0;
        int height = 0;
        // Compared only by address against FakeRow(n).
        DuiLib::CControlUI* row = nullptr;
        // The handle as delivered; it stays valid afterwards only if `keep` moved it into `kept`.
        HBITMAP bitmap = nullptr;
        bool duringStop = false;  // arrived after `stopping` was set
        long liveGdiObjects = 0;  // counted during the call
    };

    // The window is message-only. Storing `this` in GWLP_USERDATA lets the static Proc find the
    // collector. Proc reads that pointer only for WM_THUMBNAIL_READY, so messages sent during
    // creation, before it is set, go to DefWindowProcW.
    ThumbCollector() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ThumbCollector::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ThumbCollector";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ThumbCollector() { DestroyWindow(window_); }

    HWND window() const { return window_; }

    // Handles messages until `count` thumbnails arrived; false after
    // `millis` without them.
    bool WaitFor(size_t count, DWORD millis = 30000) {
        // The unsigned subtraction stays correct across a GetTickCount wrap. Each wait is only for
        // the time that remains: with millis 30000 and 29990 ms gone, it waits 10 ms. PeekMessageW
        // also delivers messages sent from the loader thread.
        const DWORD start = GetTickCount();
        while (received.size() < count) {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= millis) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, millis - elapsed, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
        return true;
    }

    std::vector<std::wstring> Paths() const {
        std::vector<std::wstring> paths;
        for (const auto& r : received) paths.push_back(r.path);
        return paths;
    }

    // True: the bitmap is taken into `kept` on arrival. False: the loader is left to delete it.
    bool keep = true;
    bool stopping = false;
    std::function<void()> onReceive;  // runs inside the call, after recording
    std::vector<Received> received;
    // Cleared in TearDown before the GDI count is compared, so the kept bitmaps are deleted by
    // then.
    std::vector<core::UniqueBitmap> kept;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_THUMBNAIL_READY) return DefWindowProcW(hwnd, message, wParam, lParam);
        // The record is made before the bitmap is taken, so `bitmap` and `liveGdiObjects` show the
        // state as delivered.
        auto* self = reinterpret_cast<ThumbCollector*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        ThumbItem* item = ThumbItemOf(wParam);
        self->received.push_back({item->path, item->width, item->height, item->row, item->bitmap, self->stopping,
                                  core::LiveGdiObjects()});
        if (self->keep) self->kept.emplace_back(TakeThumbBitmap(*item));
        if (self->onReceive) self->onReceive();
        return 0;
    }

    HWND window_ = nullptr;
};

// Stands for the row a thumbnail belongs to; only its address matters.
DuiLib::CControlUI* FakeRow(int n) { return reinterpret_cast<DuiLib::CControlUI*>(static_cast<intptr_t>(0x1000 + n)); }

// Returns 0 x 0 when the handle no longer names a GDI object, for example after it was deleted.
SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof info, &info)) return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

class ThumbQueueTest : public ::testing::Test {
protected:
    // The log goes to a file in the temporary folder so Log() can read it. The GDI count is taken
    // after the session starts, so TearDown compares like with like.
    void SetUp() override {
        ASSERT_TRUE(gdiplus.ok());
        SetLogFilePath(folder.file(L"run.dat").c_str());
        gdiBefore = core::LiveGdiObjects();
    }
    void TearDown() override {
        // Clearing first deletes the kept bitmaps; without it the count would be higher by one per
        // kept thumbnail.
        collector.kept.clear();
        EXPECT_EQ(core::LiveGdiObjects(), gdiBefore);
        SetLogFilePath(L"c:\\ftlog.log");
    }

    // Picture n is (40 + n) x 20, so that its thumbnail (box 100 x 100)
    // keeps a size of its own.
    std::wstring Picture(int n) {
        // Picture 3, for example, is 43 x 20, which fits the 100 x 100 box without scaling.
        const std::wstring path = folder.file(L"picture" + std::to_wstring(n) + L".png");
        EXPECT_TRUE(matting_test::WriteTestPicture(path, 40 + n, 20));
        return path;
    }

    // The box defaults to 100 x 100, delivered to the collector unless another target is given.
    ThumbItem Item(const std::wstring& path, int n, HWND target = nullptr) const {
        ThumbItem item;
        item.target = target ? target : collector.window();
        item.path = path;
        item.width = 100;
        item.height = 100;
        item.row = FakeRow(n);
        return item;
    }

    std::vector<ThumbItem> Pictures(int first, int count) {
        std::vector<ThumbItem> items;
        for (int n = first; n < first + count; ++n) items.push_back(Item(Picture(n), n));
        return items;
    }

    static std::vector<std::wstring> PathsOf(const std::vector<ThumbItem>& items) {
        std::vector<std::wstring> paths;
        for (const auto& item : items) paths.push_back(item.path);
        return paths;
    }

    std::string Log() const { return testing_support::ReadFileBytes(folder.file(L"run.dat")); }

    core::GdiplusSession gdiplus;
    TempFolder folder;
    ThumbCollector collector;
    long gdiBefore = 0;
};

// The queue is destroyed inside the block, so its loader has stopped before results are checked.
// The bitmaps are still readable because `keep` defaults to true.
TEST_F(ThumbQueueTest, TenFilesGiveTenMessagesInQueueOrder) {
    const auto items = Pictures(0, 10);
    {
        ThumbQueue queue;
        queue.Enqueue(items);
        queue.Signal();
        ASSERT_TRUE(collector.WaitFor(10));
    }
    ASSERT_EQ(collector.received.size(), 10u);
    EXPECT_EQ(collector.Paths(), PathsOf(items));
    for (int n = 0; n < 10; ++n) {
        const auto& r = collector.received[n];
        EXPECT_EQ(r.width, 40 + n);
        EXPECT_EQ(r.height, 20);
        EXPECT_EQ(r.row, FakeRow(n));
        const SIZE size = BitmapSize(r.bitmap);  // kept by the collector
        EXPECT_EQ(size.cx, 40 + n);
        EXPECT_EQ(size.cy, 20);
    }
}

// Each expected size is the picture scaled by the smaller of its two ratios. 40 x 20 into 20 x 100
// gives 0.5, so 20 x 10. 41 x 20 into 100 x 10 also gives 0.5, so 20.5 x 10, expected as 20 x 10.
TEST_F(ThumbQueueTest, ThumbnailsFitTheirOwnBoxes) {
    std::vector<ThumbItem> items = Pictures(0, 2);
    items[0].width = 20;  // 40 x 20 into 20 x 100
    items[1].height = 10;  // 41 x 20 into 100 x 10
    ThumbQueue queue;
    queue.Enqueue(items);
    queue.Signal();
    ASSERT_TRUE(collector.WaitFor(2));
    EXPECT_EQ(collector.received[0].width, 20);
    EXPECT_EQ(collector.received[0].height, 10);
    EXPECT_EQ(collector.received[1].width, 20);
    EXPECT_EQ(collector.received[1].height, 10);
}

// Their rows learn that they will never load; the next file still loads.
TEST_F(ThumbQueueTest, FilesThatCannotBeLoadedArriveWithoutABitmap) {
    // Three failures of different kinds: bytes that are no picture, the first half of a valid PNG,
    // and a path that is never written.
    const std::wstring damaged = folder.file(L"damaged.png");
    ASSERT_TRUE(testing_support::WriteFileBytes(damaged, "not a picture"));
    const std::wstring truncated = folder.file(L"truncated.png");
    const std::string whole = testing_support::ReadFileBytes(Picture(9));
    ASSERT_TRUE(testing_support::WriteFileBytes(truncated, whole.substr(0, whole.size() / 2)));
    const std::vector<ThumbItem> items = {Item(Picture(0), 0), Item(folder.file(L"missing.png"), 1),
                                          Item(damaged, 2), Item(truncated, 3), Item(Picture(4), 4)};
    ThumbQueue queue;
    queue.Enqueue(items);
    queue.Signal();
    ASSERT_TRUE(collector.WaitFor(5));
    EXPECT_EQ(collector.Paths(), PathsOf(items));
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const auto& r = collector.received[n];
        // Only items 0 and 4 decode; the others must still arrive, in order, with width 0 and no
        // bitmap.
        const bool loads = n == 0 || n == 4;
        EXPECT_EQ(r.bitmap != nullptr, loads);
        EXPECT_EQ(r.width, loads ? 40 + n : 0);
        EXPECT_EQ(r.row, FakeRow(n));
    }
}

// The second batch is queued and signalled from inside the first delivery, while the loader waits
// for that send to return. It must still arrive after the rest of the first batch.
TEST_F(ThumbQueueTest, ItemsQueuedDuringABatchLoadAfterIt) {
    const auto first = Pictures(0, 3);
    const auto second = Pictures(3, 2);
    ThumbQueue queue;
    // Queued while the loader waits on the first thumbnail of the batch.
    collector.onReceive = [&] {
        // Runs only on the first arrival, so the second batch is queued once.
        if (collector.received.size() != 1) return;
        queue.Enqueue(second);
        queue.Signal();
    };
    queue.Enqueue(first);
    queue.Signal();
    ASSERT_TRUE(collector.WaitFor(5));
    std::vector<std::wstring> expected = PathsOf(first);
    for (const auto& path : PathsOf(second)) expected.push_back(path);
    EXPECT_EQ(collector.Paths(), expected);
}

// `gone` is a handle whose window no longer exists, and `noWindow` has no target, so only item 2
// can reach the collector.
TEST_F(ThumbQueueTest, ABitmapThatNoWindowTakesIsDeleted) {
    const HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    collector.keep = false;
    ThumbItem noWindow = Item(Picture(1), 1);
    noWindow.target = nullptr;
    const std::vector<ThumbItem> items = {Item(Picture(0), 0, gone), noWindow, Item(Picture(2), 2)};
    {
        ThumbQueue queue;
        queue.Enqueue(items);
        queue.Signal();
        ASSERT_TRUE(collector.WaitFor(1));
    }
    // With `keep` off, the single bitmap alive during the call is the one being delivered. The
    // count gdiBefore + 1 shows the first two bitmaps no longer exist.
    ASSERT_EQ(collector.received.size(), 1u);
    EXPECT_EQ(collector.received[0].path, items[2].path);
    // During the last call only its own bitmap was alive: the two before it
    // were deleted, not sent.
    EXPECT_EQ(collector.received[0].liveGdiObjects, gdiBefore + 1);
}

// Each round clears `received` first and `kept` last, so both rounds count GDI objects from
// gdiBefore.
TEST_F(ThumbQueueTest, TheLoaderDeletesABitmapTheReceiverLeaves) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "left");
        collector.received.clear();
        collector.keep = keep;
        {
            ThumbQueue queue;
            queue.Enqueue(Pictures(0, 2));
            queue.Signal();
            ASSERT_TRUE(collector.WaitFor(2));
        }
        for (size_t i = 0; i < collector.received.size(); ++i) {
            const auto& r = collector.received[i];
            // Kept bitmaps are still valid; left ones were deleted by the loader, so GetObjectType
            // returns 0.
            EXPECT_EQ(GetObjectType(r.bitmap), keep ? DWORD(OBJ_BITMAP) : 0u);
            // The one in flight, and those kept before it.
            EXPECT_EQ(r.liveGdiObjects, gdiBefore + 1 + (keep ? long(i) : 0));
        }
        collector.kept.clear();
    }
}

// The queue lives on the heap so the test chooses the moment it is destroyed, while a send is
// pending.
TEST_F(ThumbQueueTest, StoppingAnswersASendInFlightAndSendsNothingMore) {
    collector.keep = false;
    auto queue = std::make_unique<ThumbQueue>();
    queue->Enqueue(Pictures(0, 3));
    queue->Signal();
    // This thread answers nothing until the first thumbnail is being sent to
    // its window: the loader then waits for it, as it would for a busy UI
    // thread whose window is closing.
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE))
        ASSERT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 30000, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
    // Nothing has been dispatched yet, so the send in flight is still unanswered.
    ASSERT_TRUE(collector.received.empty());
    // The delivery made during the reset is marked, which shows it was answered while the queue
    // was being destroyed.
    collector.stopping = true;
    queue.reset();  // returns only if the send in flight was answered
    // Exactly one arrival means the other two pictures were never sent.
    ASSERT_EQ(collector.received.size(), 1u);
    EXPECT_TRUE(collector.received[0].duringStop);
}

// Each case passes a starter from testing_support to the queue. The queue is destroyed within its
// block, and its destruction must return without any thumbnail arriving. The log line is searched
// across the whole run, so either case may write it.
TEST_F(ThumbQueueTest, WithoutAThreadNothingIsLoadedAndStoppingReturns) {
    const struct {
        const char* name;
        ThumbQueue::ThreadStarter start;
    } cases[] = {{"no thread", &StartNoThread}, {"thread ended", &StartEndedThread}};
    for (const auto& c : cases) {
        {
            ThumbQueue queue(c.start);
            queue.Enqueue(Pictures(0, 2));
            queue.Signal();
        }
        EXPECT_TRUE(collector.received.empty()) << c.name;
    }
    EXPECT_NE(Log().find("thumbnail loader: no thread (error 8)"), std::string::npos);
}

}  // namespace
