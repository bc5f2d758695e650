/*
 * Tests the cut-out worker, which runs queued tasks on its own thread, sends each picture to the
 * matting service, writes results into the data subfolder of the user data folder and posts each
 * finished task to a window as WM_CUTOUT_DONE. A hidden ResultCollector window receives those
 * posts through a CPostSlot and takes ownership of each task. TearDown can therefore check with
 * CutoutTask::LiveCount that every task was either reported or deleted by the worker. The tests
 * cover queue order across batches, cancelling and stopping while a request hangs, failing slots
 * and thread starts, and how CDataFolderUse holds and purges keep several workers' result files
 * apart.
 */
#include "app/cutout/CutoutWorker.h"
#include "app/ui/PostSlot.h"
#include "core/base/Log.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"

#include "MattingService.h"
#include "TestSupport.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using matting_test::FormOf;
using matting_test::RequestsTagged;
using matting_test::ServiceUrl;
using matting_test::UniqueTag;
using testing_support::StartEndedThread;
using testing_support::StartNoThread;
using testing_support::TempFolder;
using testing_support::ThreadCount;

// A hidden message-only window that keeps every WM_CUTOUT_DONE it gets.
class ResultCollector {
public:
    // Owns the task that came with the message; ok is true when lParam was 1.
    struct Result {
        std::unique_ptr<CutoutTask> task;
        bool ok;
    };

    ResultCollector() {
        // Registering again under the same name fails for a second collector, but the class
        // registered first stays usable for CreateWindowExW.
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ResultCollector::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CutoutResultCollector";
        RegisterClassW(&wc);
        // HWND_MESSAGE makes a message-only window, which receives posted messages but is never
        // shown.
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
        // Proc finds the collector through GWLP_USERDATA, so this must be stored before any
        // WM_CUTOUT_DONE can arrive.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        slot_.Open(window_);
    }
    ~ResultCollector() {
        slot_.Close();
        Pump();  // a result still in the queue would be lost with the window
        DestroyWindow(window_);
    }

    // What a worker posts through to reach the collector.
    std::function<CPostSlot&()> Slot() {
        // The lambda captures this, so the collector must outlive every worker that posts through
        // it; fixture members are destroyed after each test body's workers.
        return [this]() -> CPostSlot& { return slot_; };
    }

    // Pumps messages until `count` results arrived or `millis` passed.
    bool WaitFor(size_t count, DWORD millis) {
        const DWORD start = GetTickCount();
        while (results.size() < count) {
            // Unsigned subtraction keeps elapsed correct even if the tick count wraps between the
            // two readings.
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= millis) return false;
            // Sleeps until any message arrives or the time left runs out; results grows only while
            // Pump dispatches.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, millis - elapsed, QS_ALLINPUT);
            Pump();
        }
        return true;
    }
    void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

    std::vector<Result> results;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_CUTOUT_DONE) {
            auto* self = reinterpret_cast<ResultCollector*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            // TakePosted takes ownership of the task passed in wParam; a message left undispatched
            // would keep its task alive and break TearDown's count.
            self->results.push_back({TakePosted<CutoutTask>(wParam), lParam == 1});
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    CPostSlot slot_;
};

// Stands for the list item a task belongs to; only its address matters.
DuiLib::CControlUI* FakeRow(int n) { return reinterpret_cast<DuiLib::CControlUI*>(static_cast<intptr_t>(0x1000 + n)); }

using TaskList = std::vector<std::unique_ptr<CutoutTask>>;

// Hands the tasks to the worker; their addresses find them among the
// results.
std::vector<CutoutTask*> Queue(CCutoutWorker& worker, TaskList tasks) {
    // The addresses are taken before the tasks move into the worker.
    std::vector<CutoutTask*> addresses;
    for (const auto& task : tasks) addresses.push_back(task.get());
    worker.AddTasks(std::move(tasks));
    return addresses;
}

class CutoutWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitEnvironment();
        UserDataFolder = folder.path();
        // The log goes into the temporary folder so Log() can search what the worker wrote.
        SetLogFilePath(folder.file(L"run.dat").c_str());
        // Tasks alive before the test, so TearDown can check that the test left no extra task
        // alive.
        tasksBefore = CutoutTask::LiveCount();
        // alpha 1 is what makes the requests carry alphamatting 1; one test below sets it to 0 and
        // expects alphamatting 0.
        AppConfig.alpha = 1;
        AppConfig.heightQualityJPG = 0;
        // Widths 16 to 20 at a height of 12, so a request's width tells which picture it carried.
        for (int i = 0; i < 5; ++i) {
            pictures.push_back(folder.file(L"picture" + std::to_wstring(i) + L".png"));
            ASSERT_TRUE(matting_test::WriteTestPicture(pictures.back(), 16 + i, 12));
        }
    }

    // Every task was reported to the collector or deleted by the worker.
    void TearDown() override {
        // Pumping first hands queued results to the collector, and clear frees them; only then can
        // LiveCount show a task that leaked.
        collector.Pump();
        collector.results.clear();
        EXPECT_EQ(CutoutTask::LiveCount(), tasksBefore);
        SetLogFilePath(L"c:\\ftlog.log");
    }

    // first offsets the rows and pictures of a later batch, e.g. first=2, count=2 gives rows 2 and
    // 3 with pictures 2 and 3; i % 5 reuses the five pictures.
    TaskList MakeTasks(size_t count, bool portrait, size_t first = 0) {
        TaskList tasks;
        for (size_t i = first; i < first + count; ++i) {
            auto task = CCutoutWorker::CreateTask(portrait, FakeRow(static_cast<int>(i)), pictures[i % 5]);
            EXPECT_NE(task, nullptr);
            tasks.push_back(std::move(task));
        }
        return tasks;
    }

    std::string Log() const { return testing_support::ReadFileBytes(folder.file(L"run.dat")); }

    // The stand-in records a request once its body has arrived; it has no
    // event to wait for.
    bool WaitForRequests(size_t count) const {
        const ULONGLONG deadline = GetTickCount64() + 30000;
        while (RequestsTagged(tag).size() < count && GetTickCount64() < deadline) Sleep(20);
        return RequestsTagged(tag).size() >= count;
    }

    // Counts plain files only; it returns 0 when FindFirstFileW fails, as it does once the data
    // folder is gone.
    size_t DataFiles() const {
        size_t count = 0;
        WIN32_FIND_DATAW entry{};
        core::UniqueFind find(FindFirstFileW((folder.path() + L"\\data\\*").c_str(), &entry));
        if (!find) return 0;
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
        } while (FindNextFileW(find.get(), &entry));
        return count;
    }

    TempFolder folder;
    std::vector<std::wstring> pictures;
    ResultCollector collector;
    std::string tag = UniqueTag();
    int tasksBefore = 0;
};

// A missing file or a null row gives no task; a valid task holds just its source path, a positive
// id, kind 0 and no name, with isPortrait set from the first argument.
TEST_F(CutoutWorkerTest, CreateTaskRefusesMissingFileOrRow) {
    EXPECT_EQ(CCutoutWorker::CreateTask(true, FakeRow(1), folder.file(L"gone.png")), nullptr);
    EXPECT_EQ(CCutoutWorker::CreateTask(true, nullptr, pictures[0]), nullptr);
    const auto task = CCutoutWorker::CreateTask(true, FakeRow(1), pictures[0]);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->isPortrait, 1);
    EXPECT_EQ(task->kind, 0u);
    EXPECT_TRUE(task->name.empty());
    EXPECT_EQ(task->paths, std::vector<std::wstring>{pictures[0]});
    EXPECT_GT(task->id, 0);
}

