// The POST context of CHttpClientT: a request body sent step by step, either
// url-encoded or multipart with files read from disk, with its progress
// figures, its open upload files and its WinInet handles.
//
// The client owns one context and hands itself to every call, so the
// context reads the client's parameters and settings as they stand. A
// context is active from Begin until the step that returns the response, or
// until Cancel; it owns the handles it opened and closes whatever it still
// holds when it ends.
#pragma once

#include "core/base/Handles.h"
#include "core/net/InternetHandles.h"
#include "httpclient/HttpPostStat.h"
#include "httpclient/HttpResponse.h"
#include "httpclient/HttpTool.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Pelno {

template <typename HttpTool, typename HttpEncoder>
class CHttpClientT;

template <typename HttpTool, typename HttpEncoder>
class HttpPostContextT {
public:
    using Client = CHttpClientT<HttpTool, HttpEncoder>;
    using CharT = typename HttpTool::CharType;
    using Response = CHttpResponseT<HttpTool>;
    using ResponsePtr = std::unique_ptr<Response>;
    using PostStat = CHttpPostStatT<HttpTool>;

    enum Kind { kUpload = 0, kUrlEncoded = 1 };

    [[nodiscard]] bool Active() const { return progress_.active_; }

    // Ends an active context first. Null handles are opened here and owned.
    void Begin(const Client& client, Kind kind, HINTERNET hInternet, HINTERNET hConnection, const CharT* url,
               DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd);
    // One step; the response once the request is complete, else null.
    ResponsePtr Proceed(const Client& client, DWORD nDesired);
    void QueryPostStat(PostStat& stat) const;
    // Closes the request, then the connection and session it opened.
    BOOL Cancel();

private:
    // What an ended context hands out: the handles it opened, and the request.
    struct Handles {
        core::UniqueInternet internet;
        core::UniqueInternet connection;
        core::UniqueInternet request;
    };

    // Totals of a body before it is sent.
    struct BodyPlan {
        DWORD actualTotal = 0;
        DWORD total = 0;
        DWORD firstDataLength = 0;
    };

    static BodyPlan _StartPostContext(const Client& client);
    BodyPlan _StartUploadContext(const Client& client);
    void CheckStep(const char* operation, DWORD nDesired) const;
    ResponsePtr _ProceedPostContext(const Client& client, DWORD nDesired);
    ResponsePtr _ProceedUploadContext(const Client& client, DWORD nDesired);
    void _SendFileData(DWORD count);
    // Writes bytes as parameter data or as framing, until WinInet took them all.
    void _WritePost(std::string_view bytes, bool isData);
    Handles _ReleasePostResponse();
    ResponsePtr _EndPostContext();

    PostStat lookAhead_;  // the progress with the first parameter started
    PostStat progress_;   // active exactly while the context is
    std::vector<core::UniqueFile> files_;  // one per file parameter; invalid when not opened
    std::vector<DWORD> fileSizes_;
    std::vector<std::string> mimeTypes_;
    std::string body_;  // the current text value as it goes on the wire
    HINTERNET internet_ = nullptr;    // not owned unless ownedInternet_ holds it
    HINTERNET connection_ = nullptr;  // not owned unless ownedConnection_ holds it
    core::UniqueInternet ownedInternet_;
    core::UniqueInternet ownedConnection_;
    core::UniqueInternet request_;
    Kind kind_ = kUrlEncoded;
    std::unique_ptr<BYTE[]> readBuffer_;
};

}  // namespace Pelno
