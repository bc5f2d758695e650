/*
 * Sends a POST body in caller-driven steps, either URL-encoded or multipart. Begin plans the body
 * length with _StartPostContext or _StartUploadContext, opens or borrows the handles, sends the
 * headers with the planned total, and sets up progress_. Each Proceed writes one framing piece or
 * at most nDesired data bytes and returns NULL. The step after the last byte ends the request and
 * hands the handles to a Response. Because actualTotal is the length given to SendRequestEx, the
 * framing constants and the step functions must produce exactly the bytes that were planned.
 */
#include "httpclient/HttpPostContext.h"

#include "httpclient/HttpClient.h"
#include "httpclient/HttpText.h"

#include <algorithm>
#include <new>

namespace Pelno {

namespace {

constexpr char kUrlEncodedType[] = "application/x-www-form-urlencoded";
// The upper bound on a single ReadFile in _SendFileData.
constexpr DWORD kReadBufferBytes = 0xE000;

// Framing bytes around multipart parts, besides the names, paths, MIME
// types and data they enclose.
constexpr DWORD kBoundaryLineExtra = 4;        // "--" boundary "\r\n"
// Matches the header built in _ProceedUploadContext: 38 characters up to the name, 13 for the
// filename key, 17 for the type key, 4 for the blank-line CRLFs, and 2 for the CRLF after the
// data.
constexpr DWORD kFilePartExtra = 54 + 18 + 2;  // disposition, filename and type lines, closing CRLF
// For boundary "B", name "a" and value "xy", the part is "--B\r\n" (1+4), the header (43-2+1), the
// data (2) and the closing "\r\n" (2).
constexpr DWORD kTextPartExtra = 43 + 2;       // disposition line, closing CRLF
constexpr DWORD kClosingLineExtra = 6;         // "--" boundary "--\r\n"
constexpr DWORD kEmptyBodyExtra = 8;           // "\r\n--" boundary "--\r\n"

}  // namespace

// ---- starting ----------------------------------------------------------------

template <typename HttpTool, typename HttpEncoder>
typename HttpPostContextT<HttpTool, HttpEncoder>::BodyPlan HttpPostContextT<HttpTool, HttpEncoder>::_StartPostContext(
    const Client& client) {
    BodyPlan plan;
    // For a=1 and bc=22, actualTotal grows by 3, then by 1 for '&', then by 5, giving 9 =
    // "a=1&bc=22"; total counts only the values, 3.
    const DWORD count = client.params_.Count();
    for (DWORD i = 0; i < count; ++i) {
        DWORD flags = 0;
        const CharT* value = client.params_.Get(i, &flags);
        const DWORD nameLength =
            HttpTool::SafeLength(client.EncodeParamText(client.params_.GetKey(i), flags & kParamRawName).size());
        const DWORD valueLength = HttpTool::SafeLength(client.EncodeParamText(value, flags & kParamRawValue).size());
        // The first entry's length is what lookAhead_ shows before any step.
        if (i == 0) plan.firstDataLength = valueLength;
        if (i) plan.actualTotal = HttpTool::SafeAdd(plan.actualTotal, 1);
        plan.actualTotal = HttpTool::SafeAdd(plan.actualTotal, HttpTool::SafeAdd(nameLength, 1));
        plan.actualTotal = HttpTool::SafeAdd(plan.actualTotal, valueLength);
        plan.total = HttpTool::SafeAdd(plan.total, valueLength);
    }
    return plan;
}

template <typename HttpTool, typename HttpEncoder>
typename HttpPostContextT<HttpTool, HttpEncoder>::BodyPlan
HttpPostContextT<HttpTool, HttpEncoder>::_StartUploadContext(const Client& client) {
    BodyPlan plan;
    // Unlike the URL-encoded plan, this fills files_, fileSizes_ and mimeTypes_ in the order of
    // the file parameters. Begin calls it on the new context, so those lists belong to it.
    const DWORD boundaryLength = HttpTool::SafeLength(client.uploadBoundaryA_.size());
    const DWORD count = client.params_.Count();
    for (DWORD i = 0; i < count; ++i) {
        DWORD flags = 0;
        const CharT* value = client.params_.Get(i, &flags);
        const DWORD nameLength = HttpTool::SafeLength(client.Wire(client.params_.GetKey(i)).size());
        plan.actualTotal = HttpTool::SafeAdd(plan.actualTotal, HttpTool::SafeAdd(boundaryLength, kBoundaryLineExtra));
        DWORD dataLength = 0;
        DWORD partLength = 0;
        if (flags & kParamFile) {
            core::UniqueFile file = HttpTool::OpenFile(value);
            // A file that cannot be opened counts as empty, unless strictFileCheck_ is set; then
            // it throws kErrFileOpen with the error and the path.
            if (file) {
                dataLength = HttpTool::GetFileSize(file.get(), value);
            } else if (client.strictFileCheck_) {
                HttpTool::ThrowException(kErrFileOpen, ::GetLastError(), value);
            }
            std::string mime = HttpTool::GetMimeType(file.get(), client.codePage_);
            partLength = HttpTool::SafeAdd(kFilePartExtra, nameLength);
            partLength = HttpTool::SafeAdd(partLength, HttpTool::SafeLength(client.Wire(value).size()));
            partLength = HttpTool::SafeAdd(partLength, HttpTool::SafeLength(mime.size()));
            files_.push_back(std::move(file));
            fileSizes_.push_back(dataLength);
            mimeTypes_.push_back(std::move(mime));
        } else {
            dataLength = HttpTool::SafeLength(client.Wire(value).size());
            partLength = HttpTool::SafeAdd(kTextPartExtra, nameLength);
        }
        if (i == 0) plan.firstDataLength = dataLength;
        plan.actualTotal = HttpTool::SafeAdd(plan.actualTotal, HttpTool::SafeAdd(partLength, dataLength));
        plan.total = HttpTool::SafeAdd(plan.total, dataLength);
    }
    // With no entries the body is only the closing line with a leading CRLF.
    const DWORD closing = HttpTool::SafeAdd(boundaryLength, count ? kClosingLineExtra : kEmptyBodyExtra);
    plan.actualTotal = HttpTool::SafeAdd(plan.actualTotal, closing);
    return plan;
}

template <typename HttpTool, typename HttpEncoder>
void HttpPostContextT<HttpTool, HttpEncoder>::Begin(const Client& client, Kind kind, HINTERNET hInternet,
                                                    HINTERNET hConnection, const CharT* url, DWORD dwFlags,
                                                    const CharT* szReferer, const CharT* szUsrName,
                                                    const CharT* szUsrPwd) {
    GuardMemory<HttpTool>([&] {
        // Everything is built in a context of its own and takes this one's
        // place only when the request is under way; a failure on the way
        // closes whatever it had opened.
        HttpPostContextT next;
        next.kind_ = kind;
        // Planning runs before Cancel, so a failure while planning (a missing file, say) leaves a
        // post already under way untouched.
        const BodyPlan plan = kind == kUrlEncoded ? _StartPostContext(client) : next._StartUploadContext(client);
        Cancel();
        next.internet_ = hInternet;
        // A NULL handle is opened here and owned through ownedInternet_. A handle passed in is
        // only borrowed.
        if (!next.internet_) {
            next.ownedInternet_ = client.OpenInternet();
            next.internet_ = next.ownedInternet_.get();
        }
        next.connection_ = hConnection;
        if (!next.connection_) {
            next.ownedConnection_ = client.OpenConnection(next.internet_, url, szUsrName, szUsrPwd);
            next.connection_ = next.ownedConnection_.get();
        }
        next.request_ =
            client.OpenRequest(next.connection_, detail::Ascii<CharT>("POST").c_str(), url, dwFlags, szReferer);
        client.AddRequestHeader(next.request_.get());
        const std::basic_string<CharT> contentType =
            kind == kUrlEncoded ? detail::Ascii<CharT>(kUrlEncodedType) : client.uploadContentType_;
        HttpTool::AddHeader(next.request_.get(), detail::Ascii<CharT>("Content-Type").c_str(), contentType.c_str(),
                            client.codePage_);
        // The planned length is declared to the server before any body byte is written.
        HttpTool::SendRequestEx(next.request_.get(), plan.actualTotal);
        const DWORD count = client.params_.Count();
        next.progress_._StartStat(plan.actualTotal, plan.total, count, HttpTool::SafeLength(next.files_.size()));
        if (count) {
            DWORD flags = 0;
            const CharT* value = client.params_.Get(0u, &flags);
            const bool isFile = kind == kUpload && (flags & kParamFile);
            // A copy of the started progress, with the first entry begun, for QueryPostStat to
            // show before the first step.
            next.lookAhead_ = next.progress_;
            next.lookAhead_._StartNewEntry(client.params_.GetKey(0), plan.firstDataLength, isFile,
                                           isFile ? value : nullptr);
        }
        *this = std::move(next);
    });
}

// ---- steps -------------------------------------------------------------------

template <typename HttpTool, typename HttpEncoder>
void HttpPostContextT<HttpTool, HttpEncoder>::CheckStep(const char* operation, DWORD nDesired) const {
    // Every step needs all three handles and a non-zero size.
    const std::string where = std::string("CHttpClientT::") + operation + ": ";
    HttpTool::CheckNotNull(internet_, where + "m_hInternet");
    HttpTool::CheckNotNull(connection_, where + "m_hConnection");
    HttpTool::CheckNotNull(request_.get(), where + "m_hRequest");
    HttpTool::CheckNotZero(nDesired, where + "nDesired");
}

template <typename HttpTool, typename HttpEncoder>
void HttpPostContextT<HttpTool, HttpEncoder>::_WritePost(std::string_view bytes, bool isData) {
    HttpTool::CheckNotNull(request_.get(), "CHttpClientT::_WritePost: m_hRequest");
    if (bytes.empty()) return;
    const DWORD count = HttpTool::SafeLength(bytes.size());
    if (isData) {
        // The _TestAdd calls run before writing and the _Add calls after. Data and framing bytes
        // are counted separately.
        progress_._TestAddPostedBytes(count);
    } else {
        progress_._TestAddActualPostedBytes(count);
    }
    // A write may take only part of the bytes, so the loop repeats. A write of 0 is an error.
    for (DWORD done = 0; done < count;) {
        const DWORD written = HttpTool::InternetWriteFile(request_.get(), bytes.data() + done, count - done);
        if (written == 0) HttpTool::ThrowException(kErrInternetWriteFile, ::GetLastError());
        done += written;
    }
    if (isData) {
        progress_._AddPostedBytes(count);
    } else {
        progress_._AddActualPostedBytes(count);
    }
}

template <typename HttpTool, typename HttpEncoder>
typename HttpPostContextT<HttpTool, HttpEncoder>::Handles
HttpPostContextT<HttpTool, HttpEncoder>::_ReleasePostResponse() {
    if (!Active()) HttpTool::ThrowArgumentError("CHttpClientT::_ReleasePostResponse: The post context is not active.");
    // The owned handles move out, and the reset leaves the context inactive. Borrowed handles are
    // not part of the result.
    Handles handles{std::move(ownedInternet_), std::move(ownedConnection_), std::move(request_)};
    *this = HttpPostContextT();
    return handles;
}

template <typename HttpTool, typename HttpEncoder>
typename HttpPostContextT<HttpTool, HttpEncoder>::ResponsePtr
HttpPostContextT<HttpTool, HttpEncoder>::_EndPostContext() {
    // The request is ended while the handles are still held here.
    HttpTool::EndRequest(request_.get());
    Handles handles = _ReleasePostResponse();
    return std::make_unique<Response>(std::move(handles.internet), std::move(handles.connection),
                                      std::move(handles.request));
}

template <typename HttpTool, typename HttpEncoder>
typename HttpPostContextT<HttpTool, HttpEncoder>::ResponsePtr
HttpPostContextT<HttpTool, HttpEncoder>::_ProceedPostContext(const Client& client, DWORD nDesired) {
    CheckStep("_ProceedPostContext", nDesired);
    PostStat& stat = progress_;
    // Each call does one of three things: write the next slice of body_, end the request when
    // every entry is sent, or write the "&name=" framing and load the next value. For a=1 and
    // bc=22 the framing pieces are "a=" and "&bc=".
    if (stat.currPosted_ != stat.currTotal_) {
        const DWORD count = std::min(nDesired, stat.currTotal_ - stat.currPosted_);
        _WritePost(std::string_view(body_).substr(stat.currPosted_, count), true);
        return nullptr;
    }
    if (stat.postedCount_ == stat.totalCount_) return _EndPostContext();
    DWORD flags = 0;
    const CharT* value = client.params_.Get(stat.postedCount_, &flags);
    const CharT* name = client.params_.GetKey(stat.postedCount_);
    std::string framing = stat.postedCount_ ? "&" : "";
    framing += client.EncodeParamText(name, flags & kParamRawName);
    framing += '=';
    _WritePost(framing, false);
    body_ = client.EncodeParamText(value, flags & kParamRawValue);
    stat._StartNewEntry(name, HttpTool::SafeLength(body_.size()), false, nullptr);
    return nullptr;
}

template <typename HttpTool, typename HttpEncoder>
void HttpPostContextT<HttpTool, HttpEncoder>::_SendFileData(DWORD count) {
    PostStat& stat = progress_;
    // The entry has already been started here, so its file sits one below postedFileCount_, the
    // index that selected its MIME type and size.
    const HANDLE file = files_[stat.postedFileCount_ - 1].get();
    if (!readBuffer_) {
        // The buffer is allocated on the first file data and kept for later reads.
        readBuffer_.reset(new (std::nothrow) BYTE[kReadBufferBytes]);
        if (!readBuffer_) HttpTool::ThrowException(kErrOutOfMemory);
    }
    BYTE* buffer = readBuffer_.get();
    while (count > 0) {
        const DWORD piece = std::min(count, kReadBufferBytes);
        DWORD read = 0;
        if (!::ReadFile(file, buffer, piece, &read, nullptr)) HttpTool::ThrowException(kErrFileRead, ::GetLastError());
        // A short read means the file shrank after its size was taken, so the declared length
        // could not be met.
        if (read != piece) HttpTool::ThrowException(kErrFileReadShort);
        _WritePost(std::string_view(reinterpret_cast<const char*>(buffer), read), true);
        count -= read;
    }
    if (stat.currPosted_ == stat.currTotal_) {
        // A file that grew since its size was taken would go out cut.
        DWORD extra = 0;
        // A one-byte probe after the last piece of the file.
        if (::ReadFile(file, buffer, 1, &extra, nullptr) && extra != 0) HttpTool::ThrowException(kErrFileReadShort);
    }
}

template <typename HttpTool, typename HttpEncoder>
typename HttpPostContextT<HttpTool, HttpEncoder>::ResponsePtr
HttpPostContextT<HttpTool, HttpEncoder>::_ProceedUploadContext(const Client& client, DWORD nDesired) {
    CheckStep("_ProceedUploadContext", nDesired);
    PostStat& stat = progress_;
    // An upload ends once every planned byte, data and framing, has been posted.
    if (stat.actualPosted_ == stat.actualTotal_) return _EndPostContext();
    const std::string& boundary = client.uploadBoundaryA_;
    // With no entries, the single closing line makes up the whole body.
    if (stat.totalCount_ == 0) {
        _WritePost("\r\n--" + boundary + "--\r\n", false);
        return nullptr;
    }
    // Between parts: the closing line after the last one, otherwise the next part's header.
    if (stat.currPosted_ == stat.currTotal_) {
        if (stat.postedCount_ == stat.totalCount_) {
            _WritePost("--" + boundary + "--\r\n", false);
            return nullptr;
        }
        DWORD flags = 0;
        const CharT* value = client.params_.Get(stat.postedCount_, &flags);
        const CharT* name = client.params_.GetKey(stat.postedCount_);
        const bool isFile = flags & kParamFile;
        std::string header = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + client.Wire(name);
        DWORD dataLength = 0;
        if (isFile) {
            header += "\"; filename=\"" + client.Wire(value) + "\"\r\nContent-Type: " +
                      mimeTypes_[stat.postedFileCount_] + "\r\n\r\n";
            dataLength = fileSizes_[stat.postedFileCount_];
        } else {
            body_ = client.Wire(value);
            header += "\"\r\n\r\n";
            dataLength = HttpTool::SafeLength(body_.size());
        }
        _WritePost(header, false);
        stat._StartNewEntry(name, dataLength, isFile, isFile ? value : nullptr);
        // With empty data no data step follows, so the part's closing CRLF is written now.
        if (dataLength == 0) _WritePost("\r\n", false);
        return nullptr;
    }
    // At most nDesired data bytes per step: file parts read from disk, text parts take a slice of
    // body_.
    const DWORD count = std::min(nDesired, stat.currTotal_ - stat.currPosted_);
    if (stat.currFile_) {
        _SendFileData(count);
    } else {
        _WritePost(std::string_view(body_).substr(stat.currPosted_, count), true);
    }
    // The CRLF that closes each part after its last data byte.
    if (stat.currPosted_ == stat.currTotal_) _WritePost("\r\n", false);
    return nullptr;
}

template <typename HttpTool, typename HttpEncoder>
typename HttpPostContextT<HttpTool, HttpEncoder>::ResponsePtr HttpPostContextT<HttpTool, HttpEncoder>::Proceed(
    const Client& client, DWORD nDesired) {
    // Proceed without a successful Begin throws kErrPostNotStarted.
    if (!Active()) HttpTool::ThrowException(kErrPostNotStarted);
    return GuardMemory<HttpTool>([&] {
        return kind_ == kUrlEncoded ? _ProceedPostContext(client, nDesired) : _ProceedUploadContext(client, nDesired);
    });
}

template <typename HttpTool, typename HttpEncoder>
void HttpPostContextT<HttpTool, HttpEncoder>::QueryPostStat(PostStat& stat) const {
    // Before the first step the real progress has no entry started, so the look-ahead copy is
    // shown.
    const bool beforeFirstStep = Active() && progress_.totalCount_ > 0 && progress_.postedCount_ == 0;
    stat = beforeFirstStep ? lookAhead_ : progress_;
}

template <typename HttpTool, typename HttpEncoder>
BOOL HttpPostContextT<HttpTool, HttpEncoder>::Cancel() {
    if (!Active()) return FALSE;
    Handles handles = _ReleasePostResponse();
    // Each handle is closed before the one it was opened from: the request, then the connection,
    // then the internet handle.
    handles.request.reset();
    handles.connection.reset();
    handles.internet.reset();
    return TRUE;
}

template class HttpPostContextT<CHttpToolA, CHttpEncoderA>;
template class HttpPostContextT<CHttpToolW, CHttpEncoderW>;

}  // namespace Pelno