// Returns the last path whose file exists, and with prune set it drops every missing path after
// that one but none before it, as case 3 keeps its leading gone; without prune the last path comes
// back whether or not it exists.
TEST_F(CutoutWorkerTest, LastExistingPathPrunesGoneFilesFromTheEndOnlyWhenAsked) {
    const std::wstring gone = folder.file(L"gone.png");
    struct Case {
        std::vector<std::wstring> paths;
        bool prune;
        std::wstring last;
        std::vector<std::wstring> kept;
    };
    const std::vector<Case> cases = {
        {{pictures[0], pictures[1]}, true, pictures[1], {pictures[0], pictures[1]}},
        {{pictures[0], gone}, true, pictures[0], {pictures[0]}},
        {{pictures[0], gone}, false, gone, {pictures[0], gone}},
        {{gone, pictures[1], gone, gone}, true, pictures[1], {gone, pictures[1]}},
        {{gone}, true, L"", {}},
        {{}, true, L"", {}},
        {{}, false, L"", {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CutoutTask task;
        task.paths = cases[i].paths;
        EXPECT_EQ(task.GetLastExistingPath(cases[i].prune), cases[i].last) << "case " << i;
        EXPECT_EQ(task.paths, cases[i].kept) << "case " << i;
    }
}

// Each finished task gains a second path, its result file under data; results keep queue order,
// and portrait tasks send cutobj 0.
TEST_F(CutoutWorkerTest, FiveTasksGiveFiveResultsInQueueOrder) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    CCutoutWorker worker(collector.Slot());
    const auto tasks = Queue(worker, MakeTasks(5, true));
    ASSERT_TRUE(worker.StartWork());
    ASSERT_TRUE(collector.WaitFor(5, 60000));
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(collector.results[i].task.get(), tasks[i]);
        EXPECT_TRUE(collector.results[i].ok);
        ASSERT_EQ(tasks[i]->paths.size(), 2u);
        EXPECT_EQ(tasks[i]->paths[0], pictures[i]);
        EXPECT_TRUE(PathFileExistsW(tasks[i]->paths[1].c_str()));
        // rfind at position 0 succeeds only when the path starts with the data folder.
        EXPECT_EQ(tasks[i]->paths[1].rfind(folder.path() + L"\\data\\", 0), 0u);
    }
    const Json::Value requests = RequestsTagged(tag);
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& request : requests) {
        const Json::Value form = FormOf(request);
        EXPECT_EQ(form["cutobj"].asString(), "0");
        EXPECT_EQ(form["alphamatting"].asString(), "1");
        EXPECT_EQ(form["lc"].asString(), "zh_CN");
        EXPECT_EQ(form["platform"].asString(), "windows");
        EXPECT_EQ(form["filetype"].asString(), "png");
    }
}

TEST_F(CutoutWorkerTest, GoodsSendCutobjOneAndAlphaFollowsTheSetting) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    AppConfig.alpha = 0;
    CCutoutWorker worker(collector.Slot());
    worker.AddTasks(MakeTasks(1, false));
    ASSERT_TRUE(worker.StartWork());
    ASSERT_TRUE(collector.WaitFor(1, 30000));
    EXPECT_TRUE(collector.results[0].ok);
    const Json::Value requests = RequestsTagged(tag);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(FormOf(requests[0])["cutobj"].asString(), "1");
    EXPECT_EQ(FormOf(requests[0])["alphamatting"].asString(), "0");
}

TEST_F(CutoutWorkerTest, TasksAddedDuringABatchRunAfterIt) {
    // The 0.3 s delay keeps the first batch busy when the second StartWork is called, so the new
    // tasks must queue behind it rather than run alongside.
    AppConfig.mattingUrl = ServiceUrl("slow", tag, "&delay=0.3");
    CCutoutWorker worker(collector.Slot());
    const auto first = Queue(worker, MakeTasks(2, true));
    ASSERT_TRUE(worker.StartWork());
    const auto second = Queue(worker, MakeTasks(2, true, 2));
    ASSERT_TRUE(worker.StartWork());
    ASSERT_TRUE(collector.WaitFor(4, 60000));
    const CutoutTask* expected[] = {first[0], first[1], second[0], second[1]};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(collector.results[i].task.get(), expected[i]);
}

