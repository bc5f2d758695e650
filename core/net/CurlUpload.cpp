// The form API is what this upload is built on; libcurl marks it deprecated
// in favour of the MIME API, so its warnings are switched off here only.
#define CURL_DISABLE_DEPRECATION
#include "core/net/CurlUpload.h"

#include "core/base/AnsiUtf8.h"
#include "core/net/CurlEasy.h"
#include "core/net/CurlGlobal.h"

#include <shlwapi.h>

namespace {

// Lets UniqueResource own the form chain, which curl_formfree frees as a whole when form goes out
// of scope.
struct FormTraits {
    using Handle = curl_httppost*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { curl_formfree(h); }
};

}  // namespace

bool CurlUploadFile(const std::string& url, const std::vector<std::string>& paths, std::string& reply) {
    std::vector<std::string> fileNames;
    // Reserving up front means push_back never moves the names added earlier, whose c_str pointers
    // were already passed to curl_formadd.
    fileNames.reserve(paths.size());
    core::UniqueResource<FormTraits> form;
    curl_httppost* last = nullptr;
    for (const std::string& path : paths) {
        fileNames.push_back(AnsiToUtf8(PathFindFileNameA(path.c_str())));
        // curl_formadd may replace the head of the chain, so it works on a copy of the head.
        curl_httppost* first = form.get();
        const CURLFORMcode added = curl_formadd(&first, &last, CURLFORM_PTRNAME, "file", CURLFORM_FILE,
                                                path.c_str(), CURLFORM_FILENAME, fileNames.back().c_str(),
                                                CURLFORM_END);
        // Release then reset moves ownership to the new head without freeing the chain it still
        // contains.
        static_cast<void>(form.release());
        form.reset(first);
        // On failure, the parts added so far are freed by form's destructor.
        if (added != CURL_FORMADD_OK) return false;
    }
    core::ReplyBytes gathered;
    core::UniqueCurl curl(core::NewCurlEasy());
    if (!curl) return false;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPPOST, form.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, core::GatherReplyBytes);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &gathered);
    core::VerifyCertificates(curl.get());
    // A failed transfer leaves reply untouched.
    if (curl_easy_perform(curl.get()) != CURLE_OK) return false;
    reply = std::move(gathered.bytes);
    return true;
}
