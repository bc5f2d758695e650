/*
 * Downloads a URL into a memory stream or into a file. Each function makes an easy handle through
 * NewCurlEasy, sets redirects and certificate checks, and points libcurl's write callback at its
 * sink. libcurl then pushes each arriving chunk through WriteToStream or WriteToFile.
 */
#include "core/net/CurlDownload.h"

#include "core/base/Log.h"
#include "core/base/MemoryStream.h"
#include "core/net/CurlEasy.h"
#include "core/net/CurlGlobal.h"

#include <cstdio>
#include <memory>

namespace {

size_t WriteToStream(char* data, size_t size, size_t count, void* stream) {
    const size_t length = size * count;
    ULONG written = 0;
    // Returning less than the chunk's length makes libcurl stop the transfer with a write error,
    // so a short IStream write counts as a failure.
    if (!stream || FAILED(static_cast<IStream*>(stream)->Write(data, static_cast<ULONG>(length), &written)) ||
        written != length)
        return 0;
    return length;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    // fwrite returns whole items written, and multiplying by size gives the byte count libcurl
    // compares with the chunk; a short write ends the transfer.
    return file ? fwrite(data, size, count, static_cast<FILE*>(file)) * size : 0;
}

void FollowRedirects(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

struct FileCloser {
    void operator()(FILE* file) const noexcept { fclose(file); }
};

}  // namespace

core::ComPtr<IStream> CurlDownloadToStream(const std::string& url) {
    core::ComPtr<IStream> stream = CreateMemoryStream(nullptr, 0);
    if (!stream) return {};
    core::UniqueCurl curl(core::NewCurlEasy());
    if (!curl) return {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    FollowRedirects(curl.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteToStream);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, stream.get());
    core::VerifyCertificates(curl.get());
    // On failure the stream is released here, so callers never see a partial body.
    if (curl_easy_perform(curl.get()) != CURLE_OK) return {};
    return stream;
}

bool CurlDownloadFile(const std::string& url, const std::wstring& path) {
    // file is declared before curl, so on every return the handle is cleaned up before the file is
    // closed.
    std::unique_ptr<FILE, FileCloser> file(_wfopen(path.c_str(), L"wb"));
    if (!file) {
        DebugTrace(L"fopen error\n");
        return false;
    }
    core::UniqueCurl curl(core::NewCurlEasy());
    if (!curl) return false;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    FollowRedirects(curl.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, file.get());
    core::VerifyCertificates(curl.get());
    return curl_easy_perform(curl.get()) == CURLE_OK;
}
