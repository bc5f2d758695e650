// The HTTP client of the library, over WinInet, in a narrow (CHttpClientA)
// and a wide (CHttpClientW) twin.
//
// A client keeps the settings of a conversation (session, text encoding,
// proxy account, request headers and parameters) and performs requests:
//   - RequestGet: parameters go into the query string;
//   - RequestPost / RequestUpload: a url-encoded or multipart body in one go;
//   - BeginPost / BeginUpload, then Proceed(nDesired) until it returns the
//     response, with QueryPostStat between steps for progress (the POST
//     context). A multipart parameter with flag 1 is a file path; the file
//     is read from disk while the body goes out.
// Every request returns a CHttpResponseT that the caller owns. Handles the
// caller passes in are used but never closed; handles the client opens end
// up in the response, or are closed when the request fails.
// Every failure throws httpclientexceptionA / httpclientexceptionW.
#pragma once

#include "core/net/InternetHandles.h"
#include "httpclient/HttpClientMap.h"
#include "httpclient/HttpEncoder.h"
#include "httpclient/HttpPostContext.h"
#include "httpclient/HttpPostStat.h"
#include "httpclient/HttpResponse.h"
#include "httpclient/HttpTool.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Pelno {

// Parameter flags.
enum HttpParamFlag : DWORD {
    kParamFile = 1,          // multipart: the value is the path of a file to upload
    kParamRawName = 2,       // url-encoded body and GET query: the name is not percent-encoded
    kParamRawValue = 4,      // the same for the value
};

template <typename HttpTool, typename HttpEncoder>
class CHttpClientT {
public:
    using CharT = typename HttpTool::CharType;
    using String = std::basic_string<CharT>;
    using Map = CHttpClientMapT<HttpTool>;
    using Response = CHttpResponseT<HttpTool>;
    using PostStat = CHttpPostStatT<HttpTool>;
    using ResponsePtr = std::unique_ptr<Response>;

    CHttpClientT();
    CHttpClientT(const CHttpClientT&) = delete;
    CHttpClientT& operator=(const CHttpClientT&) = delete;
    // Ends an active POST context and closes its handles.
    virtual ~CHttpClientT();

    // ---- session settings (InternetOpen) ---------------------------------
    void SetInternet(const CharT* userAgent, DWORD accessType, const CharT* proxy, const CharT* proxyBypass,
                     DWORD flags);
    void SetUserAgent(const CharT* userAgent);
    // "Pelno HTTP Client Class" when none is set.
    const CharT* GetUserAgent() const;
    DWORD SetAccessType(DWORD accessType);
    DWORD GetAccessType() const { return accessType_; }
    void SetProxy(const CharT* proxy);
    const CharT* GetProxy() const { return Text(proxy_); }
    void SetProxyBypass(const CharT* proxyBypass);
    const CharT* GetProxyBypass() const { return Text(proxyBypass_); }
    DWORD SetInternetFlags(DWORD flags);
    DWORD GetInternetFlags() const { return internetFlags_; }

    // Proxy account applied to every connection; a NULL user name clears it.
    void SetProxyAccount(const CharT* userName, const CharT* password);
    const CharT* GetProxyUserName() const;
    const CharT* GetProxyPassword() const;

    // ---- text encoding -------------------------------------------------
    BOOL SetUseUtf8(BOOL useUtf8);
    BOOL GetUseUtf8() const { return useUtf8_; }
    UINT SetAnsiCodePage(UINT codePage);
    UINT GetAnsiCodePage() const { return codePage_; }
    // When set, an upload file that cannot be opened is error 603; when clear
    // it goes as an empty part.
    BOOL SetStrictFileCheck(BOOL strict);
    BOOL GetStrictFileCheck() const { return strictFileCheck_; }

    // ---- request headers -------------------------------------------------
    void AddHeader(const CharT* name, const CharT* value);
    void SetHeader(const CharT* name, const CharT* value, DWORD index);
    BOOL RemoveHeader(const CharT* name, DWORD index);
    void RemoveAllHeader(const CharT* name);
    void ClearHeader();
    BOOL HeaderExists(const CharT* name, DWORD index) const;
    const CharT* GetHeader(const CharT* name, DWORD index, DWORD* flags = nullptr) const;
    const CharT* GetHeaderAt(DWORD position, DWORD* flags = nullptr) const;
    const CharT* GetHeaderName(DWORD position) const;
    DWORD GetHeaderCount(const CharT* name = nullptr) const;

