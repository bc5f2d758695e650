/*
 * Gives the IP address for a host. Dotted IPv4 text is returned as it is, with no network use. Any
 * other host is fetched once with libcurl, its body is thrown away, and the address libcurl
 * connected to is read back.
 */
#include "core/net/CurlResolve.h"

#include "core/net/CurlEasy.h"
#include "core/net/CurlGlobal.h"

#include <cctype>

namespace {

// Four dot-separated decimal numbers, each below 256.
bool IsDottedAddress(const char* text) {
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *text++ != '.') return false;
        int value = 0;
        int digits = 0;
        // Stopping at four digits lets the digits > 3 test reject a long run such as 01234, and
        // keeps value far inside int.
        while (std::isdigit(static_cast<unsigned char>(*text)) && digits < 4) {
            value = value * 10 + (*text++ - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
    }
    return *text == '\0';
}

// Reporting every byte as taken lets the transfer finish even though the body is not kept.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

int ResolveHostIp(const char* host, std::string& ip) {
    if (!host) return -3;
    if (IsDottedAddress(host)) {
        ip = host;
        return 0;
    }
    core::UniqueCurl curl(core::NewCurlEasy());
    if (!curl) return -1;
    curl_easy_setopt(curl.get(), CURLOPT_URL, host);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, DiscardBody);
    core::VerifyCertificates(curl.get());
    const CURLcode result = curl_easy_perform(curl.get());
    // A failed transfer returns its CURLcode, which is positive and so cannot be confused with -1
    // or -3.
    if (result != CURLE_OK) return result;
    char* address = nullptr;
    // When no primary IP is available, ip keeps its old value and 0 is still returned.
    if (curl_easy_getinfo(curl.get(), CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address) ip = address;
    return 0;
}
