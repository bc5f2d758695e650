#include "app/CutoutWorker.h"
#include "core/AppConfig.h"
#include "core/AppContext.h"

#include "MattingService.h"
#include "TestSupport.h"

#include <shlwapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using matting_test::FormOf;
using matting_test::RequestsTagged;
using matting_test::ServiceUrl;
using matting_test::UniqueTag;
using testing_support::TempFolder;

// A hidden message-only window that keeps every WM_CUTOUT_DONE it gets.
class ResultCollector {
public:
    struct Result {
        CutoutTask* task;
        bool ok;
    };

    ResultCollector() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ResultCollector::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CutoutResultCollector";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ResultCollector() {
        DestroyWindow(window_);
        for (const auto& r : results) delete r.task;
    }

    HWND window() const { return window_; }

    // Pumps messages until `count` results arrived or `millis` passed.
    bool WaitFor(size_t count, DWORD millis) {
        const DWORD start = GetTickCount();
        while (results.size() < count) {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= millis) return false;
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
            self->results.push_back({reinterpret_cast<CutoutTask*>(wParam), lParam == 1});
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

// Stands for the list item a task belongs to; only its address matters.
DuiLib::CControlUI* FakeRow(int n) { return reinterpret_cast<DuiLib::CControlUI*>(static_cast<intptr_t>(0x1000 + n)); }

int ThreadCount() {
    core::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    return count;
}

class CutoutWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitEnvironment();
        UserDataFolder = folder.path();
        AppConfig.alpha = 1;
        AppConfig.heightQualityJPG = 0;
        for (int i = 0; i < 5; ++i) {
            pictures.push_back(folder.file(L"picture" + std::to_wstring(i) + L".png"));
            ASSERT_TRUE(matting_test::WriteTestPicture(pictures.back(), 16 + i, 12));
        }
    }

    std::vector<CutoutTask*> MakeTasks(size_t count, bool portrait, size_t first = 0) {
        std::vector<CutoutTask*> tasks;
        for (size_t i = first; i < first + count; ++i) {
            CutoutTask* task = CCutoutWorker::CreateTask(portrait, FakeRow(static_cast<int>(i)), pictures[i % 5]);
            EXPECT_NE(task, nullptr);
            tasks.push_back(task);
        }
        return tasks;
    }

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
};

TEST_F(CutoutWorkerTest, CreateTaskRefusesMissingFileOrRow) {
    EXPECT_EQ(CCutoutWorker::CreateTask(true, FakeRow(1), folder.file(L"gone.png")), nullptr);
    EXPECT_EQ(CCutoutWorker::CreateTask(true, nullptr, pictures[0]), nullptr);
    std::unique_ptr<CutoutTask> task(CCutoutWorker::CreateTask(true, FakeRow(1), pictures[0]));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->isPortrait, 1);
    EXPECT_EQ(task->kind, 0u);
    EXPECT_TRUE(task->name.empty());
    EXPECT_EQ(task->paths, std::vector<std::wstring>{pictures[0]});
    EXPECT_GT(task->id, 0);
}

TEST_F(CutoutWorkerTest, FiveTasksGiveFiveResultsInQueueOrder) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    CCutoutWorker worker([this] { return collector.window(); });
    const auto tasks = MakeTasks(5, true);
    worker.AddTasks(tasks);
    worker.StartWork();
    ASSERT_TRUE(collector.WaitFor(5, 60000));
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(collector.results[i].task, tasks[i]);
        EXPECT_TRUE(collector.results[i].ok);
        ASSERT_EQ(tasks[i]->paths.size(), 2u);
        EXPECT_EQ(tasks[i]->paths[0], pictures[i]);
        EXPECT_TRUE(PathFileExistsW(tasks[i]->paths[1].c_str()));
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
    CCutoutWorker worker([this] { return collector.window(); });
    worker.AddTasks(MakeTasks(1, false));
    worker.StartWork();
    ASSERT_TRUE(collector.WaitFor(1, 30000));
    EXPECT_TRUE(collector.results[0].ok);
    const Json::Value requests = RequestsTagged(tag);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(FormOf(requests[0])["cutobj"].asString(), "1");
    EXPECT_EQ(FormOf(requests[0])["alphamatting"].asString(), "0");
}

