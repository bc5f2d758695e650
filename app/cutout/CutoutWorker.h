// The cut-out worker: one background thread that sends queued pictures to
// the matting service one after the other and posts each outcome through the
// owner window's slot (app/ui/PostSlot.h) as WM_CUTOUT_DONE (wParam: the
// CutoutTask, which passes to the receiver; lParam: 1 when the cut-out was
// written to the task's last path).
//
// UI thread: CreateTask for each picture, AddTasks, StartWork; Cancel when
// the user leaves the pictures queued so far; StopWorker once at the end.
// Tasks belong to the worker from AddTasks until they are posted; a task that
// is not posted (cancelled, quit, failed post, a failure of its batch, no
// worker thread) is deleted by the worker. The receiver takes the posted
// task with TakePosted<CutoutTask> (app/ui/PostOwned.h) and deletes it.
//
// A cancel is for good: no task queued before it is sent after it, whatever
// is started next, since each one is a picture the user removed and would
// cost the user's quota. Cancel and StopWorker abort the request under way,
// so a program that closes during a long cut-out ends at once, and a new
// batch does not wait behind the old one. The results go into the user data
// folder's "data" folder, which every program shares: each worker holds its
// use while it works and deletes its own results when it stops, and the
// whole folder (what an earlier run left, at the start too) is purged only
// while nobody holds it (DataFolderUse.h).
#pragma once

#include "app/cutout/DataFolderUse.h"
#include "app/ui/AppMessages.h"
#include "core/base/Handles.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DuiLib {
class CControlUI;
}
class CPostSlot;

struct CutoutTask {
    CutoutTask() noexcept { ++alive; }
    ~CutoutTask() { --alive; }
    CutoutTask(const CutoutTask&) = delete;
    CutoutTask& operator=(const CutoutTask&) = delete;

    // Tasks alive in the process, so that tests can see that none leaks.
    [[nodiscard]] static int LiveCount() noexcept { return alive.load(); }

    // The last of `paths` (the result after a success, else the source).
    // With `prune`, paths whose files are gone are dropped from the end
    // first; empty when none is left.
    [[nodiscard]] std::wstring GetLastExistingPath(bool prune);
    // The result file the worker appended, while it exists; empty when the
    // task failed or its result is gone (deleted, or purged by a program
    // that did not see this one's hold).
    [[nodiscard]] std::wstring ExistingResult() const;

    uint8_t isPortrait = 0;           // portrait, card and portrait batch: cutobj 0
    uint32_t kind = 0;                // the main window's mode, set by the creator
    std::wstring name;                // the creator's tag, also kept by `row`
    DuiLib::CControlUI* row = nullptr;  // not owned
    std::vector<std::wstring> paths;  // [0] the source; the result appended on success
    int64_t id = 0;

private:
    static inline std::atomic<int> alive{0};
};

// The matting request's HMAC key, from the language entry that holds it as
// base64 text.
std::string MattingSignKey();

class CCutoutWorker {
public:
    // Starts the worker's thread at `entry` with `param`; the handle, or null
    // when no thread could be made. CreateThread unless a test stands in.
    using ThreadStarter = HANDLE (*)(LPTHREAD_START_ROUTINE entry, void* param);

    // `ownerSlot` gives the slot of the window that receives the results; it
    // is asked at every post, on the worker's thread, and outlives the worker.
    explicit CCutoutWorker(std::function<CPostSlot&()> ownerSlot, ThreadStarter startThread = &StartThread);
    ~CCutoutWorker();
    CCutoutWorker(const CCutoutWorker&) = delete;
    CCutoutWorker& operator=(const CCutoutWorker&) = delete;

    // A new task, or null when `row` is null or the file does not exist.
    [[nodiscard]] static std::unique_ptr<CutoutTask> CreateTask(bool isPortrait, DuiLib::CControlUI* row,
                                                                const std::wstring& sourcePath);
    // Queues the tasks in their order; the worker owns them from here on.
    void AddTasks(std::vector<std::unique_ptr<CutoutTask>> tasks);
    // Lets the thread run the tasks queued so far. False when the worker has
    // no thread: the queued tasks are then deleted, none is reported.
    [[nodiscard]] bool StartWork();
    // Drops every task queued so far, the running batch's included: none of
    // them is sent or reported from now on.
    void Cancel();
    [[nodiscard]] uint32_t Cancels() const noexcept { return cancels_.load(); }
    void StopWorker();

    // The result file of a task started at `micros`, and their folder.
    static std::wstring ResultPath(int64_t micros);
    static std::wstring ResultFolder();

private:
    using TaskList = std::vector<std::unique_ptr<CutoutTask>>;

    // The tasks queued so far, and the count of cancels when they were taken.
    struct Batch {
        TaskList tasks;
        uint32_t cancels = 0;
    };

    static HANDLE StartThread(LPTHREAD_START_ROUTINE entry, void* param);
    static DWORD WINAPI ThreadProc(void* param);
    void WorkerRun();
    [[nodiscard]] Batch TakeQueue();
    void DropQueue();
    // Deletes this worker's results, then every file of the folder unless
    // another program holds it.
    void DeleteResults();
    void RunBatch(Batch batch);
    void Report(std::unique_ptr<CutoutTask> task, bool ok, uint32_t cancels);
    [[nodiscard]] bool RunTask(CutoutTask& task, const std::wstring& resultPath, uint32_t cancels);
    // Whether the worker quits or a batch taken at `cancels` was cancelled.
    [[nodiscard]] bool Stopping(uint32_t cancels) const { return quit.load() || cancels_.load() != cancels; }
    [[nodiscard]] bool ThreadRunning() const;

    std::function<CPostSlot&()> ownerSlot_;
    core::UniqueHandle thread_;
    core::UniqueHandle mutex_;
    std::atomic<uint8_t> quit{0};
    // Cancels so far; changed only with mutex_ held, so a batch taken from
    // the queue either holds no task of a cancel or sees that cancel.
    std::atomic<uint32_t> cancels_{0};
    core::UniqueHandle workEvent_;  // manual reset
    core::UniqueHandle stopEvent_;  // manual reset
    TaskList queue_;                // guarded by mutex_
    // On the worker's thread until it has ended: the result files written,
    // and the hold on the folder they are in, from the first batch on.
    std::vector<std::wstring> written_;
    CDataFolderUse folderUse_;
};