    // ---- request parameters (refused while a POST context is active) ------
    void AddParam(const CharT* name, const CharT* value, DWORD flags = 0);
    void SetParam(const CharT* name, const CharT* value, DWORD flags, DWORD index);
    BOOL RemoveParam(const CharT* name, DWORD index);
    void RemoveAllParam(const CharT* name);
    void ClearParam();
    BOOL ParamExists(const CharT* name, DWORD index) const;
    const CharT* GetParam(const CharT* name, DWORD index, DWORD* flags = nullptr) const;
    const CharT* GetParamAt(DWORD position, DWORD* flags = nullptr) const;
    const CharT* GetParamName(DWORD position) const;
    DWORD GetParamCount(const CharT* name = nullptr) const;

    // ---- GET -------------------------------------------------------------
    ResponsePtr RequestGet(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, BOOL bUseCache);
    ResponsePtr RequestGet(HINTERNET hInternet, const CharT* url, BOOL bUseCache);
    ResponsePtr RequestGet(const CharT* url, BOOL bUseCache);
    ResponsePtr RequestGetEx(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, DWORD dwFlags,
                             const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd);
    ResponsePtr RequestGetEx(HINTERNET hInternet, const CharT* url, DWORD dwFlags, const CharT* szReferer,
                             const CharT* szUsrName, const CharT* szUsrPwd);
    ResponsePtr RequestGetEx(const CharT* url, DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName,
                             const CharT* szUsrPwd);

    // ---- POST context --------------------------------------------------------
    void BeginPost(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, BOOL bUseCache);
    void BeginPost(HINTERNET hInternet, const CharT* url, BOOL bUseCache);
    void BeginPost(const CharT* url, BOOL bUseCache);
    void BeginPostEx(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, DWORD dwFlags,
                     const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd);
    void BeginPostEx(HINTERNET hInternet, const CharT* url, DWORD dwFlags, const CharT* szReferer,
                     const CharT* szUsrName, const CharT* szUsrPwd);
    void BeginPostEx(const CharT* url, DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName,
                     const CharT* szUsrPwd);
    void BeginUpload(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, BOOL bUseCache);
    void BeginUpload(HINTERNET hInternet, const CharT* url, BOOL bUseCache);
    void BeginUpload(const CharT* url, BOOL bUseCache);
    void BeginUploadEx(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, DWORD dwFlags,
                       const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd);
    void BeginUploadEx(HINTERNET hInternet, const CharT* url, DWORD dwFlags, const CharT* szReferer,
                       const CharT* szUsrName, const CharT* szUsrPwd);
    void BeginUploadEx(const CharT* url, DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName,
                       const CharT* szUsrPwd);

    // Sends the next piece of the body (at most nDesired data bytes, or one
    // piece of framing). Returns the response once the request is complete,
    // else null. A failure leaves the context active; Cancel ends it.
    ResponsePtr Proceed(DWORD nDesired);
    void QueryPostStat(PostStat& stat) const;
    // TRUE when a context was active and has been closed.
    BOOL Cancel();

    ResponsePtr RequestPost(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, BOOL bUseCache);
    ResponsePtr RequestPost(HINTERNET hInternet, const CharT* url, BOOL bUseCache);
    ResponsePtr RequestPost(const CharT* url, BOOL bUseCache);
    ResponsePtr RequestPostEx(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, DWORD dwFlags,
                              const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd);
    ResponsePtr RequestPostEx(HINTERNET hInternet, const CharT* url, DWORD dwFlags, const CharT* szReferer,
                              const CharT* szUsrName, const CharT* szUsrPwd);
    ResponsePtr RequestPostEx(const CharT* url, DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName,
                              const CharT* szUsrPwd);
    ResponsePtr RequestUpload(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, BOOL bUseCache);
    ResponsePtr RequestUpload(HINTERNET hInternet, const CharT* url, BOOL bUseCache);
    ResponsePtr RequestUpload(const CharT* url, BOOL bUseCache);
    ResponsePtr RequestUploadEx(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, DWORD dwFlags,
                                const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd);
    ResponsePtr RequestUploadEx(HINTERNET hInternet, const CharT* url, DWORD dwFlags, const CharT* szReferer,
                                const CharT* szUsrName, const CharT* szUsrPwd);
    ResponsePtr RequestUploadEx(const CharT* url, DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName,
                                const CharT* szUsrPwd);

