// Helpers of the HTTP client tests: addresses on the test server, what it
// recorded, and checks of the library's exception.
#pragma once

#include "TestSupport.h"
#include "httpclient/HttpClient.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace httptest {

// "/<prefix>/<suite>.<test>": a path of the running test's own.
std::string UniquePath(const std::string& prefix);

// Full URLs on the httpclient fixture server.
std::string UrlA(const std::string& pathAndQuery);
std::wstring UrlW(const std::string& pathAndQuery);

// The requests the server recorded whose path is `path`, oldest first.
Json::Value Recorded(const std::string& path);
// The raw bytes and body of the only request recorded for `path`.
std::string RawRequest(const std::string& path);
std::string RequestBody(const std::string& path);
// The value of a header of the only request recorded for `path`; empty when absent.
std::string RequestHeader(const std::string& path, const std::string& name);

// The whole body of a response, read in pieces of `piece` bytes.
template <typename Response>
std::string ReadAll(Response& response, DWORD piece = 1024) {
    std::string body;
    std::string buffer(piece, '\0');
    while (DWORD n = response.ReadContent(reinterpret_cast<BYTE*>(buffer.data()), piece)) body.append(buffer, 0, n);
    return body;
}

// The exception `action` throws, or an exception with code 0xFFFFFFFF and
// message "nothing thrown" when it throws none.
Pelno::httpclientexceptionW CatchW(const std::function<void()>& action);
Pelno::httpclientexceptionA CatchA(const std::function<void()>& action);

// A path in the fixture servers' state folder, where the httpclient server
// can change files (its /resize route).
std::wstring FixtureFolderFile(const std::string& name);

}  // namespace httptest
