// The response: status, headers, body reads and saving to a file.
#include "HttpTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using httptest::CatchA;
using httptest::CatchW;
using httptest::UniquePath;
using testing_support::FixtureCall;

// Queues one scripted reply (a JSON object) for the path.
void Script(const std::string& path, const std::string& reply) {
    // The request body is built by string concatenation, so `path` and `reply` must already be
    // valid JSON text; `reply` is spliced into the replies array.
    FixtureCall("httpclient", "POST", "/__script", R"({"path": ")" + path + R"(", "replies": [)" + reply + "]}");
}

std::string Pattern(size_t n) {
    std::string bytes(n, '\0');
    // The byte value changes with position, for example 3, 10, 17 at indexes 0 to 2, and repeats
    // every 256 bytes. A lost or shifted piece therefore shows up in a comparison.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}

TEST(Response, StatusAndRepeatedHeaders) {
    const std::string path = UniquePath("headers");
    Script(path, R"({"status": 418, "body": "short and stout", "content_type": "text/x-teapot",
                     "headers": [["X-Twice", "one"], ["x-twice", "two"]]})");
    Pelno::CHttpClientW client;
    auto response = client.RequestGet(httptest::UrlW(path).c_str(), FALSE);
    EXPECT_EQ(response->GetStatus(), 418u);
    EXPECT_EQ(response->GetStatus(), 418u);
    EXPECT_STREQ(response->GetStatusText(), L"Status");
    // The two X-Twice lines stay separate values, found by name without regard to case and indexed
    // in arrival order. An absent index or name gives nullptr, and a count of 0.
    EXPECT_EQ(response->GetHeaderCount(L"X-TWICE"), 2u);
    EXPECT_STREQ(response->GetHeader(L"x-twice", 0), L"one");
    EXPECT_STREQ(response->GetHeader(L"X-Twice", 1), L"two");
    EXPECT_EQ(response->GetHeader(L"X-Twice", 2), nullptr);
    EXPECT_STREQ(response->GetHeader(L"content-type"), L"text/x-teapot");
    EXPECT_EQ(response->GetHeader(L"X-Absent"), nullptr);
    EXPECT_EQ(response->GetHeaderCount(L"X-Absent"), 0u);
    DWORD length = 0;
    // 15 is the length of "short and stout". ReadAll takes it in 4-byte reads, and past the end
    // ReadContent returns 0 rather than throwing.
    EXPECT_TRUE(response->GetContentLength(length));
    EXPECT_EQ(length, 15u);
    EXPECT_EQ(httptest::ReadAll(*response, 4), "short and stout");
    BYTE byte = 0;
    EXPECT_EQ(response->ReadContent(&byte, 1), 0u);
}

TEST(Response, LongAndFoldedHeadersAndStatusTextArriveWhole) {
    const std::string path = UniquePath("long");
    const std::string value(3000, 'v');
    const std::string reason(2000, 'r');
    Script(path, R"({"status": 299, "reason": ")" + reason + R"(", "length": false, "headers": [["X-Long", ")" +
                     value + R"("], ["X-Folded", "first\r\n  second"], ["X-After", "after"]]})");
    Pelno::CHttpClientA client;
    auto response = client.RequestGet(httptest::UrlA(path).c_str(), TRUE);
    // A 3000-byte header value and a 2000-byte reason check that both come back whole, not cut at
    // some buffer size.
    const std::string got = response->GetHeader("X-Long");
    EXPECT_EQ(got.size(), value.size());
    EXPECT_TRUE(got == value);
    EXPECT_EQ(response->GetStatus(), 299u);
    EXPECT_EQ(std::string(response->GetStatusText()), reason);
    ASSERT_NE(response->GetHeader("X-Folded"), nullptr);
    // Only the start "first" of the folded header is checked; how its continuation is joined is
    // left open.
    EXPECT_EQ(std::string(response->GetHeader("X-Folded")).rfind("first", 0), 0u);
    EXPECT_STREQ(response->GetHeader("X-After"), "after");
    // With "length": false in the script, GetContentLength reports no length and leaves its
    // argument as it was, so 7 stays 7.
    DWORD length = 7;
    EXPECT_FALSE(response->GetContentLength(length));
    EXPECT_EQ(length, 7u);
}

TEST(Response, QueriesOfARequestNeverSentAreError400) {
    Pelno::CHttpClientW client;
    // Session, connection and request are opened by hand and never sent, so any query on them
    // fails. The library reports code 400 and keeps the Windows error in LastError.
    core::UniqueInternet session = client.OpenInternet();
    core::UniqueInternet connection =
        client.OpenConnection(session.get(), httptest::UrlW("/").c_str(), nullptr, nullptr);
    Pelno::CHttpResponseW response(
        client.OpenRequest(connection.get(), L"GET", httptest::UrlW("/x").c_str(), 0, nullptr));
    const auto e = CatchW([&] { response.GetStatusText(); });
    EXPECT_EQ(e.ErrorCode(), 400u);
    EXPECT_STREQ(e.GetErrorMessage(), L"::HttpQueryInfo failed.");
    EXPECT_NE(e.LastError(), 0u);
}

