/*
 * Implements DownloadFile: the URL is cracked, Request fetches the body into path plus ".upd", and
 * only a complete body is moved over path. Request builds the WinInet session, connection and
 * request on a Transfer. The Transfer's helper thread runs HttpSendRequestW and each
 * InternetReadFile, while the calling thread waits in Make for the helper's done_ event or the
 * aborted_ event. SaveBody loops those reads into the file and reports progress through the
 * callback. Each thread holds its own shared_ptr to the Transfer, so its handles and block outlive
 * an abandoned wait; Finish must run before Request returns so the helper thread exits.
 */
#include "core/HttpDownloader.h"

#include "core/Handles.h"
#include "core/InternetHandles.h"
#include "core/Log.h"
#include "core/OneShotThreads.h"

#include <process.h>

#include <cwchar>
#include <new>
#include <optional>

namespace {

// A numeric reply header; empty when the reply has none.
std::optional<DWORD> NumberHeader(HINTERNET request, DWORD query) {
    // The buffer starts zeroed and size leaves one unit out, so the text always ends in a zero for
    // wcstoul; size is in bytes, as HttpQueryInfoW takes it. Text that is no number reads as 0.
    wchar_t text[256] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (!HttpQueryInfoW(request, query, text, &size, nullptr)) return std::nullopt;
    return static_cast<DWORD>(std::wcstoul(text, nullptr, 10));
}

}  // namespace

// Shared by the downloading thread and the helper that makes the waiting
// calls; whichever lets go last closes the handles (request first).
class HttpDownloader::Transfer {
public:
    enum class Call { Send, Read };

    // Starts the helper; null when it cannot run.
    static std::shared_ptr<Transfer> Start() {
        // Both events must exist before the thread starts; the heap copy of the shared_ptr is the
        // helper's own reference, handed over through the thread argument.
        auto transfer = std::make_shared<Transfer>();
        if (!transfer->work_ || !transfer->done_) return nullptr;
        auto* argument = new (std::nothrow) std::shared_ptr<Transfer>(transfer);
        if (!argument) return nullptr;
        core::UniqueHandle thread(
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Transfer::Helper, argument, 0, nullptr)));
        // Without a thread nothing takes the argument, so it is freed here and the caller sees
        // null.
        if (!thread) {
            delete argument;
            return nullptr;
        }
        core::TrackOneShotThread(thread.get());
        return transfer;
    }

    // Lets the helper end once its current call returns.
    void Finish() noexcept {
        // stop_ is set before the event, so the helper's check after its wake sees it; work_ is
        // auto-reset and stays signalled while the helper is still inside a call, which then ends
        // the loop at its next wait.
        stop_ = true;
        SetEvent(work_.get());
    }

    // Makes the call on the helper; false when it failed or `aborted` was
    // set first (the call then ends on its own).
    bool Make(Call call, HANDLE aborted) noexcept {
        // call_ is written before work_ is signalled, and the helper reads it only after its wait
        // returns.
        call_ = call;
        SetEvent(work_.get());
        const HANDLE waits[] = {done_.get(), aborted};
        // When done_ and aborted are both signalled, done_ wins as the first handle, so a finished
        // call still reports its result; done_ is auto-reset, so each signal answers one Make.
        return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 && ok_;
    }

    // Members are destroyed in reverse order, so request closes before connection and connection
    // before session.
    core::UniqueInternet session;
    core::UniqueInternet connection;
    core::UniqueInternet request;
    // Filled by the helper's InternetReadFile, with read set to the byte count; after an abort the
    // helper may still be writing them.
    char block[8192];
    DWORD read = 0;

private:
    static unsigned __stdcall Helper(void* argument) {
        // The argument is taken over and freed at once; self keeps the Transfer alive until the
        // loop ends, even after the downloading thread let go.
        std::unique_ptr<std::shared_ptr<Transfer>> owned(static_cast<std::shared_ptr<Transfer>*>(argument));
        const std::shared_ptr<Transfer> self = *owned;
        owned.reset();
        // One call per work_ signal; its result goes to ok_ and is announced on done_.
        while (WaitForSingleObject(self->work_.get(), INFINITE) == WAIT_OBJECT_0 && !self->stop_) {
            self->ok_ = self->call_ == Call::Send
                            ? HttpSendRequestW(self->request.get(), nullptr, 0, nullptr, 0) != FALSE
                            : InternetReadFile(self->request.get(), self->block, sizeof(self->block), &self->read) !=
                                  FALSE;
            SetEvent(self->done_.get());
        }
        return 0;
    }

    core::UniqueHandle work_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    core::UniqueHandle done_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::atomic<bool> stop_{false};
    Call call_ = Call::Send;
    bool ok_ = false;
};

// Manual-reset, so one Abort stays visible to every wait until DownloadFile resets it; if the
// event cannot be made, Request refuses to start.
HttpDownloader::HttpDownloader() : aborted_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

HttpDownloader::~HttpDownloader() = default;

void HttpDownloader::Abort() noexcept {
    if (aborted_) SetEvent(aborted_.get());
}

void HttpDownloader::ReportStatus(int status) {
    if (callback) callback->OnStatus(status, owner);
}

