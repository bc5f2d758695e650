/*
 * A client for HTTP requests, generic over a tool type and an encoder type. The tool wraps the
 * platform's WinINet calls, checks arguments and throws; the encoder turns text into wire bytes
 * and URL encoding. The class is built for narrow and wide characters. It keeps its settings (user
 * agent, access type, proxy and its account, flags, code page, UTF-8 choice) plus a header list
 * and a parameter list. A GET opens any internet and connection handles the caller did not pass,
 * appends the parameters to the URL, opens the request, adds the headers, sends it and hands the
 * handles it opened to the returned Response. POST and upload run through post_: a Begin call
 * starts it, Proceed advances it until it yields a response, and while it is active the parameter
 * and encoding setters throw.
 */
#include "httpclient/HttpClient.h"

#include "httpclient/HttpText.h"
#include "httpclient/HttpUrlAnalyzer.h"

#include <algorithm>
#include <utility>

namespace Pelno {

namespace {

// GetUserAgent returns this while no user agent is set.
constexpr char kDefaultUserAgent[] = "Pelno HTTP Client Class";
// Used only when the tool's CreateUploadBoundary returns an empty string.
constexpr char kDefaultBoundary[] = "----ZLQBK-UC0V754W4BYB223bT8E8948T46H3K679-";
constexpr DWORD kCachedRequestFlags = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RESYNCHRONIZE |
                                      INTERNET_FLAG_HYPERLINK | INTERNET_FLAG_NO_UI;
constexpr DWORD kUncachedRequestFlags =
    kCachedRequestFlags | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
// 65535 has five digits. A longer port is refused before any digit is summed, so the DWORD sum
// cannot wrap.
constexpr DWORD kMaxPortDigits = 5;

}  // namespace

template <typename HttpTool, typename HttpEncoder>
CHttpClientT<HttpTool, HttpEncoder>::CHttpClientT() {
    // The boundary is made once per client and kept in three forms: as text, as a narrow copy
    // taken element by element, and inside the multipart content type, which is
    // "multipart/form-data; boundary=" followed by the boundary.
    GuardMemory<HttpTool>([&] {
        uploadBoundary_ = HttpTool::CreateUploadBoundary();
        if (uploadBoundary_.empty()) uploadBoundary_ = detail::Ascii<CharT>(kDefaultBoundary);
        uploadBoundaryA_.assign(uploadBoundary_.begin(), uploadBoundary_.end());
        uploadContentType_ = detail::Ascii<CharT>("multipart/form-data; boundary=") + uploadBoundary_;
    });
}

template <typename HttpTool, typename HttpEncoder>
CHttpClientT<HttpTool, HttpEncoder>::~CHttpClientT() {
    // Ends any POST or upload context still active before the client goes away.
    Cancel();
}

// ---- settings -----------------------------------------------------------

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::SetInternet(const CharT* userAgent, DWORD accessType, const CharT* proxy,
                                                      const CharT* proxyBypass, DWORD flags) {
    // Copy everything first, so a failure leaves the old settings whole.
    auto agentCopy = GuardMemory<HttpTool>([&] { return Copy(userAgent); });
    auto proxyCopy = GuardMemory<HttpTool>([&] { return Copy(proxy); });
    auto bypassCopy = GuardMemory<HttpTool>([&] { return Copy(proxyBypass); });
    // None of the assignments below can throw, so the new settings land together. They take effect
    // at the next OpenInternet, which reads them; internet handles already open are not touched.
    userAgent_ = std::move(agentCopy);
    accessType_ = accessType;
    proxy_ = std::move(proxyCopy);
    proxyBypass_ = std::move(bypassCopy);
    internetFlags_ = flags;
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::SetUserAgent(const CharT* userAgent) {
    // GetUserAgent falls back to kDefaultUserAgent whenever userAgent_ holds nothing.
    userAgent_ = GuardMemory<HttpTool>([&] { return Copy(userAgent); });
}

template <typename HttpTool, typename HttpEncoder>
const typename HttpTool::CharType* CHttpClientT<HttpTool, HttpEncoder>::GetUserAgent() const {
    // Built once per instantiation, so the returned pointer outlives the call. A pointer into
    // userAgent_ stays valid only until the user agent is set again.
    static const String kDefault = detail::Ascii<CharT>(kDefaultUserAgent);
    return userAgent_ ? userAgent_->c_str() : kDefault.c_str();
}

template <typename HttpTool, typename HttpEncoder>
DWORD CHttpClientT<HttpTool, HttpEncoder>::SetAccessType(DWORD accessType) {
    // std::exchange stores the new value and returns the old one, which is what each DWORD, BOOL
    // and UINT setter here gives back.
    return std::exchange(accessType_, accessType);
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::SetProxy(const CharT* proxy) {
    proxy_ = GuardMemory<HttpTool>([&] { return Copy(proxy); });
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::SetProxyBypass(const CharT* proxyBypass) {
    proxyBypass_ = GuardMemory<HttpTool>([&] { return Copy(proxyBypass); });
}

template <typename HttpTool, typename HttpEncoder>
DWORD CHttpClientT<HttpTool, HttpEncoder>::SetInternetFlags(DWORD flags) {
    return std::exchange(internetFlags_, flags);
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::SetProxyAccount(const CharT* userName, const CharT* password) {
    // A null user name clears both the name and the password, whatever the password argument
    // holds.
    if (!userName) {
        proxyUserName_.reset();
        proxyPassword_.reset();
        return;
    }
    // Otherwise both must be non-empty. Both are copied before either is stored, so a failed copy
    // keeps the old account.
    HttpTool::CheckNotEmpty(userName, "CHttpClientT::SetProxyAccount: szUserName");
    HttpTool::CheckNotEmpty(password, "CHttpClientT::SetProxyAccount: szPassword");
    auto userCopy = GuardMemory<HttpTool>([&] { return Copy(userName); });
    auto passwordCopy = GuardMemory<HttpTool>([&] { return Copy(password); });
    proxyUserName_ = std::move(userCopy);
    proxyPassword_ = std::move(passwordCopy);
}

template <typename HttpTool, typename HttpEncoder>
const typename HttpTool::CharType* CHttpClientT<HttpTool, HttpEncoder>::GetProxyUserName() const {
    // A static empty string, so the getter never returns null, even with no account set.
    static constexpr CharT kEmpty[1] = {};
    return proxyUserName_ ? proxyUserName_->c_str() : kEmpty;
}

template <typename HttpTool, typename HttpEncoder>
const typename HttpTool::CharType* CHttpClientT<HttpTool, HttpEncoder>::GetProxyPassword() const {
    static constexpr CharT kEmpty[1] = {};
    return proxyPassword_ ? proxyPassword_->c_str() : kEmpty;
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::RefuseWhilePosting(const char* operation) const {
    // Throws through the tool with the operation named in the message, e.g.
    // "CHttpClientT::AddParam: It is not allowed...". Only the parameter setters and the two
    // encoding setters call it; header setters do not.
    if (post_.Active()) {
        HttpTool::ThrowArgumentError(std::string("CHttpClientT::") + operation +
                                     ": It is not allowed to call this method if the POST context is active.");
    }
}

template <typename HttpTool, typename HttpEncoder>
BOOL CHttpClientT<HttpTool, HttpEncoder>::SetUseUtf8(BOOL useUtf8) {
    // Refused while a POST context is active, like SetAnsiCodePage.
    RefuseWhilePosting("SetUseUtf8");
    return std::exchange(useUtf8_, useUtf8);
}

template <typename HttpTool, typename HttpEncoder>
UINT CHttpClientT<HttpTool, HttpEncoder>::SetAnsiCodePage(UINT codePage) {
    RefuseWhilePosting("SetAnsiCodePage");
    // The code page is checked before it replaces the old one, and the old one is returned.
    HttpTool::CheckCodePage(codePage, "CHttpClientT::SetAnsiCodePage", "nAnsiCodePage");
    return std::exchange(codePage_, codePage);
}

template <typename HttpTool, typename HttpEncoder>
BOOL CHttpClientT<HttpTool, HttpEncoder>::SetStrictFileCheck(BOOL strict) {
    return std::exchange(strictFileCheck_, strict);
}

// ---- headers and parameters ------------------------------------------------

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::AddHeader(const CharT* name, const CharT* value) {
    HttpTool::CheckNotEmpty(name, "CHttpClientT::AddHeader: szName");
    HttpTool::CheckNotEmpty(value, "CHttpClientT::AddHeader: szValue");
    // Unlike parameters, headers can still change while a POST context is active.
    headers_.Add(name, value);
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::SetHeader(const CharT* name, const CharT* value, DWORD index) {
    HttpTool::CheckNotEmpty(name, "CHttpClientT::SetHeader: szName");
    HttpTool::CheckNotEmpty(value, "CHttpClientT::SetHeader: szValue");
    // Headers carry no flags, so 0 is passed where parameters pass theirs.
    headers_.Set(name, value, 0, index);
}

template <typename HttpTool, typename HttpEncoder>
BOOL CHttpClientT<HttpTool, HttpEncoder>::RemoveHeader(const CharT* name, DWORD index) {
    return headers_.Remove(name, index);
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::RemoveAllHeader(const CharT* name) {
    headers_.RemoveAll(name);
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::ClearHeader() {
    headers_.Clear();
}

template <typename HttpTool, typename HttpEncoder>
BOOL CHttpClientT<HttpTool, HttpEncoder>::HeaderExists(const CharT* name, DWORD index) const {
    return headers_.Exists(name, index);
}

template <typename HttpTool, typename HttpEncoder>
const typename HttpTool::CharType* CHttpClientT<HttpTool, HttpEncoder>::GetHeader(const CharT* name, DWORD index,
                                                                                 DWORD* flags) const {
    // Looks up by name and by index among headers of that name; GetHeaderAt goes by position in
    // the whole list instead.
    return headers_.Get(name, index, flags);
}

template <typename HttpTool, typename HttpEncoder>
const typename HttpTool::CharType* CHttpClientT<HttpTool, HttpEncoder>::GetHeaderAt(DWORD position,
                                                                                   DWORD* flags) const {
    return headers_.Get(position, flags);
}

template <typename HttpTool, typename HttpEncoder>
const typename HttpTool::CharType* CHttpClientT<HttpTool, HttpEncoder>::GetHeaderName(DWORD position) const {
    return headers_.GetKey(position);
}

template <typename HttpTool, typename HttpEncoder>
DWORD CHttpClientT<HttpTool, HttpEncoder>::GetHeaderCount(const CharT* name) const {
    return headers_.Count(name);
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::AddParam(const CharT* name, const CharT* value, DWORD flags) {
    RefuseWhilePosting("AddParam");
    // The flags travel with the parameter. kParamRawName and kParamRawValue among them stop
    // MakeGetUrl from URL-encoding the name or the value.
    params_.Add(name, value, flags);
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::SetParam(const CharT* name, const CharT* value, DWORD flags,
                                                   DWORD index) {
    RefuseWhilePosting("SetParam");
    params_.Set(name, value, flags, index);
}

template <typename HttpTool, typename HttpEncoder>
BOOL CHttpClientT<HttpTool, HttpEncoder>::RemoveParam(const CharT* name, DWORD index) {
    RefuseWhilePosting("RemoveParam");
    return params_.Remove(name, index);
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::RemoveAllParam(const CharT* name) {
    RefuseWhilePosting("RemoveAllParam");
    params_.RemoveAll(name);
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::ClearParam() {
    RefuseWhilePosting("ClearParam");
    params_.Clear();
}

template <typename HttpTool, typename HttpEncoder>
BOOL CHttpClientT<HttpTool, HttpEncoder>::ParamExists(const CharT* name, DWORD index) const {
    return params_.Exists(name, index);
}

template <typename HttpTool, typename HttpEncoder>
const typename HttpTool::CharType* CHttpClientT<HttpTool, HttpEncoder>::GetParam(const CharT* name, DWORD index,
                                                                                DWORD* flags) const {
    return params_.Get(name, index, flags);
}

template <typename HttpTool, typename HttpEncoder>
const typename HttpTool::CharType* CHttpClientT<HttpTool, HttpEncoder>::GetParamAt(DWORD position,
                                                                                  DWORD* flags) const {
    return params_.Get(position, flags);
}

template <typename HttpTool, typename HttpEncoder>
const typename HttpTool::CharType* CHttpClientT<HttpTool, HttpEncoder>::GetParamName(DWORD position) const {
    return params_.GetKey(position);
}

template <typename HttpTool, typename HttpEncoder>
DWORD CHttpClientT<HttpTool, HttpEncoder>::GetParamCount(const CharT* name) const {
    return params_.Count(name);
}

// ---- connections and requests -------------------------------------------------

template <typename HttpTool, typename HttpEncoder>
DWORD CHttpClientT<HttpTool, HttpEncoder>::CacheFlags(BOOL bUseCache) {
    // A nonzero bUseCache picks kCachedRequestFlags; zero picks the uncached set.
    return bUseCache ? kCachedRequestFlags : kUncachedRequestFlags;
}

template <typename HttpTool, typename HttpEncoder>
std::string CHttpClientT<HttpTool, HttpEncoder>::Wire(const CharT* text) const {
    // Text becomes wire bytes according to useUtf8_ and codePage_, and neither can change while a
    // POST context is active.
    return HttpEncoder::WireBytes(text, useUtf8_, codePage_);
}

template <typename HttpTool, typename HttpEncoder>
std::string CHttpClientT<HttpTool, HttpEncoder>::EncodeParamText(const CharT* text, bool raw) const {
    // Raw text is only converted to bytes; other text is URL-encoded under the same two settings.
    return raw ? Wire(text) : HttpEncoder::UrlEncodeA(text, useUtf8_, codePage_);
}

template <typename HttpTool, typename HttpEncoder>
core::UniqueInternet CHttpClientT<HttpTool, HttpEncoder>::OpenInternet() const {
    core::UniqueInternet internet(
        detail::InternetOpenT(GetUserAgent(), accessType_, Text(proxy_), Text(proxyBypass_), internetFlags_));
    // GetLastError is read right after the failed call, before anything else can change it.
    if (!internet) HttpTool::ThrowException(kErrInternetOpen, ::GetLastError());
    return internet;
}

namespace {

template <typename CharT>
bool IsHttps(const CharT* url, DWORD schemeLength) {
    // Only a scheme of exactly five characters is compared, case-insensitively, with "HTTPS".
    // "https" and "HtTpS" match, while "http" has length 4 and never does.
    return schemeLength == 5 &&
           detail::CompareNoCase(std::basic_string<CharT>(url, 5).c_str(), detail::Ascii<CharT>("HTTPS").c_str()) == 0;
}

}  // namespace

template <typename HttpTool, typename HttpEncoder>
core::UniqueInternet CHttpClientT<HttpTool, HttpEncoder>::OpenConnection(HINTERNET hInternet, const CharT* url,
                                                                         const CharT* szUsrName,
                                                                         const CharT* szUsrPwd) const {
    HttpTool::CheckNotNull(hInternet, "CHttpClientT::OpenConnection: hInternet");
    HttpTool::CheckNotNull(url, "CHttpClientT::OpenConnection: szUrl");
    const CHttpUrlAnalyzerT<HttpTool> parts(url, codePage_);
    // The default port follows the scheme unless the URL names a port.
    INTERNET_PORT port = IsHttps(url, parts.GetSchemeLength()) ? INTERNET_DEFAULT_HTTPS_PORT
                                                                : INTERNET_DEFAULT_HTTP_PORT;
    if (parts.GetPortLength() > 0) {
        // The port text is parsed digit by digit. "8080" gives 8080, "65536" is refused after
        // parsing, "123456" is refused on its length and "80a" on its third character.
        if (parts.GetPortLength() > kMaxPortDigits) HttpTool::ThrowException(kErrInvalidPort);
        DWORD value = 0;
        for (DWORD i = 0; i < parts.GetPortLength(); ++i) {
            const CharT c = url[parts.GetPortOffset() + i];
            if (c < '0' || c > '9') HttpTool::ThrowException(kErrInvalidPort);
            value = value * 10 + static_cast<DWORD>(c - '0');
        }
        if (value > 65535) HttpTool::ThrowException(kErrInvalidPort);
        port = static_cast<INTERNET_PORT>(value);
    }
    // A URL with no host is refused before any connection is tried.
    if (parts.GetHostLength() == 0) HttpTool::ThrowException(kErrInvalidUrl);
    const String host(url + parts.GetHostOffset(), parts.GetHostLength());
    core::UniqueInternet connection = HttpTool::OpenConnection(hInternet, host.c_str(), port, szUsrName, szUsrPwd);
    // Proxy credentials go onto every connection opened here.
    ApplyProxyAccount(connection.get());
    return connection;
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::ApplyProxyAccount(HINTERNET hConnection) const {
    // Nothing is applied unless both the name and the password are set and non-empty.
    if (!proxyUserName_ || proxyUserName_->empty() || !proxyPassword_ || proxyPassword_->empty()) return;
    HttpTool::InternetSetOption(hConnection, INTERNET_OPTION_PROXY_USERNAME, proxyUserName_->c_str(),
                                HttpTool::SafeLength(proxyUserName_->size() + 1));
    HttpTool::InternetSetOption(hConnection, INTERNET_OPTION_PROXY_PASSWORD, proxyPassword_->c_str(),
                                HttpTool::SafeLength(proxyPassword_->size() + 1));
}

template <typename HttpTool, typename HttpEncoder>
core::UniqueInternet CHttpClientT<HttpTool, HttpEncoder>::OpenRequest(HINTERNET hConnection, const CharT* verb,
                                                                      const CharT* url, DWORD dwFlags,
                                                                      const CharT* szReferer) const {
    HttpTool::CheckNotNull(url, "CHttpClientT::OpenRequest: szUrl");
    const CHttpUrlAnalyzerT<HttpTool> parts(url, codePage_);
    // An https URL gets INTERNET_FLAG_SECURE, whatever flags the caller passed.
    if (IsHttps(url, parts.GetSchemeLength())) dwFlags |= INTERNET_FLAG_SECURE;
    // The fragment belongs to the client; it never goes on the wire.
    String object;
    // The object is the path plus the query, with "/" when the path is empty, so an address with a
    // host and nothing after it asks for "/".
    if (parts.GetPathLength() == 0) object = detail::Ascii<CharT>("/");
    object.append(url + parts.GetPathOffset(), parts.GetPathLength());
    object.append(url + parts.GetQueryOffset(), parts.GetQueryLength());
    core::UniqueInternet request = HttpTool::OpenRequest(hConnection, verb, object.c_str(), dwFlags, szReferer,
                                                         codePage_);
    if (dwFlags & INTERNET_FLAG_PRAGMA_NOCACHE) {
        HttpTool::AddHeader(request.get(), detail::Ascii<CharT>("Cache-Control").c_str(),
                            detail::Ascii<CharT>("no-cache").c_str(), codePage_);
    }
    return request;
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::AddRequestHeader(HINTERNET hRequest) const {
    const DWORD count = headers_.Count();
    // Each stored header goes on the request in list order, one call per header.
    for (DWORD i = 0; i < count; ++i) HttpTool::AddHeader(hRequest, headers_.GetKey(i), headers_.Get(i), codePage_);
}

template <typename HttpTool, typename HttpEncoder>
typename CHttpClientT<HttpTool, HttpEncoder>::String CHttpClientT<HttpTool, HttpEncoder>::MakeGetUrl(
    const CharT* url) const {
    HttpTool::CheckNotNull(url, "CHttpClientT::MakeGetUrl: szUrl");
    return GuardMemory<HttpTool>([&] {
        // With no parameters, the URL comes back unchanged, fragment included.
        if (params_.Empty()) return String(url);
        const CHttpUrlAnalyzerT<HttpTool> parts(url, codePage_);
        String out(url, parts.GetPathOffset());
        if (parts.GetPathLength() == 0) out += CharT('/');
        out.append(url + parts.GetPathOffset(), parts.GetPathLength());
        out.append(url + parts.GetQueryOffset(), parts.GetQueryLength());
        out += CharT(parts.GetQueryLength() ? '&' : '?');
        const DWORD count = params_.Count();
        for (DWORD i = 0; i < count; ++i) {
            DWORD flags = 0;
            const CharT* value = params_.Get(i, &flags);
            const CharT* name = params_.GetKey(i);
            if (i) out += CharT('&');
            auto encode = [&](const CharT* text, bool raw) {
                // Raw text is copied as it is; other text is URL-encoded to narrow bytes and
                // widened back by Ascii.
                return raw ? String(text) : detail::Ascii<CharT>(HttpEncoder::UrlEncodeA(text, useUtf8_, codePage_));
            };
            out += encode(name, flags & kParamRawName);
            out += CharT('=');
            out += encode(value, flags & kParamRawValue);
        }
        return out;
    });
}

template <typename HttpTool, typename HttpEncoder>
DWORD CHttpClientT<HttpTool, HttpEncoder>::MakeGetUrlLen(const CharT* url) const {
    // Builds the whole URL just to measure it, counting characters.
    return HttpTool::SafeLength(MakeGetUrl(url).size());
}

// ---- GET ---------------------------------------------------------------------

template <typename HttpTool, typename HttpEncoder>
typename CHttpClientT<HttpTool, HttpEncoder>::ResponsePtr CHttpClientT<HttpTool, HttpEncoder>::_RequestGet(
    HINTERNET hInternet, HINTERNET hConnection, const CharT* url, DWORD dwFlags, const CharT* szReferer,
    const CharT* szUsrName, const CharT* szUsrPwd) {
    return GuardMemory<HttpTool>([&] {
        // Starting a GET first cancels any POST context.
        Cancel();
        core::UniqueInternet ownedInternet;
        // Handles the caller passes are only borrowed. Handles opened here are moved into the
        // Response below, so they live as long as it does.
        if (!hInternet) {
            ownedInternet = OpenInternet();
            hInternet = ownedInternet.get();
        }
        core::UniqueInternet ownedConnection;
        if (!hConnection) {
            // The connection is opened for the URL's host only when none is passed; a connection
            // the caller passes is used as it is, whatever host the URL names.
            ownedConnection = OpenConnection(hInternet, url, szUsrName, szUsrPwd);
            hConnection = ownedConnection.get();
        }
        // This is the full URL with parameters. OpenRequest parses it again and sends only its
        // path and query.
        const String target = MakeGetUrl(url);
        core::UniqueInternet request =
            OpenRequest(hConnection, detail::Ascii<CharT>("GET").c_str(), target.c_str(), dwFlags, szReferer);
        AddRequestHeader(request.get());
        // A GET has no body, hence the null.
        HttpTool::SendRequest(request.get(), nullptr, codePage_);
        return std::make_unique<Response>(std::move(ownedInternet), std::move(ownedConnection), std::move(request));
    });
}

template <typename HttpTool, typename HttpEncoder>
typename CHttpClientT<HttpTool, HttpEncoder>::ResponsePtr CHttpClientT<HttpTool, HttpEncoder>::RequestGet(
    HINTERNET hInternet, HINTERNET hConnection, const CharT* url, BOOL bUseCache) {
    // Null handles make _RequestGet open its own, and bUseCache picks between the two flag sets.
    return _RequestGet(hInternet, hConnection, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}

template <typename HttpTool, typename HttpEncoder>
typename CHttpClientT<HttpTool, HttpEncoder>::ResponsePtr CHttpClientT<HttpTool, HttpEncoder>::RequestGet(
    HINTERNET hInternet, const CharT* url, BOOL bUseCache) {
    return _RequestGet(hInternet, nullptr, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}

template <typename HttpTool, typename HttpEncoder>
typename CHttpClientT<HttpTool, HttpEncoder>::ResponsePtr CHttpClientT<HttpTool, HttpEncoder>::RequestGet(
    const CharT* url, BOOL bUseCache) {
    return _RequestGet(nullptr, nullptr, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}

template <typename HttpTool, typename HttpEncoder>
typename CHttpClientT<HttpTool, HttpEncoder>::ResponsePtr CHttpClientT<HttpTool, HttpEncoder>::RequestGetEx(
    HINTERNET hInternet, HINTERNET hConnection, const CharT* url, DWORD dwFlags, const CharT* szReferer,
    const CharT* szUsrName, const CharT* szUsrPwd) {
    // The Ex forms pass the caller's flags as they are, with a referer and credentials. The
    // credentials reach OpenConnection only when it opens the connection itself.
    return _RequestGet(hInternet, hConnection, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}

template <typename HttpTool, typename HttpEncoder>
typename CHttpClientT<HttpTool, HttpEncoder>::ResponsePtr CHttpClientT<HttpTool, HttpEncoder>::RequestGetEx(
    HINTERNET hInternet, const CharT* url, DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName,
    const CharT* szUsrPwd) {
    return _RequestGet(hInternet, nullptr, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}

template <typename HttpTool, typename HttpEncoder>
typename CHttpClientT<HttpTool, HttpEncoder>::ResponsePtr CHttpClientT<HttpTool, HttpEncoder>::RequestGetEx(
    const CharT* url, DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd) {
    return _RequestGet(nullptr, nullptr, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}

// ---- POST context ------------------------------------------------------

#define PELNO_CLIENT_MEMBER(result) \
    template <typename HttpTool, typename HttpEncoder> \
    typename CHttpClientT<HttpTool, HttpEncoder>::result CHttpClientT<HttpTool, HttpEncoder>

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginPost(HINTERNET hInternet, HINTERNET hConnection, const CharT* url,
                                                    BOOL bUseCache) {
    // Starts a url-encoded POST context; BeginUpload starts a multipart one with kUpload.
    _BeginContext(kUrlEncoded, hInternet, hConnection, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginPost(HINTERNET hInternet, const CharT* url, BOOL bUseCache) {
    _BeginContext(kUrlEncoded, hInternet, nullptr, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginPost(const CharT* url, BOOL bUseCache) {
    _BeginContext(kUrlEncoded, nullptr, nullptr, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginPostEx(HINTERNET hInternet, HINTERNET hConnection, const CharT* url,
                                                      DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName,
                                                      const CharT* szUsrPwd) {
    _BeginContext(kUrlEncoded, hInternet, hConnection, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginPostEx(HINTERNET hInternet, const CharT* url, DWORD dwFlags,
                                                      const CharT* szReferer, const CharT* szUsrName,
                                                      const CharT* szUsrPwd) {
    _BeginContext(kUrlEncoded, hInternet, nullptr, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginPostEx(const CharT* url, DWORD dwFlags, const CharT* szReferer,
                                                      const CharT* szUsrName, const CharT* szUsrPwd) {
    _BeginContext(kUrlEncoded, nullptr, nullptr, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginUpload(HINTERNET hInternet, HINTERNET hConnection, const CharT* url,
                                                      BOOL bUseCache) {
    _BeginContext(kUpload, hInternet, hConnection, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginUpload(HINTERNET hInternet, const CharT* url, BOOL bUseCache) {
    _BeginContext(kUpload, hInternet, nullptr, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginUpload(const CharT* url, BOOL bUseCache) {
    _BeginContext(kUpload, nullptr, nullptr, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginUploadEx(HINTERNET hInternet, HINTERNET hConnection,
                                                        const CharT* url, DWORD dwFlags, const CharT* szReferer,
                                                        const CharT* szUsrName, const CharT* szUsrPwd) {
    _BeginContext(kUpload, hInternet, hConnection, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginUploadEx(HINTERNET hInternet, const CharT* url, DWORD dwFlags,
                                                        const CharT* szReferer, const CharT* szUsrName,
                                                        const CharT* szUsrPwd) {
    _BeginContext(kUpload, hInternet, nullptr, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}
template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::BeginUploadEx(const CharT* url, DWORD dwFlags, const CharT* szReferer,
                                                        const CharT* szUsrName, const CharT* szUsrPwd) {
    _BeginContext(kUpload, nullptr, nullptr, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}

PELNO_CLIENT_MEMBER(ResponsePtr)::RequestPost(HINTERNET hInternet, HINTERNET hConnection, const CharT* url,
                                              BOOL bUseCache) {
    // Runs the whole POST at once through _RequestPost, while the Begin forms leave each step to
    // the caller's Proceed calls.
    return _RequestPost(kUrlEncoded, hInternet, hConnection, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestPost(HINTERNET hInternet, const CharT* url, BOOL bUseCache) {
    return _RequestPost(kUrlEncoded, hInternet, nullptr, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestPost(const CharT* url, BOOL bUseCache) {
    return _RequestPost(kUrlEncoded, nullptr, nullptr, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestPostEx(HINTERNET hInternet, HINTERNET hConnection, const CharT* url,
                                                DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName,
                                                const CharT* szUsrPwd) {
    return _RequestPost(kUrlEncoded, hInternet, hConnection, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestPostEx(HINTERNET hInternet, const CharT* url, DWORD dwFlags,
                                                const CharT* szReferer, const CharT* szUsrName,
                                                const CharT* szUsrPwd) {
    return _RequestPost(kUrlEncoded, hInternet, nullptr, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestPostEx(const CharT* url, DWORD dwFlags, const CharT* szReferer,
                                                const CharT* szUsrName, const CharT* szUsrPwd) {
    return _RequestPost(kUrlEncoded, nullptr, nullptr, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestUpload(HINTERNET hInternet, HINTERNET hConnection, const CharT* url,
                                                BOOL bUseCache) {
    // The upload counterpart of RequestPost, sending the multipart body with the boundary made in
    // the constructor.
    return _RequestPost(kUpload, hInternet, hConnection, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestUpload(HINTERNET hInternet, const CharT* url, BOOL bUseCache) {
    return _RequestPost(kUpload, hInternet, nullptr, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestUpload(const CharT* url, BOOL bUseCache) {
    return _RequestPost(kUpload, nullptr, nullptr, url, CacheFlags(bUseCache), nullptr, nullptr, nullptr);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestUploadEx(HINTERNET hInternet, HINTERNET hConnection, const CharT* url,
                                                  DWORD dwFlags, const CharT* szReferer, const CharT* szUsrName,
                                                  const CharT* szUsrPwd) {
    return _RequestPost(kUpload, hInternet, hConnection, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestUploadEx(HINTERNET hInternet, const CharT* url, DWORD dwFlags,
                                                  const CharT* szReferer, const CharT* szUsrName,
                                                  const CharT* szUsrPwd) {
    return _RequestPost(kUpload, hInternet, nullptr, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}
PELNO_CLIENT_MEMBER(ResponsePtr)::RequestUploadEx(const CharT* url, DWORD dwFlags, const CharT* szReferer,
                                                  const CharT* szUsrName, const CharT* szUsrPwd) {
    return _RequestPost(kUpload, nullptr, nullptr, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}

#undef PELNO_CLIENT_MEMBER

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::_BeginContext(PostKind kind, HINTERNET hInternet, HINTERNET hConnection,
                                                        const CharT* url, DWORD dwFlags, const CharT* szReferer,
                                                        const CharT* szUsrName, const CharT* szUsrPwd) {
    // The context receives the client itself, along with the request details.
    post_.Begin(*this, kind, hInternet, hConnection, url, dwFlags, szReferer, szUsrName, szUsrPwd);
}

template <typename HttpTool, typename HttpEncoder>
typename CHttpClientT<HttpTool, HttpEncoder>::ResponsePtr CHttpClientT<HttpTool, HttpEncoder>::Proceed(
    DWORD nDesired) {
    // Returns null until the context yields a response, which the loop in _RequestPost relies on.
    return post_.Proceed(*this, nDesired);
}

template <typename HttpTool, typename HttpEncoder>
void CHttpClientT<HttpTool, HttpEncoder>::QueryPostStat(PostStat& stat) const {
    post_.QueryPostStat(stat);
}

template <typename HttpTool, typename HttpEncoder>
BOOL CHttpClientT<HttpTool, HttpEncoder>::Cancel() {
    // Returns what the context reports; the destructor and every GET call it.
    return post_.Cancel();
}

template <typename HttpTool, typename HttpEncoder>
typename CHttpClientT<HttpTool, HttpEncoder>::ResponsePtr CHttpClientT<HttpTool, HttpEncoder>::_RequestPost(
    PostKind kind, HINTERNET hInternet, HINTERNET hConnection, const CharT* url, DWORD dwFlags,
    const CharT* szReferer, const CharT* szUsrName, const CharT* szUsrPwd) {
    // After the context starts, Proceed is called with MAXDWORD until it returns a response. An
    // exception from any step ends the loop.
    _BeginContext(kind, hInternet, hConnection, url, dwFlags, szReferer, szUsrName, szUsrPwd);
    for (;;) {
        if (ResponsePtr response = Proceed(MAXDWORD)) return response;
    }
}

// The member definitions live in this file, so these two instantiations, narrow and wide, are the
// only ones other files can link against.
template class CHttpClientT<CHttpToolA, CHttpEncoderA>;
template class CHttpClientT<CHttpToolW, CHttpEncoderW>;

}  // namespace Pelno
