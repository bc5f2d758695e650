// One load of a view on a worker thread: http and https through libcurl with
// certificate checks on, the engine's limits, the view's cookies and the
// engine's proxy. The view and the worker share only the LoadJob: the view
// cancels through it (which wakes the transfer at once), the worker leaves
// its outcome there and tells the view's window by a posted message.
#pragma once

#include "webengine/CookieJar.h"
#include "webengine/Page.h"

#include "duilib/WkeApi.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace webengine {

struct LoadRequest {
    std::wstring url;
    bool post = false;
    std::string body;  // of a POST, sent as application/x-www-form-urlencoded

    static LoadRequest Get(std::wstring url) { return {std::move(url), false, {}}; }
    static LoadRequest Post(std::wstring url, std::string body) { return {std::move(url), true, std::move(body)}; }
    bool operator==(const LoadRequest&) const = default;
};

struct ProxySettings {
    wkeProxyType type = WKE_PROXY_NONE;
    std::string host;
    unsigned short port = 0;
    std::string user;      // empty: none
    std::string password;  // empty: none
};

struct LoadLimits {
    long connectMs = 10000;
    long totalMs = 30000;
    long maxRedirects = 10;
    size_t maxBodyBytes = 4 * 1024 * 1024;
};

class LoadJob {
public:
    // Any thread: the transfer stops at once and its outcome is dropped.
    void Cancel() noexcept;
    [[nodiscard]] bool Cancelled() const noexcept { return cancelled_.load(); }

    // The worker: the transfer that Cancel wakes (not owned), while it runs.
    void Attach(CURLM* multi) noexcept;
    void Detach() noexcept;
    void Complete(LoadOutcome outcome) noexcept;

    // The view's thread: the outcome once the worker left it, only once.
    [[nodiscard]] std::optional<LoadOutcome> Take() noexcept;

private:
    std::mutex lock_;
    std::atomic<bool> cancelled_{false};
    CURLM* multi_ = nullptr;  // not owned
    std::optional<LoadOutcome> outcome_;
};

// Runs the load to its end or its cancellation (then the outcome does not
// matter). Never throws but for memory running out.
[[nodiscard]] LoadOutcome RunTransfer(const LoadRequest& request, const ProxySettings& proxy, const LoadLimits& limits,
                                      CookieJar& cookies, LoadJob& job);

// The wide text of bytes that should be UTF-8 (URLs from libcurl).
[[nodiscard]] std::wstring WideOfUtf8(std::string_view bytes);
[[nodiscard]] std::string Utf8OfWide(std::wstring_view text);

}  // namespace webengine