HRESULT HttpDownloader::DownloadFile(const wchar_t* url, const wchar_t* path, DWORD disposition) {
    // A null url or path, or a URL CrackUrl rejects, fails with E_FAIL before any file is touched.
    const std::optional<core::UrlParts> parts = url && path ? core::CrackUrl(url) : std::nullopt;
    HRESULT result = E_FAIL;
    if (parts) {
        const std::wstring temporary = std::wstring(path) + L".upd";
        // A failed move also deletes the ".upd" file, so path keeps its previous content.
        if (Request(*parts, temporary, disposition) == 0 &&
            MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING))
            result = S_OK;
        else
            DeleteFileW(temporary.c_str());
    }
    // Cleared only after the work, so an Abort or cancel made before the call still ends it, and
    // the next call starts fresh.
    cancel = 0;
    if (aborted_) ResetEvent(aborted_.get());
    return result;
}

int HttpDownloader::Request(const core::UrlParts& url, const std::wstring& filePath, DWORD disposition) {
    bool saved = false;
    // An abort already set, or a missing event, fails before any network handle is opened.
    const bool abortedEarly = !aborted_ || WaitForSingleObject(aborted_.get(), 0) == WAIT_OBJECT_0;
    const std::shared_ptr<Transfer> transfer = abortedEarly ? nullptr : Transfer::Start();
    if (transfer) {
        Transfer& t = *transfer;
        t.session.reset(InternetOpenW(L"MyDownLoad", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (t.session) {
            DWORD value = timeoutMs;
            InternetSetOptionW(t.session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &value, sizeof(value));
            t.connection.reset(InternetConnectW(t.session.get(), url.host.c_str(), url.port, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 0));
        }
        DWORD flags = INTERNET_FLAG_KEEP_CONNECTION;
        if (url.secure) flags |= INTERNET_FLAG_SECURE;
        if (t.connection)
            t.request.reset(HttpOpenRequestW(t.connection.get(), nullptr, url.path.c_str(), nullptr, nullptr, nullptr,
                                             flags, 0));
        if (t.request) {
            // Set on the request itself: that is where Wine applies them.
            for (const DWORD option : {INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
                DWORD value = timeoutMs;
                InternetSetOptionW(t.request.get(), option, &value, sizeof(value));
            }
        }
        // The send runs on the helper; an abort returns false at once and leaves the send to
        // finish there.
        if (t.request && t.Make(Transfer::Call::Send, aborted_.get())) {
            const std::optional<DWORD> status = NumberHeader(t.request.get(), HTTP_QUERY_STATUS_CODE);
            if (status) ReportStatus(static_cast<int>(*status));
            // Only a 200 reply reads Content-Length; a reply without one fails, as does one over
            // maxBytes, while a length of 0 succeeds with an empty file.
            const std::optional<DWORD> total =
                status == 200u ? NumberHeader(t.request.get(), HTTP_QUERY_CONTENT_LENGTH) : std::nullopt;
            if (total && *total <= maxBytes) {
                if (callback) callback->OnLength(url.path.c_str(), *total, owner);
                saved = SaveBody(t, filePath, *total, disposition) == 1;
            }
        }
        // Reached whenever the transfer started, so the helper leaves its loop; the handles close
        // when the last reference goes.
        t.Finish();
    }
    if (saved) return 0;
    // Every failure, an abort included, reports 500 after any status already reported.
    ReportStatus(500);
    return 1;
}

int HttpDownloader::SaveBody(Transfer& transfer, const std::wstring& filePath, DWORD total, DWORD disposition) {
    // Default security and a handle no child process inherits.
    core::UniqueFile file(
        CreateFileW(filePath.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The file is opened with no sharing; if it cannot be created, the download fails.
    if (!file) return 0;
    DWORD received = 0;
    while (received < total && cancel == 0) {
        // Reset so that a failed read counts as zero bytes.
        transfer.read = 0;
        const bool readOk = transfer.Make(Transfer::Call::Read, aborted_.get());
        // Checked before read or block is touched, because after an abort the helper may still be
        // writing them.
        if (WaitForSingleObject(aborted_.get(), 0) == WAIT_OBJECT_0) break;
        const DWORD read = transfer.read;
        DWORD written = 0;
        const bool writeOk =
            readOk && WriteFile(file.get(), transfer.block, read, &written, nullptr) && written == read;
        if (writeOk) received += written;
        const int failed = writeOk ? 0 : 1;
        // OnProgress sees every attempt, failed ones too, with the bytes received so far; a return
        // of 1 stops the loop.
        if (callback && callback->OnProgress(failed, 0, received, total, owner) == 1) break;
        // A zero-byte read ends the body; if it comes before total, the count check below fails.
        // Example: total 20000 takes reads of 8192, 8192 and 3616.
        if (!writeOk || read == 0) break;
    }
    // Closed here because, with no sharing, the caller's MoveFileExW or DeleteFileW could not act
    // on the open file.
    file.reset();
    // More or fewer bytes than announced both fail.
    if (received != total) return 0;
    if (callback) callback->OnDone(owner);
    return 1;
}