TEST_F(CutoutWorkerTest, VanishedSourceGivesAFailedResult) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    CCutoutWorker worker(collector.Slot());
    auto tasks = MakeTasks(1, true);
    // The file goes after CreateTask has checked it, so the failure comes from the worker: the
    // task keeps only its source path and no request is sent.
    ASSERT_TRUE(DeleteFileW(pictures[0].c_str()));
    const auto queued = Queue(worker, std::move(tasks));
    ASSERT_TRUE(worker.StartWork());
    ASSERT_TRUE(collector.WaitFor(1, 30000));
    EXPECT_FALSE(collector.results[0].ok);
    EXPECT_EQ(collector.results[0].task.get(), queued[0]);
    EXPECT_EQ(queued[0]->paths.size(), 1u);
    EXPECT_EQ(RequestsTagged(tag).size(), 0u);
}

// The user left the pictures queued so far: the request under way is
// aborted, and none of them is sent afterwards, whatever starts next; the
// next start runs only what was queued after the cancel, at once.
TEST_F(CutoutWorkerTest, ACancelEndsTheWorkQueuedBeforeItForGood) {
    // The 120 s delay keeps the first request open so that Cancel meets it while it is under way.
    AppConfig.mattingUrl = ServiceUrl("slow", tag, "&delay=120");
    CCutoutWorker worker(collector.Slot());
    worker.AddTasks(MakeTasks(3, true));
    ASSERT_TRUE(worker.StartWork());
    // The request is recorded only once its body has arrived, which shows that sending has begun.
    ASSERT_TRUE(WaitForRequests(1));
    worker.Cancel();
    // Queued, then cancelled before any start.
    worker.AddTasks(MakeTasks(1, true, 3));
    worker.Cancel();
    // Each call is counted, including the one made with nothing running.
    EXPECT_EQ(worker.Cancels(), 2u);

    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    // Only picture 4 goes to the ok URL; its width of 20 and picture 0's 16 must be the only ones
    // the service saw.
    const auto next = Queue(worker, MakeTasks(1, true, 4));
    ASSERT_TRUE(worker.StartWork());
    ASSERT_TRUE(collector.WaitFor(1, 30000));
    EXPECT_EQ(collector.results[0].task.get(), next[0]);
    EXPECT_TRUE(collector.results[0].ok);
    // Pictures 0 (aborted) and 4, told apart by their widths.
    EXPECT_EQ(matting_test::RequestedWidths(RequestsTagged(tag)), (std::vector<int>{16, 20}));
    // A single file, picture 4's result, so the aborted request wrote nothing.
    EXPECT_EQ(DataFiles(), 1u);
}

// Each failing reply runs as a batch of its own to show that the worker carries on after it;
// mb=300 puts the huge reply far over the 64 MiB limit. The final ok task is the fifth result.
TEST_F(CutoutWorkerTest, MalformedAndHugeRepliesDoNotEndTheWorker) {
    CCutoutWorker worker(collector.Slot());
    const char* cases[] = {"result-string", "image-object", "invalid-json", "huge"};
    for (const char* replyCase : cases) {
        AppConfig.mattingUrl = ServiceUrl(replyCase, tag, "&mb=300");
        const size_t before = collector.results.size();
        worker.AddTasks(MakeTasks(1, true));
        ASSERT_TRUE(worker.StartWork());
        ASSERT_TRUE(collector.WaitFor(before + 1, 60000)) << replyCase;
        EXPECT_FALSE(collector.results.back().ok) << replyCase;
    }
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    worker.AddTasks(MakeTasks(1, true));
    ASSERT_TRUE(worker.StartWork());
    ASSERT_TRUE(collector.WaitFor(5, 30000));
    EXPECT_TRUE(collector.results.back().ok);
}

