#include "core/net/CurlGlobal.h"

#include "core/base/Log.h"

namespace core {

namespace {

// The ready event of a kWhenReleased init, null otherwise: read by every
// thread that makes an easy handle.
std::atomic<HANDLE> g_initReady{nullptr};
// The kWhenReleased object whose init has not started yet, and the thread
// that made it.
std::atomic<CurlGlobal*> g_waiting{nullptr};
std::atomic<DWORD> g_ownerThread{0};

// Releases the init when the caller is the thread that would release it
// later (it must not wait for itself), then waits for it.
void WaitForInit() noexcept {
    const HANDLE ready = g_initReady;
    if (!ready) return;
    if (GetCurrentThreadId() == g_ownerThread) ReleaseCurlInit();
    WaitForSingleObject(ready, INFINITE);
}

}  // namespace

CurlGlobal::CurlGlobal(Start start) noexcept {
    if (start == Start::kWhenReleased) {
        ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (ready_) {
            g_ownerThread = GetCurrentThreadId();
            g_initReady = ready_.get();
            g_waiting = this;
            return;
        }
    }
    Init();
    if (!ok_) DebugTrace(L"curl_global_init return code err.\n");
}

CurlGlobal::~CurlGlobal() {
    // Threads may wait for an init nobody released.
    ReleaseCurlInit();
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
    g_initReady = nullptr;
    if (ok_) curl_global_cleanup();
}

bool CurlGlobal::ok() const noexcept {
    if (ready_) WaitForInit();
    return ok_;
}

void CurlGlobal::StartInit() noexcept {
    thread_.reset(CreateThread(nullptr, 0, &CurlGlobal::InitThread, this, 0, nullptr));
    if (thread_) return;
    Init();
    SetEvent(ready_.get());
}

// Writes no trace line: the start-up may switch tracing on meanwhile, and
// a failed init shows in every request.
DWORD WINAPI CurlGlobal::InitThread(void* self) noexcept {
    auto* global = static_cast<CurlGlobal*>(self);
    global->Init();
    SetEvent(global->ready_.get());
    return 0;
}

void CurlGlobal::Init() noexcept { ok_ = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; }

void ReleaseCurlInit() noexcept {
    if (CurlGlobal* global = g_waiting.exchange(nullptr)) global->StartInit();
}

CURL* NewCurlEasy() noexcept {
    WaitForInit();
    return curl_easy_init();
}

}  // namespace core