    // ---- building blocks ---------------------------------------------------
    core::UniqueInternet OpenInternet() const;
    // Connects to the URL's host and port (80, 443 for https, or the URL's own).
    core::UniqueInternet OpenConnection(HINTERNET hInternet, const CharT* url, const CharT* szUsrName,
                                        const CharT* szUsrPwd) const;
    void ApplyProxyAccount(HINTERNET hConnection) const;
    // Requests the URL's path and query ("/" when it has no path); https adds
    // INTERNET_FLAG_SECURE, INTERNET_FLAG_PRAGMA_NOCACHE a "Cache-Control: no-cache".
    core::UniqueInternet OpenRequest(HINTERNET hConnection, const CharT* verb, const CharT* url, DWORD dwFlags,
                                     const CharT* szReferer) const;
    void AddRequestHeader(HINTERNET hRequest) const;
    // The URL with the parameters in its query string, the fragment dropped.
    String MakeGetUrl(const CharT* url) const;
    DWORD MakeGetUrlLen(const CharT* url) const;

private:
    friend class HttpPostContextT<HttpTool, HttpEncoder>;
    using PostContext = HttpPostContextT<HttpTool, HttpEncoder>;
    using PostKind = typename PostContext::Kind;
    static constexpr PostKind kUrlEncoded = PostContext::kUrlEncoded;
    static constexpr PostKind kUpload = PostContext::kUpload;

    static const CharT* Text(const std::optional<String>& text) { return text ? text->c_str() : nullptr; }
    static std::optional<String> Copy(const CharT* text) {
        return text ? std::optional<String>(String(text)) : std::nullopt;
    }
    void RefuseWhilePosting(const char* operation) const;
    static DWORD CacheFlags(BOOL bUseCache);

    // Text as it goes on the wire: UTF-8 or the code page.
    std::string Wire(const CharT* text) const;
    // A parameter name or value for a query or url-encoded body.
    std::string EncodeParamText(const CharT* text, bool raw) const;

    ResponsePtr _RequestGet(HINTERNET hInternet, HINTERNET hConnection, const CharT* url, DWORD dwFlags,
                            const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd);
    void _BeginContext(PostKind kind, HINTERNET hInternet, HINTERNET hConnection, const CharT* url, DWORD dwFlags,
                       const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd);
    ResponsePtr _RequestPost(PostKind kind, HINTERNET hInternet, HINTERNET hConnection, const CharT* url,
                             DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd);

    // On by default: an upload whose file cannot be opened fails instead of
    // sending an empty part that the server would take for the file.
    BOOL strictFileCheck_ = TRUE;
    String uploadBoundary_;
    std::string uploadBoundaryA_;
    String uploadContentType_;
    BOOL useUtf8_ = FALSE;
    UINT codePage_ = CP_ACP;
    Map headers_;
    Map params_;
    std::optional<String> userAgent_;
    DWORD accessType_ = INTERNET_OPEN_TYPE_PRECONFIG;
    std::optional<String> proxy_;
    std::optional<String> proxyBypass_;
    DWORD internetFlags_ = 0;
    std::optional<String> proxyUserName_;
    std::optional<String> proxyPassword_;
    PostContext post_;
};

extern template class HttpPostContextT<CHttpToolA, CHttpEncoderA>;
extern template class HttpPostContextT<CHttpToolW, CHttpEncoderW>;
extern template class CHttpClientT<CHttpToolA, CHttpEncoderA>;
extern template class CHttpClientT<CHttpToolW, CHttpEncoderW>;

using CHttpClientA = CHttpClientT<CHttpToolA, CHttpEncoderA>;
using CHttpClientW = CHttpClientT<CHttpToolW, CHttpEncoderW>;
using CHttpPostStatA = CHttpPostStatT<CHttpToolA>;
using CHttpPostStatW = CHttpPostStatT<CHttpToolW>;
using CHttpClientMapA = CHttpClientMapT<CHttpToolA>;
using CHttpClientMapW = CHttpClientMapT<CHttpToolW>;

}  // namespace Pelno