// StopWorker deletes even the result files of tasks already reported, and it deletes the two
// queued tasks it never ran, so only the two the collector owns stay alive; once the worker is
// gone, no thread of its own remains.
TEST_F(CutoutWorkerTest, StopLeavesNoResultFileAndNoThread) {
    const int threadsBefore = ThreadCount();
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    {
        CCutoutWorker worker(collector.Slot());
        worker.AddTasks(MakeTasks(2, true));
        ASSERT_TRUE(worker.StartWork());
        ASSERT_TRUE(collector.WaitFor(2, 30000));
        EXPECT_EQ(DataFiles(), 2u);
        worker.AddTasks(MakeTasks(2, true, 2));  // queued, never started
        worker.StopWorker();
        EXPECT_EQ(DataFiles(), 0u);
        EXPECT_EQ(CutoutTask::LiveCount(), tasksBefore + 2);  // the two reported ones
    }
    EXPECT_LE(ThreadCount(), threadsBefore);
}

// The program closes while the service holds its reply back far longer than
// the test may take: the stop aborts the request, reports nothing and leaves
// no result file.
TEST_F(CutoutWorkerTest, StopAbortsTheRequestUnderWay) {
    // The stop runs on a second thread, so the test can time it against kLimitMs instead of
    // hanging for the full 120 s stall if the abort does not happen.
    constexpr int kStallSeconds = 120;
    constexpr DWORD kLimitMs = 30000;
    AppConfig.mattingUrl = ServiceUrl("slow", tag, "&delay=" + std::to_string(kStallSeconds));
    auto worker = std::make_unique<CCutoutWorker>(collector.Slot());
    worker->AddTasks(MakeTasks(2, true));
    ASSERT_TRUE(worker->StartWork());
    ASSERT_TRUE(WaitForRequests(1));

    core::UniqueHandle stopped(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread closing([&] {
        worker->StopWorker();
        SetEvent(stopped.get());
    });
    const bool returned = WaitForSingleObject(stopped.get(), kLimitMs) == WAIT_OBJECT_0;
    closing.join();
    EXPECT_TRUE(returned) << "the stop waited for the service's reply";
    // Destroying the worker before pumping shows that no WM_CUTOUT_DONE was posted, either for the
    // aborted task or for the unsent one.
    worker.reset();
    collector.Pump();
    EXPECT_TRUE(collector.results.empty());
    EXPECT_EQ(DataFiles(), 0u);
    EXPECT_EQ(RequestsTagged(tag).size(), 1u);  // the second task was never sent
}

// Two programs at once share the data folder (a second start while the
// first one ends): the first one's stop deletes its own results only, a third
// one's start purges nothing, and the last one's stop purges the folder.
TEST_F(CutoutWorkerTest, AStopOrAStartLeavesTheResultsOfAnotherLiveWorker) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    auto first = std::make_unique<CCutoutWorker>(collector.Slot());
    auto second = std::make_unique<CCutoutWorker>(collector.Slot());
    first->AddTasks(MakeTasks(1, true));
    ASSERT_TRUE(first->StartWork());
    ASSERT_TRUE(collector.WaitFor(1, 30000));
    second->AddTasks(MakeTasks(1, true, 1));
    ASSERT_TRUE(second->StartWork());
    ASSERT_TRUE(collector.WaitFor(2, 30000));
    // The last path of each reported task is its result file, so each worker's own file can be
    // checked apart from the other's.
    const std::wstring mine = collector.results[0].task->paths.back();
    const std::wstring theirs = collector.results[1].task->paths.back();
    ASSERT_NE(mine, theirs);
    // A file an earlier run left behind.
    const std::wstring leftOver = CCutoutWorker::ResultPath(1);
    ASSERT_TRUE(testing_support::WriteFileBytes(leftOver, "old"));

    first.reset();
    EXPECT_FALSE(PathFileExistsW(mine.c_str()));
    EXPECT_TRUE(PathFileExistsW(theirs.c_str()));
    EXPECT_TRUE(PathFileExistsW(leftOver.c_str()));

    CCutoutWorker(collector.Slot()).StopWorker();  // a start that ends at once
    EXPECT_TRUE(PathFileExistsW(theirs.c_str()));
    EXPECT_TRUE(PathFileExistsW(leftOver.c_str()));

    second.reset();
    EXPECT_EQ(DataFiles(), 0u);
}

