/*
 * Pairs one curl_global_init with one curl_global_cleanup, and calls cleanup only when init
 * succeeded.
 */
#include "core/CurlGlobal.h"

#include "core/Log.h"

#include <curl/curl.h>

namespace core {

CurlGlobal::CurlGlobal() noexcept : ok_(curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK) {
    if (!ok_) DebugTrace(L"curl_global_init return code err.\n");
}

CurlGlobal::~CurlGlobal() {
    if (ok_) curl_global_cleanup();
}

}  // namespace core
