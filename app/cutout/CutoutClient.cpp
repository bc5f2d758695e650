/*
 * Builds and posts matting requests. The picture, and for the mask requests a mask, is read from a
 * file or taken from a buffer, then base64-encoded into a name-ordered form together with the
 * common client fields. The form is signed with HMAC-SHA256 over its other non-empty fields and
 * percent-encoded into the body. Send posts the body, checks the JSON reply and decodes its base64
 * image either into the caller's string or, when no string is given, into the file at outputPath,
 * which SendFile and SendFileWithMask set before their request. Both file helpers move at most 16
 * MiB per system call.
 */
#include "app/cutout/CutoutClient.h"

#include "core/base/Base64.h"
#include "core/base/Handles.h"
#include "core/config/AppConfig.h"
#include "core/crypto/HmacSha256.h"
#include "core/net/CurlRequest.h"
#include "core/net/JsonReply.h"

#include <curl/curl.h>

#include <sys/timeb.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// Milliseconds since 1970 from one clock reading.
std::string RequestTimeText() {
    // _ftime64 gives whole seconds and milliseconds separately, so time 12 with millitm 345 yields
    // "12345".
    __timeb64 now{};
    _ftime64(&now);
    return std::to_string(static_cast<int64_t>(now.time) * 1000 + now.millitm);
}

// These are the RFC 3986 unreserved characters, which curl_escape leaves as they are; every other
// byte becomes three characters, %XX.
bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Each escaped byte adds two characters, so "a b" counts 5.
size_t EscapedLength(const std::string& text) {
    size_t length = text.size();
    for (const unsigned char c : text)
        if (!IsUnreserved(c)) length += 2;
    return length;
}

// curl_escape of `text`, appended to `out`. Large texts (the picture) go in
// slices, so the escaped copy never exists twice in memory.
void AppendEscaped(const std::string& text, std::string& out) {
    // Escaping works byte by byte, so 1 MiB slices escaped separately give the same text as one
    // call. A null from curl_escape is thrown as bad_alloc to the caller.
    constexpr size_t kSlice = 1 << 20;
    for (size_t offset = 0; offset < text.size(); offset += kSlice) {
        const size_t length = std::min(kSlice, text.size() - offset);
        std::unique_ptr<char, decltype(&curl_free)> escaped(
            curl_escape(text.data() + offset, static_cast<int>(length)), &curl_free);
        if (!escaped) throw std::bad_alloc();
        out += escaped.get();
    }
}

// The largest matting reply accepted for a picture of pictureBytes bytes: a
// cut-out comes back as a PNG with transparency in base64, which may be many
// times the size of a compressed picture; never less than the request's own
// limit.
size_t MattingReplyLimit(size_t pictureBytes) {
    // A 1,000,000-byte picture allows 16,000,000 reply bytes, unless the request's own limit is
    // larger. Sizes whose product would overflow get SIZE_MAX instead.
    constexpr size_t kTimesThePicture = 16;
    if (pictureBytes > SIZE_MAX / kTimesThePicture) return SIZE_MAX;
    return std::max(CCurlRequest::kMaxReplyBytes, pictureBytes * kTimesThePicture);
}

}  // namespace

// Files over 0x7FFFFFFF bytes are refused. A read of zero bytes ends the loop early, and the
// string shrinks to what was actually read.
bool ReadFileToString(const std::wstring& path, std::string& bytes) {
    core::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF) return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 24));
        if (!ReadFile(file.get(), bytes.data() + done, want, &read, nullptr)) return false;
        if (read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return true;
}

bool ParseCutoutReply(const std::string& reply, Json::Value& parsed, std::string_view& imageBase64) {
    // Anything not starting with "{" is rejected before any parsing is done.
    if (reply.empty() || reply.front() != '{') return false;
    if (!ParseJsonReply(reply, parsed) || !parsed.isObject()) return false;
    const Json::Value& root = parsed;  // const: looking up an absent member adds nothing
    // A member of the wrong type counts as absent: converting it would throw.
    const Json::Value& result = root["result"];
    // true or 1 passes; false, 0 or the string "1" fails.
    if (!(result.isBool() || result.isNumeric()) || !result.asBool()) return false;
    const Json::Value& image = root["image"];
    const char* begin = nullptr;
    const char* end = nullptr;
    // begin and end point into parsed's own storage, so the view stays valid only while parsed
    // lives unchanged. An empty string also fails here.
    if (!image.isString() || !image.getString(&begin, &end) || begin == end) return false;
    imageBase64 = std::string_view(begin, static_cast<size_t>(end - begin));
    return true;
}

// The time field is non-empty, so it is always part of the signed text.
void CCutoutClient::FillCommonParams(CutoutForm& form) const {
    form["adid"] = adid;
    form["lc"] = lc;
    form["partner_id"] = partner_id;
    form["product_id"] = product_id;
    form["username"] = username;
    form["version"] = version;
    form["uid"] = uid;
    form["platform"] = platform;
    form["t"] = RequestTimeText();
}

// Names come in map order and values stay unescaped: {a:"1", b:"", image:..., t:"5"} gives
// "a=1&t=5".
std::string CCutoutClient::SignedText(const CutoutForm& form) {
    std::string text;
    for (const auto& [name, value] : form) {
        if (name == "image" || name == "mask" || value.empty()) continue;
        if (!text.empty()) text += '&';
        text += name;
        text += '=';
        text += value;
    }
    return text;
}

std::string CCutoutClient::SignParams(const CutoutForm& form) const {
    const std::string text = SignedText(form);
    HmacSha256 hmac;
    hmac.Init();
    hmac.SetKey(reinterpret_cast<const uint8_t*>(signKey.data()), signKey.size());
    hmac.Update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::vector<uint8_t> digest(32);
    hmac.Final(digest.data());
    return Base64EncodeBytes(digest.data(), static_cast<uint32_t>(digest.size()));
}

