/*
 * Implements CHttpResponseT for the narrow and the wide tool. The constructors take over the
 * handles they are given. The status code, status text and headers are queried from WinInet on
 * first use and then kept in the response. ReadContent and SaveContent pull the body through
 * InternetReadFile. SaveContent writes into a DownloadFile, which deletes the file on any exit
 * before Complete, so a throw in the middle leaves no partial file behind.
 */
#include "httpclient/HttpResponse.h"

#include "httpclient/HttpText.h"

#include <cstdint>
#include <vector>

namespace Pelno {

namespace {

// The size of the buffer SaveContent reads into, and the most it asks InternetReadFile for in one
// call.
constexpr DWORD kSaveChunkBytes = 10240;

// The file a download goes to; deleted again unless the whole body made it.
template <typename CharT>
class DownloadFile {
public:
    // Keeps only the pointer to the path, so the caller's string must outlive this object.
    DownloadFile(core::UniqueFile file, const CharT* path) : file_(std::move(file)), path_(path) {}
    // Closes the handle before deleting the file, so the delete does not act on a file this object
    // still holds open.
    ~DownloadFile() {
        file_.reset();
        if (!complete_) DeleteFileT(path_);
    }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;
    [[nodiscard]] HANDLE get() const { return file_.get(); }
    void Complete() { complete_ = true; }

private:
    // Overloads pick DeleteFileA or DeleteFileW by the character type.
    static void DeleteFileT(const char* path) { ::DeleteFileA(path); }
    static void DeleteFileT(const wchar_t* path) { ::DeleteFileW(path); }

    core::UniqueFile file_;
    const CharT* path_;  // not owned
    bool complete_ = false;
};

}  // namespace

template <typename HttpTool>
CHttpResponseT<HttpTool>::CHttpResponseT(core::UniqueInternet internet, core::UniqueInternet connection,
                                         core::UniqueInternet request)
    : internet_(std::move(internet)), connection_(std::move(connection)), request_(std::move(request)) {}

// Delegates with an empty session owner, so a session handle stays with whoever passed it.
template <typename HttpTool>
CHttpResponseT<HttpTool>::CHttpResponseT(core::UniqueInternet connection, core::UniqueInternet request)
    : CHttpResponseT(core::UniqueInternet(), std::move(connection), std::move(request)) {}

template <typename HttpTool>
CHttpResponseT<HttpTool>::CHttpResponseT(core::UniqueInternet request)
    : CHttpResponseT(core::UniqueInternet(), core::UniqueInternet(), std::move(request)) {}

template <typename HttpTool>
void CHttpResponseT<HttpTool>::CheckRequest() const {
    // Shared by ReadContent and SaveContent, so the error text names ReadContent for both callers.
    HttpTool::CheckNotNull(request_.get(), "CHttpResponseT::ReadContent: m_hRequest");
}

template <typename HttpTool>
DWORD CHttpResponseT<HttpTool>::GetStatus() {
    // A status of 0 means not fetched yet, so a cached status skips the query.
    if (status_ != 0) return status_;
    HttpTool::CheckNotNull(request_.get(), "CHttpResponseT::GetStatus: m_hRequest");
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!detail::HttpQueryInfoT<CharT>(request_.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                                       &size, nullptr)) {
        // Stays 0 on failure, so the next call queries again.
        status_ = 0;
        HttpTool::ThrowException(kErrQueryInfo, ::GetLastError());
    }
    status_ = status;
    return status_;
}

template <typename HttpTool>
const typename CHttpResponseT<HttpTool>::CharT* CHttpResponseT<HttpTool>::GetStatusText() {
    if (!statusText_) {
        HttpTool::CheckNotNull(request_.get(), "CHttpResponseT::GetStatusText: m_hRequest");
        // The optional marks the text as fetched, so even an empty status text is queried only
        // once.
        statusText_ = GuardMemory<HttpTool>([&] { return HttpTool::GetStatusText(request_.get()); });
    }
    return statusText_->c_str();
}

template <typename HttpTool>
DWORD CHttpResponseT<HttpTool>::_LoadHeader(const CharT* name) {
    return GuardMemory<HttpTool>([&] {
        DWORD loaded = 0;
        DWORD index = 0;
        // HttpTool::GetHeader steps index through the occurrences until it returns empty. Each
        // value is appended under the name, and the count is returned, 0 when the header is
        // absent.
        while (std::optional<String> value = HttpTool::GetHeader(request_.get(), name, &index)) {
            headers_.AddPointerDirectly(String(name), std::move(value), 0);
            loaded = HttpTool::SafeAdd(loaded, 1);
        }
        return loaded;
    });
}

