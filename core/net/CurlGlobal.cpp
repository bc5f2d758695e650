#include "core/net/CurlGlobal.h"

#include "core/base/Log.h"

namespace core {

namespace {

// The ready event of a background init, null otherwise: read by every
// thread that makes an easy handle.
std::atomic<HANDLE> g_initReady{nullptr};

}  // namespace

CurlGlobal::CurlGlobal(Start start) noexcept {
    if (start == Start::kInBackground) {
        ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (ready_) {
            g_initReady = ready_.get();
            thread_.reset(CreateThread(nullptr, 0, &CurlGlobal::InitThread, this, 0, nullptr));
            if (thread_) return;
            g_initReady = nullptr;
            ready_.reset();
        }
    }
    Init();
    if (!ok_) DebugTrace(L"curl_global_init return code err.\n");
}

CurlGlobal::~CurlGlobal() {
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
    g_initReady = nullptr;
    if (ok_) curl_global_cleanup();
}

bool CurlGlobal::ok() const noexcept {
    if (ready_) WaitForSingleObject(ready_.get(), INFINITE);
    return ok_;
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

CURL* NewCurlEasy() noexcept {
    if (const HANDLE ready = g_initReady) WaitForSingleObject(ready, INFINITE);
    return curl_easy_init();
}

}  // namespace core