// Another program opens the data folder for itself just as a worker starts
// (as a question whether the folder is in use would): the worker's hold
// stands all the same, so another program's start and stop leave its result.
TEST_F(CutoutWorkerTest, AProgramOpeningTheFolderAsAWorkerStartsLeavesItsHold) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    auto worker = std::make_unique<CCutoutWorker>(collector.Slot());
    worker->AddTasks(MakeTasks(1, true));
    const std::wstring data = CCutoutWorker::ResultFolder();
    // The folder must exist before CreateFileW can open it; FILE_FLAG_BACKUP_SEMANTICS is needed
    // to open a directory handle, and share mode 0 asks for exclusive access.
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    {
        const core::UniqueFile alone(CreateFileW(data.c_str(), FILE_LIST_DIRECTORY, 0, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_TRUE(alone);
        ASSERT_TRUE(worker->StartWork());
    }
    ASSERT_TRUE(collector.WaitFor(1, 30000));
    ASSERT_TRUE(collector.results[0].ok);
    const std::wstring result = collector.results[0].task->paths.back();

    // With the first worker's hold still open, this throwaway worker's stop must not purge its
    // result.
    CCutoutWorker(collector.Slot()).StopWorker();
    EXPECT_TRUE(PathFileExistsW(result.c_str()));
    worker.reset();
    EXPECT_EQ(DataFiles(), 0u);
}

// A purge and a hold never overlap: a hold asked for while a purge runs
// waits for its end, and no purge runs while a hold is open.
TEST_F(CutoutWorkerTest, APurgeKeepsHoldsWaitingAndAHoldKeepsPurgesOut) {
    const std::wstring data = CCutoutWorker::ResultFolder();
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    CDataFolderUse use;
    core::UniqueHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread holding;
    bool heldDuringThePurge = true;
    // The callback starts a thread that asks for a hold and gives it half a second; the hold must
    // not arrive within that time, but must arrive once the purge has returned.
    EXPECT_TRUE(CDataFolderUse::PurgeUnlessHeld(data, [&] {
        holding = std::thread([&] {
            if (use.Hold(data)) SetEvent(held.get());
        });
        heldDuringThePurge = WaitForSingleObject(held.get(), 500) == WAIT_OBJECT_0;
    }));
    EXPECT_FALSE(heldDuringThePurge);
    EXPECT_EQ(WaitForSingleObject(held.get(), 30000), WAIT_OBJECT_0);
    holding.join();
    ASSERT_TRUE(use.Held());

    int purges = 0;
    // With the hold open, PurgeUnlessHeld returns false without calling its callback; after
    // Release it calls it exactly once.
    EXPECT_FALSE(CDataFolderUse::PurgeUnlessHeld(data, [&] { ++purges; }));
    EXPECT_EQ(purges, 0);
    use.Release();
    EXPECT_TRUE(CDataFolderUse::PurgeUnlessHeld(data, [&] { ++purges; }));
    EXPECT_EQ(purges, 1);
}

// A worker that cannot hold the folder would write results that any purge
// may take: its tasks fail before their requests.
TEST_F(CutoutWorkerTest, AWorkerWithoutItsHoldSendsNothingAndWritesNothing) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    // A folder where the lock file goes.
    ASSERT_TRUE(CreateDirectoryW((CCutoutWorker::ResultFolder() + L".lock").c_str(), nullptr));
    CCutoutWorker worker(collector.Slot());
    worker.AddTasks(MakeTasks(2, true));
    ASSERT_TRUE(worker.StartWork());
    ASSERT_TRUE(collector.WaitFor(2, 30000));
    for (const auto& result : collector.results) EXPECT_FALSE(result.ok);
    EXPECT_EQ(RequestsTagged(tag).size(), 0u);
    EXPECT_EQ(DataFiles(), 0u);
    EXPECT_NE(Log().find("data folder: no hold"), std::string::npos);
}

