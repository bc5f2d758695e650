/*
 * Runs cutout requests on one background thread. Callers build tasks with CreateTask, queue them
 * under the mutex with AddTasks and wake the thread with StartWork. The thread takes the whole
 * queue as a batch, sends each source file through a CCutoutClient and posts the finished task to
 * the owner window with WM_CUTOUT_DONE. A task belongs to the worker from AddTasks until that post
 * succeeds, then to the window; the worker deletes each task it does not post.
 */
#include "app/CutoutWorker.h"

#include "app/CutoutClient.h"
#include "core/AppConfig.h"
#include "core/AppContext.h"
#include "core/Base64.h"
#include "core/LangFile.h"
#include "core/MessageKeys.h"
#include "core/OemConfig.h"
#include "core/TextConvert.h"
#include "core/Utilities.h"
#include "services/Update.h"
#include "services/UserSession.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <memory>

// A language-file entry read as UTF-8 and Base64-decoded; the bytes are then turned back into text
// in the thread's ANSI code page.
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
    explicit MutexLock(HANDLE mutex) : mutex_(mutex) { WaitForSingleObject(mutex_, INFINITE); }
    ~MutexLock() { ReleaseMutex(mutex_); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    HANDLE mutex_;  // not owned
};

}  // namespace

CCutoutWorker::CCutoutWorker(std::function<HWND()> ownerWindow)
    : ownerWindow_(std::move(ownerWindow)),
      mutex_(CreateMutexW(nullptr, FALSE, nullptr)),
      workEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    queue_.reserve(1);
    // The thread starts at once and blocks in WorkerRun: both events are manual-reset and stay
    // unsignalled until StartWork or StopWorker sets one.
    thread_.reset(CreateThread(nullptr, 0, &CCutoutWorker::ThreadProc, this, 0, nullptr));
    PurgeDataFolder();
}

CCutoutWorker::~CCutoutWorker() { StopWorker(); }

CutoutTask* CCutoutWorker::CreateTask(bool isPortrait, DuiLib::CControlUI* row, const std::wstring& sourcePath) {
    // Null when the row is missing or the source file does not exist; otherwise the caller owns
    // the task until AddTasks.
    if (!row || !PathFileExistsW(sourcePath.c_str())) return nullptr;
    auto* task = new CutoutTask;
    task->isPortrait = isPortrait ? 1 : 0;
    task->row = row;
    task->paths.push_back(sourcePath);
    task->id = static_cast<int64_t>(GetTimeMicros());
    return task;
}

void CCutoutWorker::AddTasks(const std::vector<CutoutTask*>& tasks) {
    MutexLock lock(mutex_.get());
    queue_.insert(queue_.end(), tasks.begin(), tasks.end());
}

void CCutoutWorker::StartWork() {
    SHCreateDirectoryExW(nullptr, JoinPath(UserDataFolder, L"data").c_str(), nullptr);
    cancel = 0;
    SetEvent(workEvent_.get());
}

void CCutoutWorker::StopWorker() {
    if (!thread_) return;
    // quit ends the loop after the current batch, and the stop event wakes a thread still waiting.
    // After the join no other thread touches queue_, so it is emptied without the mutex.
    quit = 1;
    SetEvent(stopEvent_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
    for (CutoutTask* task : queue_) delete task;
    queue_.clear();
    queue_.shrink_to_fit();
    PurgeDataFolder();
}

std::wstring CCutoutWorker::ResultPath(int64_t micros) {
    return JoinPath(JoinPath(UserDataFolder, L"data"), std::to_wstring(micros));
}

DWORD WINAPI CCutoutWorker::ThreadProc(void* param) {
    // Nothing may leave the thread; a failure outside a request (no memory
    // for the batch list) ends the worker, and StopWorker still joins it.
    try {
        static_cast<CCutoutWorker*>(param)->WorkerRun();
    } catch (...) {
        return 1;
    }
    return 0;
}

void CCutoutWorker::WorkerRun() {
    const HANDLE events[] = {workEvent_.get(), stopEvent_.get()};
    while (!quit) {
        const DWORD signalled = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        // Any result but the work event (the stop event or a failed wait) ends the thread; the
        // stop event is reset first.
        if (signalled != WAIT_OBJECT_0) {
            ResetEvent(stopEvent_.get());
            return;
        }
        // Reset before the queue is read, so a StartWork that arrives while the batch runs is seen
        // at the next wait.
        ResetEvent(workEvent_.get());

        std::vector<CutoutTask*> batch;
        {
            MutexLock lock(mutex_.get());
            size_t taken = 0;
            // The queue is moved out under the mutex and worked on without it, so AddTasks is not
            // held up while requests run.
            for (; taken < queue_.size() && !Stopping(); ++taken) batch.push_back(queue_[taken]);
            // Tasks left behind by a cancel are dropped with the queue.
            for (size_t i = taken; i < queue_.size(); ++i) delete queue_[i];
            queue_.clear();
            queue_.shrink_to_fit();
        }

        size_t next = 0;
        for (; next < batch.size() && !Stopping(); ++next) {
            CutoutTask* task = batch[next];
            const std::wstring resultPath = ResultPath(static_cast<int64_t>(GetTimeMicros()));
            const bool ok = RunTask(*task, resultPath);
            if (ok) task->paths.push_back(resultPath);
            // Once stopping, no window is asked and the task is deleted; a failed post also leaves
            // the task with the worker.
            const HWND owner = Stopping() ? nullptr : ownerWindow_();
            if (!owner || !PostMessageW(owner, WM_CUTOUT_DONE, reinterpret_cast<WPARAM>(task), ok ? 1 : 0))
                delete task;
        }
        // Tasks the stop left unrun are deleted.
        for (; next < batch.size(); ++next) delete batch[next];
        Sleep(1);
    }
}

bool CCutoutWorker::RunTask(CutoutTask& task, const std::wstring& resultPath) {
    // Nothing a single request throws (a malformed or huge reply, memory
    // exhaustion) may end the worker: such a task is a failed one.
    try {
        const std::wstring source = task.paths.empty() ? std::wstring() : task.paths.front();
        auto client = std::make_unique<CCutoutClient>();
        client->lc = "zh_CN";
        client->platform = "windows";
        client->signKey = MattingSignKey();
        client->product_id = std::to_string(g_UserSession.productId);
        client->partner_id = Ansi(OemConfig.partnerId);
        client->uid = Ansi(g_UserSession.machineCode);
        client->version = Ansi(g_Update.GetVersion());
        client->username = g_UserSession.loggedIn ? Ansi(g_UserSession.id) : std::string();
        client->adid = Ansi(InstallAdId);
        client->quality = AppConfig.heightQualityJPG ? 100 : 70;

        CutoutOptions options;
        options.cutobj = task.isPortrait ? 0 : 1;
        options.alphamatting = AppConfig.alpha ? 1 : 0;
        return client->SendFile(source, "png", &options, resultPath);
    } catch (...) {
        return false;
    }
}
