/*
 * Runs cut-out requests on one background thread. The UI thread queues tasks under a mutex and
 * sets a manual-reset work event; the thread then swaps out the whole queue as one batch, together
 * with the cancel count at that moment. Each task is sent only if the folder hold was taken. On
 * success its result path is appended, and the task is posted to the owner slot unless the worker
 * is quitting or a cancel has raised the count since the batch was taken. StopWorker joins the
 * thread before deleting results, because written_ and folderUse_ belong to the thread until it
 * ends.
 */
#include "app/cutout/CutoutWorker.h"

#include "app/cutout/CutoutClient.h"
#include "app/ui/PostSlot.h"
#include "core/base/Base64.h"
#include "core/base/Log.h"
#include "core/base/TextConvert.h"
#include "core/base/Utilities.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"
#include "core/config/LangFile.h"
#include "core/config/MessageKeys.h"
#include "core/config/OemConfig.h"
#include "services/Update.h"
#include "services/UserSession.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <iterator>
#include <memory>

// Reads the entry as wide text and converts it to UTF-8 for Base64Decode. The decoded bytes then
// go through BytesToCString and come back out in the thread's ANSI code page.
std::string MattingSignKey() {
    const std::string value = WideToString(GetLangStringB64(MsgKeyOvxApiKey), CP_UTF8);
    const std::string bytes = Base64Decode(value);
    return WideToString(BytesToCString(bytes.data(), bytes.size()), CP_THREAD_ACP);
}

namespace {

std::string Ansi(const std::wstring& text) { return WideToString(text, CP_THREAD_ACP); }

// Runs while the mutex is held.
class MutexLock {
public:
    // Waits with no timeout. The return value is not checked, so an abandoned mutex, which still
    // grants ownership, is taken the same way.
    explicit MutexLock(HANDLE mutex) : mutex_(mutex) { WaitForSingleObject(mutex_, INFINITE); }
    ~MutexLock() { ReleaseMutex(mutex_); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    HANDLE mutex_;  // not owned
};

}  // namespace

// Both events start unsignalled and are manual-reset. The purge at the end clears what an earlier
// run left, and only while no program holds the result folder.
CCutoutWorker::CCutoutWorker(std::function<CPostSlot&()> ownerSlot, ThreadStarter startThread)
    : ownerSlot_(std::move(ownerSlot)),
      mutex_(CreateMutexW(nullptr, FALSE, nullptr)),
      workEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    queue_.reserve(1);
    // Without its mutex or events the thread could not wait for work, so it
    // is not started either.
    if (mutex_ && workEvent_ && stopEvent_) thread_.reset(startThread(&CCutoutWorker::ThreadProc, this));
    if (!thread_) WriteLogLine(L"cut-out worker: no thread (error %lu)", GetLastError());
    (void)CDataFolderUse::PurgeUnlessHeld(ResultFolder(), &PurgeDataFolder);
}

CCutoutWorker::~CCutoutWorker() { StopWorker(); }

// With prune, files that are gone are popped from the back until one exists or none is left. For
// example, {source, result} with the result deleted becomes {source} and returns the source.
// Without prune, the last path is returned whether or not its file exists.
std::wstring CutoutTask::GetLastExistingPath(bool prune) {
    while (prune && !paths.empty() && !PathFileExistsW(paths.back().c_str())) paths.pop_back();
    return paths.empty() ? std::wstring() : paths.back();
}

// Needs two paths because [0] is the source and a result is only ever appended after it, so a lone
// source gives empty even when its file exists.
std::wstring CutoutTask::ExistingResult() const {
    if (paths.size() < 2 || !PathFileExistsW(paths.back().c_str())) return {};
    return paths.back();
}

HANDLE CCutoutWorker::StartThread(LPTHREAD_START_ROUTINE entry, void* param) {
    return CreateThread(nullptr, 0, entry, param, 0, nullptr);
}

std::unique_ptr<CutoutTask> CCutoutWorker::CreateTask(bool isPortrait, DuiLib::CControlUI* row,
                                                      const std::wstring& sourcePath) {
    if (!row || !PathFileExistsW(sourcePath.c_str())) return nullptr;
    auto task = std::make_unique<CutoutTask>();
    task->isPortrait = isPortrait ? 1 : 0;
    task->row = row;
    task->paths.push_back(sourcePath);
    task->id = static_cast<int64_t>(GetTimeMicros());
    return task;
}

// Appends without signalling; nothing runs until StartWork sets the work event.
void CCutoutWorker::AddTasks(std::vector<std::unique_ptr<CutoutTask>> tasks) {
    MutexLock lock(mutex_.get());
    queue_.insert(queue_.end(), std::make_move_iterator(tasks.begin()), std::make_move_iterator(tasks.end()));
}

bool CCutoutWorker::StartWork() {
    // With no live thread nothing would ever take the queue, so its tasks are deleted here instead
    // of staying queued.
    if (!ThreadRunning()) {
        DropQueue();
        return false;
    }
    // The folder is created before the thread is woken, since each result file is written into it.
    SHCreateDirectoryExW(nullptr, ResultFolder().c_str(), nullptr);
    SetEvent(workEvent_.get());
    return true;
}

void CCutoutWorker::Cancel() {
    Batch dropped;  // deleted here, outside the lock
    MutexLock lock(mutex_.get());
    // Because the count is raised under the same mutex TakeQueue reads it under, a batch taken
    // later holds none of these tasks. A batch already taken sees the new count at its next
    // Stopping check and sends nothing more.
    ++cancels_;
    dropped.tasks.swap(queue_);
}