TEST_F(CutoutWorkerTest, TasksAddedDuringABatchRunAfterIt) {
    AppConfig.mattingUrl = ServiceUrl("slow", tag, "&delay=0.3");
    CCutoutWorker worker([this] { return collector.window(); });
    const auto first = MakeTasks(2, true);
    worker.AddTasks(first);
    worker.StartWork();
    const auto second = MakeTasks(2, true, 2);
    worker.AddTasks(second);
    worker.StartWork();
    ASSERT_TRUE(collector.WaitFor(4, 60000));
    const CutoutTask* expected[] = {first[0], first[1], second[0], second[1]};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(collector.results[i].task, expected[i]);
}

TEST_F(CutoutWorkerTest, VanishedSourceGivesAFailedResult) {
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    CCutoutWorker worker([this] { return collector.window(); });
    const auto tasks = MakeTasks(1, true);
    ASSERT_TRUE(DeleteFileW(pictures[0].c_str()));
    worker.AddTasks(tasks);
    worker.StartWork();
    ASSERT_TRUE(collector.WaitFor(1, 30000));
    EXPECT_FALSE(collector.results[0].ok);
    EXPECT_EQ(tasks[0]->paths.size(), 1u);
    EXPECT_EQ(RequestsTagged(tag).size(), 0u);
}

TEST_F(CutoutWorkerTest, CancelDuringARequestPostsNothingUntilTheNextStart) {
    AppConfig.mattingUrl = ServiceUrl("slow", tag, "&delay=1");
    CCutoutWorker worker([this] { return collector.window(); });
    worker.AddTasks(MakeTasks(3, true));
    worker.StartWork();
    // Wait until the first request reached the service, then cancel.
    const DWORD start = GetTickCount();
    while (RequestsTagged(tag).size() < 1 && GetTickCount() - start < 20000) Sleep(20);
    worker.cancel = 1;
    // The running request still completes and writes its result.
    while (DataFiles() < 1 && GetTickCount() - start < 30000) Sleep(20);
    EXPECT_EQ(DataFiles(), 1u);
    collector.WaitFor(1, 500);
    EXPECT_TRUE(collector.results.empty());

    const std::string tag2 = UniqueTag();
    AppConfig.mattingUrl = ServiceUrl("ok", tag2);
    const auto next = MakeTasks(1, true, 3);
    worker.AddTasks(next);
    worker.StartWork();
    ASSERT_TRUE(collector.WaitFor(1, 30000));
    EXPECT_EQ(collector.results[0].task, next[0]);
    EXPECT_TRUE(collector.results[0].ok);
    EXPECT_EQ(RequestsTagged(tag).size(), 1u);
}

TEST_F(CutoutWorkerTest, MalformedAndHugeRepliesDoNotEndTheWorker) {
    CCutoutWorker worker([this] { return collector.window(); });
    const char* cases[] = {"result-string", "image-object", "invalid-json", "huge"};
    for (const char* replyCase : cases) {
        AppConfig.mattingUrl = ServiceUrl(replyCase, tag, "&mb=300");
        const size_t before = collector.results.size();
        worker.AddTasks(MakeTasks(1, true));
        worker.StartWork();
        ASSERT_TRUE(collector.WaitFor(before + 1, 60000)) << replyCase;
        EXPECT_FALSE(collector.results.back().ok) << replyCase;
    }
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    worker.AddTasks(MakeTasks(1, true));
    worker.StartWork();
    ASSERT_TRUE(collector.WaitFor(5, 30000));
    EXPECT_TRUE(collector.results.back().ok);
}

TEST_F(CutoutWorkerTest, StopLeavesNoResultFileAndNoThread) {
    const int threadsBefore = ThreadCount();
    AppConfig.mattingUrl = ServiceUrl("ok", tag);
    {
        CCutoutWorker worker([this] { return collector.window(); });
        worker.AddTasks(MakeTasks(2, true));
        worker.StartWork();
        ASSERT_TRUE(collector.WaitFor(2, 30000));
        EXPECT_EQ(DataFiles(), 2u);
        worker.AddTasks(MakeTasks(2, true, 2));  // queued, never started
        worker.StopWorker();
        EXPECT_EQ(DataFiles(), 0u);
    }
    EXPECT_LE(ThreadCount(), threadsBefore);
}

}  // namespace
