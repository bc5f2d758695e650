/*
 * Runs one http or https load with libcurl and turns the reply into a LoadOutcome. An easy handle
 * runs on a private multi handle so that LoadJob::Cancel can wake its poll from another thread.
 * The body goes into a BodySink capped at the body limit, and a HeaderSink watches each response's
 * status and Location to stop a redirect from https to plain http. The jar's cookie lines go into
 * libcurl before the load and the resulting list comes back to the jar after it. LoadJob guards
 * its multi pointer and outcome with one mutex.
 */
#include "webengine/Transfer.h"

#include "webengine/Charset.h"
#include "webengine/EngineLog.h"

#include "core/CurlEasy.h"

#include <algorithm>
#include <climits>

namespace webengine {
namespace {

constexpr char kUserAgent[] = "Mozilla/5.0 (Windows NT 10.0) node/1.0";
constexpr long kPollMs = 1000;  // the longest wait without a look at the cancel flag

// Filled by WriteBody: cut marks a body that reached limit, outOfMemory an append that threw.
struct BodySink {
    std::string bytes;
    size_t limit = 0;
    bool cut = false;
    bool outOfMemory = false;
};

// bytes never grow past limit, so room cannot wrap below zero. A chunk larger than room is kept up
// to the limit and the short return ends the transfer with CURLE_WRITE_ERROR, which RunTransfer
// accepts when cut is set. With 100 bytes of room, a 16 KiB chunk adds 100 bytes and cuts.
size_t WriteBody(char* data, size_t size, size_t count, void* sinkPointer) {
    auto* sink = static_cast<BodySink*>(sinkPointer);
    const size_t length = size * count;
    const size_t room = sink->limit - sink->bytes.size();
    try {
        sink->bytes.append(data, std::min(length, room));
    } catch (...) {  // nothing may unwind through libcurl
        LogFailure(L"WriteBody");
        sink->outOfMemory = true;
        return 0;
    }
    if (length > room) {
        sink->cut = true;
        return 0;  // stops the transfer
    }
    return length;
}

// Every type not listed maps to an HTTP proxy.
long CurlProxyType(wkeProxyType type) {
    switch (type) {
        case WKE_PROXY_SOCKS4: return CURLPROXY_SOCKS4;
        case WKE_PROXY_SOCKS4A: return CURLPROXY_SOCKS4A;
        case WKE_PROXY_SOCKS5: return CURLPROXY_SOCKS5;
        case WKE_PROXY_SOCKS5HOSTNAME: return CURLPROXY_SOCKS5_HOSTNAME;
        default: return CURLPROXY_HTTP;
    }
}

void SetProxy(CURL* curl, const ProxySettings& proxy) {
    if (proxy.type == WKE_PROXY_NONE || proxy.host.empty()) {
        // An empty proxy also keeps libcurl from the environment's variables.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        return;
    }
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.host.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, CurlProxyType(proxy.type));
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");  // every host through it, whatever no_proxy says
    if (!proxy.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
        // A password is set only along with a user name.
        if (!proxy.password.empty()) curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
    }
}

// The list libcurl hands out belongs to the caller, and UniqueCurlList frees it; an unreadable
// list gives no lines.
std::vector<std::string> CookiesOf(CURL* curl) {
    curl_slist* raw = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &raw) != CURLE_OK) return {};
    const core::UniqueCurlList list(raw);
    std::vector<std::string> lines;
    for (const curl_slist* item = list.get(); item; item = item->next) {
        if (item->data) lines.emplace_back(item->data);
    }
    return lines;
}

std::wstring Reason(CURLcode code) { return WideOfUtf8(curl_easy_strerror(code)); }

constexpr wchar_t kRedirectElsewhere[] = L"Redirected to an address other than http or https";
constexpr wchar_t kRedirectToPlainHttp[] = L"Redirected from https to http";

// The latest response's status and Location, for refusing a redirect from
// https to plain http (the page's script calls would then come from whoever
// sits on the path) and for telling why a redirect failed.
struct HeaderSink {
    CURL* easy = nullptr;  // not owned
    long status = 0;
    std::string location;
    // Set when ReadHeader refused such a redirect, so FailureReason names it instead of libcurl's
    // write error.
    bool toPlainHttp = false;
};

