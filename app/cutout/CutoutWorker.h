// The cut-out worker: one background thread that sends queued pictures to
// the matting service one after the other and posts each outcome through the
// owner window's slot (app/ui/PostSlot.h) as WM_CUTOUT_DONE (wParam: the
// CutoutTask, which passes to the receiver; lParam: 1 when the cut-out was
// written to the task's last path).
//
// UI thread: CreateTask for each picture, AddTasks, StartWork; set `cancel`
// to drop the running batch; StopWorker once at the end. Tasks belong to the
// worker from AddTasks until they are posted; a task that is not posted
// (cancel, quit, failed post, a failure of its batch, no worker thread) is
// deleted by the worker. The receiver takes the posted task with
// TakePosted<CutoutTask> (app/ui/PostOwned.h) and deletes it.
//
// StopWorker aborts the request under way, so a program that closes during
// a long cut-out ends at once. The results go into the user data folder's
// "data" folder, which every program shares: each worker deletes its own
// results when it stops, and purges the whole folder (what an earlier run
// left, at the start too) only while no other program holds it
// (DataFolderUse.h).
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
    void StopWorker();

    // Drops the running batch; cleared by StartWork.
    std::atomic<uint8_t> cancel{0};

    // The result file of a task started at `micros`, and their folder.
    static std::wstring ResultPath(int64_t micros);
    static std::wstring ResultFolder();

private:
    using TaskList = std::vector<std::unique_ptr<CutoutTask>>;

    static HANDLE StartThread(LPTHREAD_START_ROUTINE entry, void* param);
    static DWORD WINAPI ThreadProc(void* param);
    void WorkerRun();
    [[nodiscard]] TaskList TakeQueue();
    void DropQueue();
    // Deletes this worker's results, then every file of the folder unless
    // another program holds it.
    void DeleteResults();
    void RunBatch(TaskList batch);
    void Report(std::unique_ptr<CutoutTask> task, bool ok);
    [[nodiscard]] bool RunTask(CutoutTask& task, const std::wstring& resultPath);
    [[nodiscard]] bool Stopping() const { return cancel.load() || quit.load(); }
    [[nodiscard]] bool ThreadRunning() const;

    std::function<CPostSlot&()> ownerSlot_;
    core::UniqueHandle thread_;
    core::UniqueHandle mutex_;
    std::atomic<uint8_t> quit{0};
    core::UniqueHandle workEvent_;  // manual reset
    core::UniqueHandle stopEvent_;  // manual reset
    TaskList queue_;                // guarded by mutex_
    // The result files written, on the worker's thread until it has ended.
    std::vector<std::wstring> written_;
    CDataFolderUse folderUse_;  // held from the first StartWork to the stop
};
