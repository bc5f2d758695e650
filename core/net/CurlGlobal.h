// libcurl's process-wide state. curl_global_init and curl_global_cleanup are
// not thread-safe, so each entry point (the program's and the tests') holds
// one CurlGlobal for the life of the process, created before any thread makes
// a request. Nothing else calls the global functions.
//
// The program's start-up does not need libcurl before its window shows, and
// the init loads and starts every security package of the system (tens of
// milliseconds under Wine): it lets the init run on a thread of its own.
// Every easy handle of this module comes from NewCurlEasy, which waits for
// that init to end, so no transfer starts before it.
#pragma once

#include "core/base/Handles.h"

#include <curl/curl.h>

#include <atomic>

namespace core {

class CurlGlobal {
public:
    enum class Start { kAtOnce, kInBackground };

    explicit CurlGlobal(Start start = Start::kAtOnce) noexcept;
    // Waits for an init still running; cleans up after one that succeeded.
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    // Waits for an init still running.
    [[nodiscard]] bool ok() const noexcept;

private:
    static DWORD WINAPI InitThread(void* self) noexcept;
    void Init() noexcept;

    std::atomic<bool> ok_{false};
    UniqueHandle ready_;   // set once the init has run (background start only)
    UniqueHandle thread_;  // the init's thread (background start only)
};

// curl_easy_init, once the process-wide init has run; null when libcurl
// cannot make a handle.
[[nodiscard]] CURL* NewCurlEasy() noexcept;

}  // namespace core