// The status code of a status line ("HTTP/1.1 302 Found"); 0 when it has none.
long StatusOf(std::string_view line) {
    // "HTTP/1.1 302 Found" gives 302; "HTTP/2 20" has too few characters after the blank and gives
    // 0.
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos || line.size() < blank + 4) return 0;
    long status = 0;
    for (const char c : line.substr(blank + 1, 3)) {
        if (c < '0' || c > '9') return 0;
        status = status * 10 + (c - '0');
    }
    return status;
}

// The scheme of the address this response answers (libcurl's current one).
std::string CurrentScheme(CURL* easy) {
    char* url = nullptr;
    // While headers arrive, the effective URL is still that of the response being read, before
    // libcurl follows its Location.
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return {};
    return SchemeOf(url);
}

// libcurl calls this for each header line of every response in a redirect chain, status lines
// included; a status line starts a new response, so the earlier Location is dropped. Returning 0
// ends the transfer with CURLE_WRITE_ERROR.
size_t ReadHeader(char* data, size_t size, size_t count, void* sinkPointer) {
    auto* sink = static_cast<HeaderSink*>(sinkPointer);
    const size_t length = size * count;
    try {
        const std::string_view line(data, length);
        std::string value;
        if (line.substr(0, 5) == "HTTP/") {
            sink->location.clear();  // a new response
            sink->status = StatusOf(line);
        } else if (HeaderValue(line, "Location", value)) {
            sink->location = std::move(value);
            // A Location on a status outside 3xx is only recorded.
            if (sink->status >= 300 && sink->status < 400 && SchemeOf(sink->location) == "http" &&
                CurrentScheme(sink->easy) == "https") {
                sink->toPlainHttp = true;
                return 0;  // stops the transfer before libcurl follows
            }
        }
    } catch (...) {  // nothing may unwind through libcurl
        LogFailure(L"ReadHeader");
        return 0;
    }
    return length;
}

// Why a transfer failed; a redirect that was refused, or that libcurl
// refused to follow because it leads elsewhere than http or https, says so.
std::wstring FailureReason(CURL* curl, CURLcode code, const HeaderSink& headers) {
    if (headers.toPlainHttp) return kRedirectToPlainHttp;
    long status = 0;
    // A final 3xx whose Location has a scheme other than http or https is named as such; anything
    // else gives libcurl's text for code.
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 300 && status < 400) {
        const std::string scheme = SchemeOf(headers.location);
        if (!scheme.empty() && scheme != "http" && scheme != "https") return kRedirectElsewhere;
    }
    return Reason(code);
}

// Removes the easy handle from its multi handle before either is cleaned up.
class MultiMember {
public:
    // Removal happens only for a handle that was added. In RunTransfer this lives in an inner
    // scope, so it ends before the easy and multi handles are cleaned up.
    MultiMember(CURLM* multi, CURL* easy) noexcept
        : multi_(multi), easy_(easy), added_(curl_multi_add_handle(multi, easy) == CURLM_OK) {}
    ~MultiMember() {
        if (added_) curl_multi_remove_handle(multi_, easy_);
    }
    MultiMember(const MultiMember&) = delete;
    MultiMember& operator=(const MultiMember&) = delete;
    [[nodiscard]] bool ok() const noexcept { return added_; }

private:
    CURLM* multi_;  // not owned
    CURL* easy_;    // not owned
    bool added_;
};

// The job's view of the running transfer, withdrawn before the transfer ends.
class Attachment {
public:
    // Detach takes the job's lock, so once it returns no Cancel is inside curl_multi_wakeup on
    // this multi handle, which is cleaned up afterwards.
    Attachment(LoadJob& job, CURLM* multi) noexcept : job_(job) { job_.Attach(multi); }
    ~Attachment() { job_.Detach(); }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    LoadJob& job_;
};

}  // namespace

// Before Attach or after Detach only the flag is set, which RunTransfer checks before each perform
// and after the loop.
void LoadJob::Cancel() noexcept {
    std::lock_guard lock(lock_);
    cancelled_ = true;
    if (multi_) curl_multi_wakeup(multi_);
}

void LoadJob::Attach(CURLM* multi) noexcept {
    std::lock_guard lock(lock_);
    multi_ = multi;
}