TEST(Response, BodyLargerThanAnyReadComesInPieces) {
    const std::string path = UniquePath("bytes");
    Pelno::CHttpClientW client;
    auto response = client.RequestGet(httptest::UrlW(path + "?n=300000").c_str(), FALSE);
    // 300000 bytes read 1000 at a time take at least 300 reads. The position-dependent pattern
    // catches a piece that is lost or out of order.
    EXPECT_TRUE(httptest::ReadAll(*response, 1000) == Pattern(300000));
}

TEST(Response, SaveContentWritesTheBodyAndKeepsExistingFiles) {
    testing_support::TempFolder folder;
    const std::wstring file = folder.file(L"saved.bin");
    Pelno::CHttpClientW client;
    auto first = client.RequestGet(httptest::UrlW(UniquePath("bytes") + "/1?n=25000").c_str(), FALSE);
    // FALSE refuses to overwrite. The first save creates the file, and the second throws 114 and
    // leaves the 25000 bytes alone. TRUE then replaces them with 10 bytes.
    first->SaveContent(file.c_str(), FALSE);
    EXPECT_TRUE(testing_support::ReadFileBytes(file) == Pattern(25000));

    auto second = client.RequestGet(httptest::UrlW(UniquePath("bytes") + "/2?n=10").c_str(), FALSE);
    const auto e = CatchW([&] { second->SaveContent(file.c_str(), FALSE); });
    EXPECT_EQ(e.ErrorCode(), 114u);
    EXPECT_EQ(std::wstring(e.GetErrorMessage()), L"The file (" + file + L") aleady exists.");
    EXPECT_TRUE(testing_support::ReadFileBytes(file) == Pattern(25000));
    second->SaveContent(file.c_str(), TRUE);
    EXPECT_EQ(testing_support::ReadFileBytes(file), Pattern(10));
}

TEST(Response, SaveContentIntoAMissingFolderIsError603) {
    testing_support::TempFolder folder;
    const std::wstring file = folder.file(L"no\\such\\folder.bin");
    Pelno::CHttpClientW client;
    auto response = client.RequestGet(httptest::UrlW(UniquePath("bytes") + "?n=10").c_str(), FALSE);
    // A missing parent folder makes the file open fail. The error carries code 603,
    // ERROR_PATH_NOT_FOUND, and the path in its message.
    const auto e = CatchW([&] { response->SaveContent(file.c_str(), TRUE); });
    EXPECT_EQ(e.ErrorCode(), 603u);
    EXPECT_EQ(e.LastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(std::wstring(e.GetErrorMessage()), L"OpenFile (::CreateFile) failed (\"" + file + L"\").");
}

TEST(Response, SavingABodyCutShortFailsAndLeavesNoFile) {
    const std::string path = UniquePath("cut");
    // The script announces 1000 bytes but sends only the 5 of "short", so reading ends in a
    // connection abort. The save throws 401, and no file is left at the path.
    Script(path, R"({"status": 200, "body": "short", "headers": [["Content-Length", "1000"]], "length": false})");
    testing_support::TempFolder folder;
    const std::wstring file = folder.file(L"cut.bin");
    Pelno::CHttpClientW client;
    auto response = client.RequestGet(httptest::UrlW(path).c_str(), FALSE);
    const auto e = CatchW([&] { response->SaveContent(file.c_str(), TRUE); });
    EXPECT_EQ(e.ErrorCode(), 401u);
    EXPECT_EQ(e.LastError(), static_cast<DWORD>(ERROR_INTERNET_CONNECTION_ABORTED));
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Response, ArgumentChecks) {
    // An empty request handle is refused. SaveContent's message names ReadContent, so SaveContent
    // fails inside that call.
    Pelno::CHttpResponseA response{core::UniqueInternet()};
    BYTE buffer[4];
    EXPECT_STREQ(CatchA([&] { response.ReadContent(buffer, 4); }).GetErrorMessage(),
                 "CHttpResponseT::ReadContent: m_hRequest can not be NULL.");
    EXPECT_STREQ(CatchA([&] { response.SaveContent("x", TRUE); }).GetErrorMessage(),
                 "CHttpResponseT::ReadContent: m_hRequest can not be NULL.");
    EXPECT_STREQ(CatchA([&] { response.GetHeader(nullptr); }).GetErrorMessage(),
                 "CHttpResponseT::GetHeader: szName can not be NULL.");

    Pelno::CHttpClientA client;
    auto real = client.RequestGet(httptest::UrlA(UniquePath("checks")).c_str(), FALSE);
    // A null buffer and a zero size fail their argument checks even on a live response.
    EXPECT_STREQ(CatchA([&] { real->ReadContent(nullptr, 4); }).GetErrorMessage(),
                 "CHttpResponseT::ReadContent: pbyBuff can not be NULL.");
    EXPECT_STREQ(CatchA([&] { real->ReadContent(buffer, 0); }).GetErrorMessage(),
                 "CHttpResponseT::ReadContent: cbBuff can not be zero.");
}

}  // namespace