// Both starters leave the worker without a running thread. StartWork fails and deletes the tasks
// queued before it at once, and tasks added later are deleted by StopWorker or the destructor.
// None is ever posted or sent.
TEST_F(CutoutWorkerTest, WithoutAThreadStartWorkFailsAndNothingLeaks) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    const struct {
        const char* name;
        CCutoutWorker::ThreadStarter start;
    } cases[] = {{"no thread", &StartNoThread}, {"thread ended", &StartEndedThread}};
    for (const auto& c : cases) {
        {
            CCutoutWorker worker(collector.Slot(), c.start);
            worker.AddTasks(MakeTasks(2, true));
            EXPECT_FALSE(worker.StartWork()) << c.name;
            EXPECT_EQ(CutoutTask::LiveCount(), tasksBefore) << c.name;
            worker.AddTasks(MakeTasks(2, true));
            worker.StopWorker();
            EXPECT_EQ(CutoutTask::LiveCount(), tasksBefore) << c.name;
            worker.AddTasks(MakeTasks(1, true));
        }
        EXPECT_EQ(CutoutTask::LiveCount(), tasksBefore) << c.name;
        collector.Pump();
        EXPECT_TRUE(collector.results.empty()) << c.name;
    }
    EXPECT_EQ(RequestsTagged(tag).size(), 0u);
    EXPECT_NE(Log().find("cut-out worker: no thread (error 8)"), std::string::npos);
}

// The slot getter throws on its second call, when the second task's result is about to be posted.
// That ends the batch, deletes the second and third tasks without a report and leaves the third
// unsent. A later batch runs normally, so two results and two live tasks remain.
TEST_F(CutoutWorkerTest, ABatchThatFailsPartWayDeletesItsUnreportedTasksAndTheWorkerGoesOn) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    std::atomic<int> asked{0};
    CCutoutWorker worker([this, &asked]() -> CPostSlot& {
        if (++asked == 2) throw std::runtime_error("owner window lost");
        return collector.Slot()();
    });
    const auto first = Queue(worker, MakeTasks(3, true));
    ASSERT_TRUE(worker.StartWork());
    ASSERT_TRUE(collector.WaitFor(1, 30000));
    // Taken as a batch of its own, after the failing one.
    const auto next = Queue(worker, MakeTasks(1, true, 3));
    ASSERT_TRUE(worker.StartWork());
    ASSERT_TRUE(collector.WaitFor(2, 30000));
    EXPECT_EQ(collector.results[0].task.get(), first[0]);
    EXPECT_EQ(collector.results[1].task.get(), next[0]);
    EXPECT_EQ(CutoutTask::LiveCount(), tasksBefore + 2);
    EXPECT_EQ(RequestsTagged(tag).size(), 3u);  // the third task was never sent
    EXPECT_NE(Log().find("cut-out batch failed: owner window lost"), std::string::npos);
}

TEST_F(CutoutWorkerTest, ResultsThatCannotBePostedAreDeletedByTheWorker) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    // A window created and then destroyed gives a handle that posts can no longer reach, alongside
    // the null handle of the first case.
    const HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    const HWND owners[] = {nullptr, gone};
    for (const HWND owner : owners) {
        core::UniqueHandle lastAsked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::atomic<int> asked{0};
        CPostSlot slot;
        slot.Open(owner);
        CCutoutWorker worker([&]() -> CPostSlot& {
            if (++asked == 2) SetEvent(lastAsked.get());
            return slot;
        });
        worker.AddTasks(MakeTasks(2, true));
        ASSERT_TRUE(worker.StartWork());
        // The getter's second call comes for the second task's result; after it, stopping must
        // leave no task alive, so the worker deletes every result it could not post.
        ASSERT_EQ(WaitForSingleObject(lastAsked.get(), 60000), WAIT_OBJECT_0);
        worker.StopWorker();
        EXPECT_EQ(CutoutTask::LiveCount(), tasksBefore) << (owner ? "destroyed window" : "no window");
    }
    collector.Pump();
    EXPECT_TRUE(collector.results.empty());
}

}  // namespace
