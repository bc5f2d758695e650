// The "transport" fixture server as the transport tests use it: scripted
// replies, recorded requests and the server's body pattern. Every test works
// under a path of its own (its test name), so tests running in parallel never
// see each other's scripts or requests.
#pragma once

#include <json/json.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace transport_test {

// "/<suite>.<test>/<name>" for the running test.
std::string TestPath(const std::string& name);

// The fixture server's URL of a path, wide and narrow.
std::wstring Url(const std::string& path);
std::string NarrowUrl(const std::string& path);
// The same path on the server's TLS listener ("https://...").
std::wstring TlsUrl(const std::string& path);

// A URL on 127.0.0.1 whose port refuses connections.
std::wstring RefusedUrl(const std::string& path);

// Queues replies for requests under path, taken one per request.
void Script(const std::string& path, const std::vector<Json::Value>& replies);

// Reply descriptions for Script.
Json::Value CloseReply();  // closes without answering
Json::Value BodyReply(const std::string& body, int status = 200);
// The body in pieces with `delay` seconds between them.
Json::Value PiecesReply(const std::vector<std::string>& pieces, double delay);
// Announces `announced` bytes, sends `body` and closes.
Json::Value ShortReply(const std::string& body, size_t announced);
// Sends `bytes` as the whole reply, head included, and closes.
Json::Value RawReply(const std::string& bytes);

// The requests recorded under path, oldest first.
std::vector<Json::Value> Requests(const std::string& path);
std::string Decode64(const std::string& text);
std::string RawOf(const Json::Value& request);
std::string BodyOf(const Json::Value& request);

// Equal texts; a mismatch reports the sizes and where they first differ
// rather than whole megabytes of text.
testing::AssertionResult SameText(const std::wstring& actual, const std::wstring& expected);

// The server's /bytes/ body of n bytes.
std::string Pattern(size_t n);

}  // namespace transport_test
