// What a finished request gives back: status, headers and the body.
//
// The response owns the request handle and whichever session and connection
// handles the client opened for the request; handles a caller passed to the
// client stay the caller's. Deleting the response closes what it owns, the
// request first. Status and header values are fetched once and cached; the
// body is read forward only.
#pragma once

#include "core/net/InternetHandles.h"
#include "httpclient/HttpClientMap.h"
#include "httpclient/HttpTool.h"

#include <optional>
#include <string>

namespace Pelno {

template <typename HttpTool>
class CHttpResponseT {
public:
    using CharT = typename HttpTool::CharType;
    using String = std::basic_string<CharT>;

    // Empty owners stand for handles the response does not own.
    CHttpResponseT(core::UniqueInternet internet, core::UniqueInternet connection, core::UniqueInternet request);
    CHttpResponseT(core::UniqueInternet connection, core::UniqueInternet request);
    explicit CHttpResponseT(core::UniqueInternet request);
    CHttpResponseT(const CHttpResponseT&) = delete;
    CHttpResponseT& operator=(const CHttpResponseT&) = delete;
    virtual ~CHttpResponseT() = default;

    DWORD GetStatus();
    // Owned by the response.
    const CharT* GetStatusText();
    // Number of occurrences of the header.
    DWORD GetHeaderCount(const CharT* name);
    // One occurrence of the header (owned by the response), NULL when absent.
    const CharT* GetHeader(const CharT* name, DWORD index = 0);
    // TRUE with the length when the response has a Content-Length.
    BOOL GetContentLength(DWORD& length);
    // One read of at most cbBuff bytes; 0 at the end of the body.
    DWORD ReadContent(BYTE* pbyBuff, DWORD cbBuff);
    // Writes the rest of the body to the file. Without bOverwrite an existing
    // file is error 114 and stays as it was. A body shorter than its
    // Content-Length is error 401, and the file is deleted again.
    void SaveContent(const CharT* szFilePath, BOOL bOverwrite);

private:
    DWORD _LoadHeader(const CharT* name);
    void CheckRequest() const;

    CHttpClientMapT<HttpTool> headers_;
    // Declared so that they close request first, session last.
    core::UniqueInternet internet_;
    core::UniqueInternet connection_;
    core::UniqueInternet request_;
    DWORD status_ = 0;
    std::optional<String> statusText_;
};

extern template class CHttpResponseT<CHttpToolA>;
extern template class CHttpResponseT<CHttpToolW>;

using CHttpResponseA = CHttpResponseT<CHttpToolA>;
using CHttpResponseW = CHttpResponseT<CHttpToolW>;

}  // namespace Pelno