void LoadJob::Detach() noexcept {
    std::lock_guard lock(lock_);
    multi_ = nullptr;
}

void LoadJob::Complete(LoadOutcome outcome) noexcept {
    std::lock_guard lock(lock_);
    outcome_.emplace(std::move(outcome));
}

// Moving out of an optional leaves it engaged, so the reset makes a second Take return nothing.
std::optional<LoadOutcome> LoadJob::Take() noexcept {
    std::lock_guard lock(lock_);
    std::optional<LoadOutcome> taken = std::move(outcome_);
    outcome_.reset();
    return taken;
}

// A job cancelled before the start or by the end of the loop returns an empty outcome and stores
// no cookies. A body cut at the limit still yields a reply, marked cut.
LoadOutcome RunTransfer(const LoadRequest& request, const ProxySettings& proxy, const LoadLimits& limits,
                        CookieJar& cookies, LoadJob& job) {
    if (job.Cancelled()) return {};
    const core::UniqueCurl curl(curl_easy_init());
    const core::UniqueCurlMulti multi(curl_multi_init());
    if (!curl || !multi) return FailedLoad(request.url, Reason(CURLE_OUT_OF_MEMORY));
    CURL* easy = curl.get();
    const std::string url = Utf8OfWide(request.url);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Both the first address and every redirect are limited to http and https.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalMs);
    // Keeps libcurl from using signals for its timeouts, as a program with several threads needs.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    core::VerifyCertificates(easy);
    SetProxy(easy, proxy);
    if (request.post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size is set before COPYPOSTFIELDS so the copy takes that many bytes instead of
        // stopping at a zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(std::min<size_t>(request.body.size(), LONG_MAX)));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.data());
    }
    BodySink sink;
    sink.limit = limits.maxBodyBytes;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    HeaderSink headers;
    headers.easy = easy;
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReadHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &headers);

    const std::vector<std::string> cookiesBefore = cookies.BeforeLoad();
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine on, with no file of its own
    // Each jar line goes in through COOKIELIST, which takes Set-Cookie or cookie file lines.
    for (const std::string& line : cookiesBefore) curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());

    CURLcode code = CURLE_OK;
    {
        const MultiMember member(multi.get(), easy);
        if (!member.ok()) return FailedLoad(request.url, Reason(CURLE_OUT_OF_MEMORY));
        const Attachment attachment(job, multi.get());
        int running = 1;
        // Each pass lets libcurl work, then waits up to kPollMs; Cancel's wakeup ends the wait so
        // the flag is checked at once.
        while (running && !job.Cancelled()) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                // A failing multi call has no result of its own, so it is reported with the
                // out-of-memory text.
                code = CURLE_OUT_OF_MEMORY;
                break;
            }
            if (running) curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
        }
        int left = 0;
        // The result is that of the DONE message for this easy handle; without one, code stays
        // CURLE_OK.
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) code = message->data.result;
        }
    }
    if (job.Cancelled()) return {};
    cookies.AfterLoad(cookiesBefore, CookiesOf(easy));

    if (sink.outOfMemory) return FailedLoad(request.url, Reason(CURLE_OUT_OF_MEMORY));
    // CURLE_WRITE_ERROR with cut means WriteBody stopped at the limit; any other write error, such
    // as a refused redirect, is a failure.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && sink.cut)) {
        return FailedLoad(request.url, FailureReason(easy, code, headers));
    }
    Reply reply;
    char* effective = nullptr;
    // The effective URL is the address after any redirects.
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        reply.finalUrl = WideOfUtf8(effective);
    } else {
        reply.finalUrl = request.url;
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
    long redirects = 0;
    reply.redirected = curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects) == CURLE_OK && redirects > 0;
    char* type = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) reply.contentType = type;
    reply.body = std::move(sink.bytes);
    reply.cut = sink.cut;
    return ReadReply(reply);
}

std::wstring WideOfUtf8(std::string_view bytes) { return DecodeText(bytes, CP_UTF8); }

std::string Utf8OfWide(std::wstring_view text) {
    if (text.empty()) return {};
    // A UTF-16 unit makes at most three UTF-8 bytes, so capping the input at INT_MAX / 4 units
    // keeps the output size within int. The first call measures, the second converts.
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX / 4));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

}  // namespace webengine
