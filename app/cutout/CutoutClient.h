// Client of the online matting service: one signed, form-encoded POST per
// picture; the reply's base64 PNG (the cut-out with transparency) goes to a
// file or a buffer. A client is made, filled and used for one request on the
// cut-out worker's thread, then destroyed. Every failure is `false`; so is
// a request that `stopRequested` ends.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

struct CutoutOptions {
    int32_t cutobj = 0;        // 1 for goods, 0 for portraits and cards
    uint8_t alphamatting = 0;  // the "Alpha" setting
};

// Field name -> value, in ascending byte order of the names.
using CutoutForm = std::map<std::string, std::string>;

class CCutoutClient {
public:
    std::string lc;
    std::string adid;
    std::string version;
    std::string uid;
    std::string platform;
    std::string username;
    std::string signKey;  // HMAC-SHA256 key bytes
    std::string partner_id = "0";
    std::string product_id;
    std::wstring outputPath;
    int32_t quality = 70;
    // Asked before the request and while it runs: true ends it at once.
    // Must not throw.
    std::function<bool()> stopRequested;

    // The one extra header line of every request, spelled as the service
    // has always received it.
    static constexpr char kHeaderLine[] = "Content-Type': 'application/x-www-form-urlencoded";

    [[nodiscard]] bool SendFile(const std::wstring& sourcePath, const std::string& fileType,
                                const CutoutOptions* options, const std::wstring& outputFile);
    [[nodiscard]] bool SendBuffer(const char* bytes, size_t length, const std::string& fileType,
                                  const CutoutOptions* options, std::string* result);
    [[nodiscard]] bool SendFileWithMask(const std::wstring& picturePath, const std::wstring& maskPath,
                                        const std::string& fileType, const std::wstring& outputFile);
    [[nodiscard]] bool SendBufferWithMask(const char* picture, size_t pictureLength, const char* mask,
                                          size_t maskLength, const std::string& fileType, std::string* result);

    [[nodiscard]] bool RequestCutout(const std::string& picture, const std::string& fileType,
                                     const CutoutOptions* options, std::string* result);
    [[nodiscard]] bool RequestWithMask(const std::string& picture, const std::string& mask,
                                       const std::string& fileType, std::string* result);

    void FillCommonParams(CutoutForm& form) const;
    [[nodiscard]] std::string SignParams(const CutoutForm& form) const;
    static void UrlEncodeForm(const CutoutForm& form, std::string& out);

    // Writes all bytes to outputPath, replacing an existing file. On any
    // failure nothing is left behind and the result is false.
    [[nodiscard]] bool WriteStringToFile(const std::string& bytes) const;

    // The text that SignParams signs.
    static std::string SignedText(const CutoutForm& form);

    // The escaped, signed body of a cut-out request (what RequestCutout posts).
    [[nodiscard]] std::string BuildCutoutBody(const std::string& picture, const std::string& fileType,
                                              const CutoutOptions& options) const;

private:
    [[nodiscard]] std::string SignAndEncode(CutoutForm& form) const;
    // Posts the body of a request for a picture of pictureBytes bytes.
    [[nodiscard]] bool Send(const std::string& body, size_t pictureBytes, std::string* result) const;
};

// Reads a whole file; false when it cannot be opened or read.
[[nodiscard]] bool ReadFileToString(const std::wstring& path, std::string& bytes);

// The base64 image text of a service reply, a view into `parsed` (which
// holds the parsed reply), or false when the reply is not a success: not one
// JSON object starting with "{" (ParseJsonReply), `result` not true (a bool
// or a non-zero number), `image` not a non-empty string.
[[nodiscard]] bool ParseCutoutReply(const std::string& reply, Json::Value& parsed, std::string_view& imageBase64);
