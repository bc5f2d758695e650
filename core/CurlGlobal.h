// libcurl's process-wide state. curl_global_init and curl_global_cleanup are
// not thread-safe, so each entry point (the program's and the tests') holds
// one CurlGlobal for the life of the process, created before any thread makes
// a request. Nothing else calls the global functions.
#pragma once

namespace core {

class CurlGlobal {
public:
    CurlGlobal() noexcept;
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    [[nodiscard]] bool ok() const noexcept { return ok_; }

private:
    bool ok_;
};

}  // namespace core
