#include "core/HttpText.h"

#include "core/Deadline.h"
#include "core/Handles.h"
#include "core/InternetHandles.h"
#include "core/InternetRead.h"
#include "core/Log.h"
#include "core/OneShotThreads.h"
#include "core/ReplyText.h"

#include <process.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Every wait of the handle bounded by what is left of the fetch; the
// connect also by timeoutMs when it is set.
void LimitWaits(HINTERNET handle, DWORD timeoutMs, const core::Deadline& deadline) {
    // At least a millisecond: 0 would mean no limit at all.
    const DWORD left = std::max<DWORD>(deadline.Left(), 1);
    DWORD connect = timeoutMs != 0 ? std::min(timeoutMs, left) : left;
    InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof(connect));
    for (const DWORD option : {INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        DWORD value = left;
        InternetSetOptionW(handle, option, &value, sizeof(value));
    }
}

std::wstring FetchOnce(const std::wstring& url, bool utf8, DWORD timeoutMs, DWORD accessType,
                       const core::Deadline& deadline) {
    core::UniqueInternet session(InternetOpenW(L"", accessType, nullptr, nullptr, 0));
    if (!session) return {};
    LimitWaits(session.get(), timeoutMs, deadline);
    core::UniqueInternet request(InternetOpenUrlW(session.get(), url.c_str(), nullptr, 0, 0, 0));
    if (!request || deadline.Passed()) return {};
    // Again on the request: Wine takes the receive limit of the reads only there.
    LimitWaits(request.get(), timeoutMs, deadline);
    const std::optional<std::string> bytes = core::ReadInternetReply(request.get(), kMaxTextReplyBytes, &deadline);
    return bytes ? DecodeReplyText(*bytes, utf8) : std::wstring();
}

// One fetch, shared by the caller and the helper thread that makes it. A
// receive limit bounds each network read, not a head that a host sends a
// byte at a time, and closing the handles from another thread does not end
// such a wait under Wine: so the caller waits for the helper only until
// the deadline, and a helper still reading then ends on its own later,
// its text dropped.
struct Fetch {
    Fetch(std::wstring u, bool t, DWORD limit, DWORD totalMs)
        : url(std::move(u)), utf8(t), timeoutMs(limit), deadline(totalMs) {}

    const std::wstring url;
    const bool utf8;
    const DWORD timeoutMs;
    const core::Deadline deadline;
    std::wstring text;  // the helper's, read by the caller once `done` is set
    core::UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    void Run() {
        text = FetchOnce(url, utf8, timeoutMs, INTERNET_OPEN_TYPE_PRECONFIG, deadline);
        if (text.empty() && !deadline.Passed()) text = FetchOnce(url, utf8, timeoutMs, INTERNET_OPEN_TYPE_DIRECT, deadline);
    }

    static unsigned __stdcall Helper(void* argument) {
        const std::unique_ptr<std::shared_ptr<Fetch>> owned(static_cast<std::shared_ptr<Fetch>*>(argument));
        Fetch& fetch = **owned;
        try {
            fetch.Run();
        } catch (...) {
            fetch.text.clear();
            LogCurrentException(L"WinInetGetText");
        }
        SetEvent(fetch.done.get());
        return 0;
    }
};

}  // namespace

std::wstring WinInetGetText(const std::wstring& url, bool utf8, unsigned long timeoutMs, unsigned long totalMs) {
    const auto fetch = std::make_shared<Fetch>(url, utf8, timeoutMs, totalMs);
    if (!fetch->done) return {};
    auto* argument = new (std::nothrow) std::shared_ptr<Fetch>(fetch);
    if (!argument) return {};
    const core::UniqueHandle thread(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Fetch::Helper, argument, 0, nullptr)));
    if (!thread) {
        delete argument;
        return {};
    }
    core::TrackOneShotThread(thread.get());
    if (WaitForSingleObject(fetch->done.get(), fetch->deadline.Left()) != WAIT_OBJECT_0) return {};
    return fetch->text;
}
