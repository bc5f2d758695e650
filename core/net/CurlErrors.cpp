/*
 * Turns a libcurl result code into text. CurlErrorName searches a fixed table of code names in
 * order, and CurlCodeText widens the name found or, for a code not in the table, formats a
 * fallback sentence.
 */
#include "core/net/CurlErrors.h"

#include <cstdio>
#include <iterator>

namespace {

struct CodeName {
    int code;
    const char* name;
};

// Only these codes have names; an unlisted code such as 4 or 35 gets the formatted sentence from
// CurlCodeText.
constexpr CodeName kCodeNames[] = {
    {1, "CURLE_UNSUPPORTED_PROTOCOL"},   {2, "CURLE_FAILED_INIT"},
    {3, "CURLE_URL_MALFORMAT"},          {5, "CURLE_COULDNT_RESOLVE_PROXY"},
    {6, "CURLE_COULDNT_RESOLVE_HOST"},   {7, "CURLE_COULDNT_CONNECT"},
    {8, "CURLE_FTP_WEIRD_SERVER_REPLY"}, {9, "CURLE_REMOTE_ACCESS_DENIED"},
    {11, "CURLE_FTP_WEIRD_PASS_REPLY"},  {13, "CURLE_FTP_WEIRD_PASV_REPLY"},
    {14, "CURLE_FTP_WEIRD_227_FORMAT"},  {15, "CURLE_FTP_CANT_GET_HOST"},
    {17, "CURLE_FTP_COULDNT_SET_TYPE"},  {18, "CURLE_PARTIAL_FILE"},
    {19, "CURLE_FTP_COULDNT_RETR_FILE"}, {21, "CURLE_QUOTE_ERROR"},
    {22, "CURLE_HTTP_RETURNED_ERROR"},   {23, "CURLE_WRITE_ERROR"},
    {25, "CURLE_UPLOAD_FAILED"},         {26, "CURLE_READ_ERROR"},
    {27, "CURLE_OUT_OF_MEMORY"},         {28, "CURLE_OPERATION_TIMEDOUT"},
    {52, "CURLE_GOT_NOTHING"},
};

}  // namespace

std::string CurlErrorName(int code) {
    for (const CodeName& entry : kCodeNames) {
        if (entry.code == code) return entry.name;
    }
    return {};
}

std::wstring CurlCodeText(int code) {
    const std::string name = CurlErrorName(code);
    // Each char is widened on its own, which suits the ASCII names of the table: 23 gives
    // L"CURLE_WRITE_ERROR".
    if (!name.empty()) return std::wstring(name.begin(), name.end());
    wchar_t text[80] = {};
    // The fixed prefix is 49 characters and an int needs at most 11, so 80 always holds the whole
    // text.
    swprintf(text, std::size(text), L"Curl Proceesing unsuccessful and return the code:%d", code);
    return text;
}