template <typename HttpTool>
DWORD CHttpResponseT<HttpTool>::GetHeaderCount(const CharT* name) {
    HttpTool::CheckNotNull(name, "CHttpResponseT::GetHeaderCount: szName");
    const DWORD cached = headers_.Count(name);
    // A count of 0 means the header is not loaded. An absent header therefore stays uncached and
    // is queried again on every call.
    return cached ? cached : _LoadHeader(name);
}

template <typename HttpTool>
const typename CHttpResponseT<HttpTool>::CharT* CHttpResponseT<HttpTool>::GetHeader(const CharT* name,
                                                                                     DWORD index) {
    HttpTool::CheckNotNull(name, "CHttpResponseT::GetHeader: szName");
    // Loads only when nothing is cached, and returns NULL when WinInet has no occurrence either.
    if (headers_.Count(name) == 0 && _LoadHeader(name) == 0) return nullptr;
    return headers_.Get(name, index);
}

template <typename HttpTool>
BOOL CHttpResponseT<HttpTool>::GetContentLength(DWORD& length) {
    HttpTool::CheckNotNull(request_.get(), "CHttpResponseT::GetContentLength: m_hRequest");
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (detail::HttpQueryInfoT<CharT>(request_.get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &value,
                                      &size, nullptr)) {
        length = value;
        return TRUE;
    }
    const DWORD error = ::GetLastError();
    // Only a missing header gives FALSE. Any other query error is thrown.
    if (error == ERROR_HTTP_HEADER_NOT_FOUND) return FALSE;
    HttpTool::ThrowException(kErrQueryInfo, error);
}

template <typename HttpTool>
DWORD CHttpResponseT<HttpTool>::ReadContent(BYTE* pbyBuff, DWORD cbBuff) {
    CheckRequest();
    HttpTool::CheckNotNull(pbyBuff, "CHttpResponseT::ReadContent: pbyBuff");
    HttpTool::CheckNotZero(cbBuff, "CHttpResponseT::ReadContent: cbBuff");
    DWORD read = 0;
    if (!::InternetReadFile(request_.get(), pbyBuff, cbBuff, &read)) {
        HttpTool::ThrowException(kErrReadFile, ::GetLastError());
    }
    return read;
}

template <typename HttpTool>
void CHttpResponseT<HttpTool>::SaveContent(const CharT* szFilePath, BOOL bOverwrite) {
    HttpTool::CheckNotNull(szFilePath, "CHttpResponseT::SaveContent: szFilePath");
    CheckRequest();
    // Checked before the file is created, so an existing file is never opened when bOverwrite is
    // FALSE.
    if (!bOverwrite && HttpTool::FileExists(szFilePath)) {
        HttpTool::ThrowException(kErrFileExists, 0, szFilePath);
    }
    core::UniqueFile created = HttpTool::CreateFileAlwaysToWrite(szFilePath);
    if (!created) HttpTool::ThrowException(kErrFileOpen, ::GetLastError(), szFilePath);
    // From here on, any throw deletes the new file through the DownloadFile destructor.
    DownloadFile<CharT> file(std::move(created), szFilePath);
    std::vector<BYTE> buffer(kSaveChunkBytes);
    uint64_t saved = 0;
    for (;;) {
        DWORD read = 0;
        if (!::InternetReadFile(request_.get(), buffer.data(), kSaveChunkBytes, &read)) {
            HttpTool::ThrowException(kErrReadFile, ::GetLastError());
        }
        // A successful read of 0 bytes is the end of the body.
        if (read == 0) break;
        // WriteFile may write fewer bytes than asked, so this loops until the chunk is done. A
        // write of 0 bytes is treated as failure, so the loop cannot spin forever.
        for (DWORD done = 0; done < read;) {
            DWORD written = 0;
            if (!::WriteFile(file.get(), buffer.data() + done, read - done, &written, nullptr) || written == 0) {
                HttpTool::ThrowException(kErrFileWrite, ::GetLastError(), szFilePath);
            }
            done += written;
        }
        // Counted in 64 bits, so a body past 4 GiB does not wrap the total.
        saved += read;
    }
    // WinInet ends a body that the server cut off as if it were complete;
    // the declared length tells the two apart.
    DWORD declared = 0;
    const DWORD status = GetStatus();
    // 204 and 304 carry no body, so their length is not compared. For example, a declared length
    // of 5000 with 3000 saved throws, and the file is deleted.
    if (status != HTTP_STATUS_NO_CONTENT && status != HTTP_STATUS_NOT_MODIFIED && GetContentLength(declared) &&
        saved < declared) {
        HttpTool::ThrowException(kErrReadFile, ERROR_INTERNET_CONNECTION_ABORTED);
    }
    // Marks the file complete only after every check has passed, so the destructor keeps it.
    file.Complete();
}

// Compiles both character versions here, to match the extern template declarations in the header.
template class CHttpResponseT<CHttpToolA>;
template class CHttpResponseT<CHttpToolW>;

}  // namespace Pelno
