#include "core/HttpDownloader.h"

#include "core/Handles.h"
#include "core/InternetHandles.h"

#include <cwchar>
#include <optional>

namespace {

// A numeric reply header; empty when the reply has none.
std::optional<DWORD> NumberHeader(HINTERNET request, DWORD query) {
    wchar_t text[256] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (!HttpQueryInfoW(request, query, text, &size, nullptr)) return std::nullopt;
    return static_cast<DWORD>(std::wcstoul(text, nullptr, 10));
}

}  // namespace

void HttpDownloader::ReportStatus(int status) {
    if (callback) callback->OnStatus(status, owner);
}

HRESULT HttpDownloader::DownloadFile(const wchar_t* url, const wchar_t* path, DWORD disposition) {
    const std::optional<core::UrlParts> parts = url && path ? core::CrackUrl(url) : std::nullopt;
    HRESULT result = E_FAIL;
    if (parts) {
        const std::wstring temporary = std::wstring(path) + L".upd";
        if (Request(*parts, temporary, disposition) == 0 &&
            MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING))
            result = S_OK;
    }
    cancel = 0;
    return result;
}

int HttpDownloader::Request(const core::UrlParts& url, const std::wstring& filePath, DWORD disposition) {
    bool saved = false;
    {
        core::UniqueInternet session(InternetOpenW(L"MyDownLoad", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        core::UniqueInternet connection(session ? InternetConnectW(session.get(), url.host.c_str(), url.port,
                                                                   nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0)
                                                : nullptr);
        DWORD flags = INTERNET_FLAG_KEEP_CONNECTION;
        if (url.secure) flags |= INTERNET_FLAG_SECURE;
        core::UniqueInternet request(connection ? HttpOpenRequestW(connection.get(), nullptr, url.path.c_str(),
                                                                   nullptr, nullptr, nullptr, flags, 0)
                                                : nullptr);
        if (request && HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) {
            const std::optional<DWORD> status = NumberHeader(request.get(), HTTP_QUERY_STATUS_CODE);
            if (status) ReportStatus(static_cast<int>(*status));
            const std::optional<DWORD> total =
                status == 200u ? NumberHeader(request.get(), HTTP_QUERY_CONTENT_LENGTH) : std::nullopt;
            if (total) {
                if (callback) callback->OnLength(url.path.c_str(), *total, owner);
                saved = SaveBody(request.get(), filePath, *total, disposition) == 1;
            }
        }
    }
    if (saved) return 0;
    ReportStatus(500);
    return 1;
}

int HttpDownloader::SaveBody(HINTERNET request, const std::wstring& filePath, DWORD total, DWORD disposition) {
    // Default security and a handle no child process inherits.
    core::UniqueFile file(
        CreateFileW(filePath.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    DWORD received = 0;
    char block[8192];
    while (received < total && cancel == 0) {
        DWORD read = 0;
        const bool readOk = InternetReadFile(request, block, sizeof(block), &read) != FALSE;
        DWORD written = 0;
        const bool writeOk = readOk && WriteFile(file.get(), block, read, &written, nullptr) && written == read;
        if (writeOk) received += written;
        const int failed = writeOk ? 0 : 1;
        if (callback && callback->OnProgress(failed, 0, received, total, owner) == 1) break;
        if (!writeOk || read == 0) break;
    }
    file.reset();
    if (received != total) return 0;
    if (callback) callback->OnDone(owner);
    return 1;
}