void CCutoutWorker::StopWorker() {
    // quit is set before the stop event, so the thread sees it whether it is waiting or between
    // tasks. The join must finish before DeleteResults touches written_ and folderUse_.
    const bool hadThread = static_cast<bool>(thread_);
    if (hadThread) {
        quit = 1;
        SetEvent(stopEvent_.get());
        WaitForSingleObject(thread_.get(), INFINITE);
        thread_.reset();
    }
    DropQueue();
    // Without a thread no batch ever ran, so no hold or result exists to delete.
    if (hadThread) DeleteResults();
}

void CCutoutWorker::DeleteResults() {
    // Released first, since this worker's own shared lock would otherwise make PurgeUnlessHeld
    // skip the purge.
    folderUse_.Release();
    for (const std::wstring& path : written_) DeleteFileW(path.c_str());
    written_.clear();
    (void)CDataFolderUse::PurgeUnlessHeld(ResultFolder(), &PurgeDataFolder);
}

std::wstring CCutoutWorker::ResultFolder() { return JoinPath(UserDataFolder, L"data"); }

// For example, micros 42 gives the file 42 in the result folder, with no extension.
std::wstring CCutoutWorker::ResultPath(int64_t micros) { return JoinPath(ResultFolder(), std::to_wstring(micros)); }

bool CCutoutWorker::ThreadRunning() const {
    // A zero timeout returns WAIT_TIMEOUT only while the thread handle is unsignalled, meaning the
    // thread has not exited.
    return thread_ && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT;
}

DWORD WINAPI CCutoutWorker::ThreadProc(void* param) {
    // Nothing may leave the thread; StopWorker joins it whatever happened.
    try {
        static_cast<CCutoutWorker*>(param)->WorkerRun();
    } catch (...) {
        LogCurrentException(L"cut-out worker");
        return 1;
    }
    return 0;
}

void CCutoutWorker::WorkerRun() {
    const HANDLE events[] = {workEvent_.get(), stopEvent_.get()};
    while (!quit) {
        // Index 0 is the work event; the stop event or a failed wait ends the thread.
        const DWORD signalled = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (signalled != WAIT_OBJECT_0) {
            ResetEvent(stopEvent_.get());
            return;
        }
        // Reset before the queue is taken, so a StartWork that sets the event after the take still
        // wakes the thread for another round.
        ResetEvent(workEvent_.get());
        // A batch that fails part-way (no memory, a throwing owner callback)
        // loses only its own unreported tasks, which its list deletes; the
        // worker waits for the next batch.
        try {
            RunBatch(TakeQueue());
        } catch (...) {
            LogCurrentException(L"cut-out batch");
        }
        Sleep(1);
    }
}

CCutoutWorker::Batch CCutoutWorker::TakeQueue() {
    Batch taken;
    MutexLock lock(mutex_.get());
    taken.tasks.swap(queue_);
    // Read under the mutex that Cancel raises it under, so the count matches exactly the tasks
    // swapped out.
    taken.cancels = cancels_.load();
    return taken;
}

void CCutoutWorker::DropQueue() {
    const Batch dropped = TakeQueue();  // deleted here, outside the lock
}

void CCutoutWorker::RunBatch(Batch batch) {
    // A result is written only under the hold, where no purge takes it;
    // without one, every task fails before its request.
    const bool held = batch.tasks.empty() || folderUse_.Hold(ResultFolder());
    // Tasks not run when the batch stops early are deleted with `batch`.
    for (auto& task : batch.tasks) {
        // Checked before each task, so a cancel or quit also stops a batch between requests, not
        // only through the request's stop callback.
        if (Stopping(batch.cancels)) return;
        const std::wstring resultPath = ResultPath(static_cast<int64_t>(GetTimeMicros()));
        const bool ok = held && RunTask(*task, resultPath, batch.cancels);
        if (ok) {
            // Recorded even though the task passes to the receiver, so StopWorker still deletes
            // the file.
            written_.push_back(resultPath);
            task->paths.push_back(resultPath);
        }
        Report(std::move(task), ok, batch.cancels);
    }
}

void CCutoutWorker::Report(std::unique_ptr<CutoutTask> task, bool ok, uint32_t cancels) {
    // A stopping worker or a cancelled batch reports nothing: the task is deleted here.
    if (Stopping(cancels)) return;
    (void)ownerSlot_().Post(WM_CUTOUT_DONE, std::move(task), ok ? 1 : 0);
}

bool CCutoutWorker::RunTask(CutoutTask& task, const std::wstring& resultPath, uint32_t cancels) {
    // Nothing a single request throws (a malformed or huge reply, memory
    // exhaustion) may end the worker: such a task is a failed one.
    try {
        // CreateTask always pushes the source first, so paths.front() is the picture to send.
        const std::wstring source = task.paths.empty() ? std::wstring() : task.paths.front();
        auto client = std::make_unique<CCutoutClient>();
        client->lc = "zh_CN";
        client->platform = "windows";
        client->signKey = MattingSignKey();
        const UserSession session = CopyUserSession();
        client->product_id = std::to_string(session.productId);
        client->partner_id = Ansi(OemConfig.partnerId);
        client->uid = Ansi(session.machineCode);
        client->version = Ansi(g_Update.GetVersion());
        // An anonymous session sends an empty user name.
        client->username = session.loggedIn ? Ansi(session.id) : std::string();
        client->adid = Ansi(InstallAdId);
        client->quality = AppConfig.heightQualityJPG ? 100 : 70;
        // Captures this batch's cancel count, so SendFile can abort mid-request once a cancel or
        // quit makes Stopping true.
        client->stopRequested = [this, cancels] { return Stopping(cancels); };

        CutoutOptions options;
        options.cutobj = task.isPortrait ? 0 : 1;
        options.alphamatting = AppConfig.alpha ? 1 : 0;
        return client->SendFile(source, "png", &options, resultPath);
    } catch (...) {
        LogCurrentException(L"cut-out request");
        return false;
    }
}