// The reserve counts each escaped name and value plus one '=' and one '&' per pair, so appending
// the large picture never reallocates. When out already holds text, the first pair is joined to it
// with '&'.
void CCutoutClient::UrlEncodeForm(const CutoutForm& form, std::string& out) {
    size_t length = out.size();
    for (const auto& [name, value] : form) length += EscapedLength(name) + EscapedLength(value) + 2;
    out.reserve(length);
    bool first = out.empty();
    for (const auto& [name, value] : form) {
        if (!first) out += '&';
        first = false;
        AppendEscaped(name, out);
        out += '=';
        AppendEscaped(value, out);
    }
}

std::string CCutoutClient::SignAndEncode(CutoutForm& form) const {
    // s is computed before it is inserted, so the signature never covers itself; in the body it
    // sits in name order with the rest.
    form["s"] = SignParams(form);
    std::string body;
    UrlEncodeForm(form, body);
    return body;
}

bool CCutoutClient::Send(const std::string& body, size_t pictureBytes, std::string* result) const {
    Json::Value parsed;
    std::string_view image;
    {
        // The reply goes as soon as it is parsed; the picture is decoded
        // straight from the parsed text.
        if (stopRequested && stopRequested()) return false;
        CCurlRequest request(false, MattingReplyLimit(pictureBytes));
        request.StopWhen(stopRequested);
        const std::string reply = request.Post(AppConfig.MattingUrl(), body, kHeaderLine);
        if (!ParseCutoutReply(reply, parsed, image)) return false;
    }
    // Decoding must happen before parsed is cleared, since image views into it.
    std::string picture = Base64Decode(image);
    // Swapping with an empty value frees the parsed tree before the picture is handed over or
    // written.
    Json::Value().swap(parsed);
    if (result) {
        *result = std::move(picture);
        return true;
    }
    return WriteStringToFile(picture);
}

bool CCutoutClient::RequestCutout(const std::string& picture, const std::string& fileType,
                                  const CutoutOptions* options, std::string* result) {
    // Without options, nothing is sent and the result is false.
    if (!options) return false;
    return Send(BuildCutoutBody(picture, fileType, *options), picture.size(), result);
}

std::string CCutoutClient::BuildCutoutBody(const std::string& picture, const std::string& fileType,
                                           const CutoutOptions& options) const {
    CutoutForm form;
    FillCommonParams(form);
    form["image"] = Base64EncodeBytes(reinterpret_cast<const unsigned char*>(picture.data()),
                                      static_cast<uint32_t>(picture.size()));
    form["filetype"] = fileType;
    form["imagesize"] = std::to_string(picture.size());
    form["cutobj"] = std::to_string(options.cutobj);
    form["alphamatting"] = std::to_string(options.alphamatting);
    return SignAndEncode(form);
}

bool CCutoutClient::RequestWithMask(const std::string& picture, const std::string& mask,
                                    const std::string& fileType, std::string* result) {
    CutoutForm form;
    FillCommonParams(form);
    form["image"] = Base64EncodeBytes(reinterpret_cast<const unsigned char*>(picture.data()),
                                      static_cast<uint32_t>(picture.size()));
    form["mask"] =
        Base64EncodeBytes(reinterpret_cast<const unsigned char*>(mask.data()), static_cast<uint32_t>(mask.size()));
    form["filetype"] = fileType;
    form["imagesize"] = std::to_string(picture.size());
    // quality is sent only for jpg.
    if (fileType == "jpg") form["quality"] = std::to_string(quality);
    return Send(SignAndEncode(form), picture.size(), result);
}

bool CCutoutClient::SendFile(const std::wstring& sourcePath, const std::string& fileType,
                             const CutoutOptions* options, const std::wstring& outputFile) {
    // outputPath is set even when reading the source then fails.
    outputPath = outputFile;
    std::string picture;
    if (!ReadFileToString(sourcePath, picture)) return false;
    return RequestCutout(picture, fileType, options, nullptr);
}

bool CCutoutClient::SendBuffer(const char* bytes, size_t length, const std::string& fileType,
                               const CutoutOptions* options, std::string* result) {
    // A null pointer with zero length is accepted and sends an empty picture.
    if (!bytes && length) return false;
    return RequestCutout(std::string(bytes, length), fileType, options, result);
}

bool CCutoutClient::SendFileWithMask(const std::wstring& picturePath, const std::wstring& maskPath,
                                     const std::string& fileType, const std::wstring& outputFile) {
    outputPath = outputFile;
    std::string picture, mask;
    if (!ReadFileToString(picturePath, picture) || !ReadFileToString(maskPath, mask)) return false;
    return RequestWithMask(picture, mask, fileType, nullptr);
}

bool CCutoutClient::SendBufferWithMask(const char* picture, size_t pictureLength, const char* mask,
                                       size_t maskLength, const std::string& fileType, std::string* result) {
    // Each null pointer is accepted only with a zero length.
    if ((!picture && pictureLength) || (!mask && maskLength)) return false;
    return RequestWithMask(std::string(picture, pictureLength), std::string(mask, maskLength), fileType, result);
}

bool CCutoutClient::WriteStringToFile(const std::string& bytes) const {
    bool ok;
    {
        core::UniqueFile file(
            CreateFileW(outputPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        ok = true;
        size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 24));
            // A short write counts as a failure.
            ok = WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) && written == chunk;
            done += written;
        }
        // release hands the handle to CloseHandle, so it is closed exactly once and its result
        // counts toward ok.
        ok = ok && CloseHandle(file.release());
    }
    // A partly written file is removed.
    if (!ok) DeleteFileW(outputPath.c_str());
    return ok;
}
