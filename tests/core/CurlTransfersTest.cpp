// libcurl downloads to a stream and a file, the multipart upload, the host
// address look-up, URL escaping and the ANSI/UTF-8 byte conversions.
#include "TestSupport.h"
#include "TransportFixture.h"

#include "core/base/AnsiUtf8.h"
#include "core/base/TextConvert.h"
#include "core/net/CurlDownload.h"
#include "core/net/CurlResolve.h"
#include "core/net/CurlUpload.h"
#include "core/net/UrlEscape.h"

#include <gtest/gtest.h>

namespace {

using namespace transport_test;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

// The target's query is escaped (%3F, %3D) so it rides inside the to parameter. For n = 5000 this
// gives /redirect<r>?to=/bytes<b>%3Fn%3D5000, which leads to 5000 pattern bytes.
std::string RedirectToBytes(size_t n) {
    return "/redirect" + TestPath("r") + "?to=/bytes" + TestPath("b") + "%3Fn%3D" + std::to_string(n);
}

// The stream is rewound first, so the whole content is read whatever position the download left.
// Reading stops at a failed read or a zero count.
std::string StreamBytes(IStream* stream) {
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::string bytes;
    char block[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(block, sizeof(block), &read)) && read > 0) bytes.append(block, read);
    return bytes;
}

TEST(CurlDownloadToStream, FollowsARedirectToTheBody) {
    core::ComPtr<IStream> stream = CurlDownloadToStream(NarrowUrl(RedirectToBytes(5000)));
    ASSERT_TRUE(stream);
    EXPECT_EQ(StreamBytes(stream.get()), Pattern(5000));
    // An unreachable address gives no stream at all, not an empty one.
    EXPECT_FALSE(CurlDownloadToStream(testing_support::ToUtf8(RefusedUrl("/none"))));
}

TEST(CurlDownloadToStream, ReadsNothingPastTheEndOfTheBody) {
    core::ComPtr<IStream> stream = CurlDownloadToStream(NarrowUrl(RedirectToBytes(100)));
    ASSERT_TRUE(stream);
    LARGE_INTEGER past{};
    // The position is far beyond the 100-byte body: the seek must succeed and the read must report
    // zero bytes.
    past.QuadPart = 0x0008003E;
    ASSERT_HRESULT_SUCCEEDED(stream->Seek(past, STREAM_SEEK_SET, nullptr));
    char block[64];
    // The nonzero start value shows that Read sets the count itself.
    ULONG read = 12345;
    ASSERT_HRESULT_SUCCEEDED(stream->Read(block, sizeof(block), &read));
    EXPECT_EQ(read, 0u);
}

TEST(CurlDownloadFile, WritesTheBodyOrFails) {
    TempFolder folder;
    const std::wstring file = folder.file(L"body.bin");
    EXPECT_TRUE(CurlDownloadFile(NarrowUrl(RedirectToBytes(7000)), file));
    EXPECT_EQ(ReadFileBytes(file), Pattern(7000));
    EXPECT_FALSE(CurlDownloadFile(testing_support::ToUtf8(RefusedUrl("/none")), file));
    // The subfolder does not exist, so the file cannot be made and the call fails even with a
    // working URL.
    EXPECT_FALSE(CurlDownloadFile(NarrowUrl(RedirectToBytes(10)), folder.file(L"missing\\body.bin")));
}

TEST(CurlUploadFile, SendsOnePartNamedFilePerPath) {
    TempFolder folder;
    // The zero byte checks that file contents are sent by length, not as C text.
    const std::string first("first\0part", 10);
    ASSERT_TRUE(WriteFileBytes(folder.file(L"one.txt"), first));
    ASSERT_TRUE(WriteFileBytes(folder.file(L"two.bin"), "second"));
    const std::vector<std::string> paths = {WideToString(folder.file(L"one.txt"), CP_THREAD_ACP),
                                            WideToString(folder.file(L"two.bin"), CP_THREAD_ACP)};
    // The echo path replies with the request it recorded, as JSON, which is parsed below.
    const std::string path = "/echo" + TestPath("upload");
    std::string reply;
    ASSERT_TRUE(CurlUploadFile(NarrowUrl(path), paths, reply));
    Json::Value echoed;
    ASSERT_TRUE(Json::Reader().parse(reply, echoed)) << reply;
    EXPECT_EQ(echoed["method"].asString(), "POST");

    const std::string body = BodyOf(echoed);
    const size_t one = body.find("Content-Disposition: form-data; name=\"file\"; filename=\"one.txt\"");
    const size_t two = body.find("Content-Disposition: form-data; name=\"file\"; filename=\"two.bin\"");
    ASSERT_NE(one, std::string::npos) << body;
    ASSERT_NE(two, std::string::npos) << body;
    EXPECT_LT(one, two);
    // Each part's data follows the blank line after its own headers and ends with CR LF. Searching
    // from each header ties the data to its part.
    EXPECT_NE(body.find("\r\n\r\n" + first + "\r\n", one), std::string::npos);
    EXPECT_NE(body.find("\r\n\r\nsecond\r\n", two), std::string::npos);

    std::string untouched = "keep";
    EXPECT_FALSE(CurlUploadFile(testing_support::ToUtf8(RefusedUrl("/none")), paths, untouched));
    // A failed upload leaves reply as it was.
    EXPECT_EQ(untouched, "keep");
}

TEST(ResolveHostIp, DottedAddressesPassAndNamesAreLookedUp) {
    std::string ip;
    EXPECT_EQ(ResolveHostIp("10.1.255.0", ip), 0);
    EXPECT_EQ(ip, "10.1.255.0");
    EXPECT_EQ(ResolveHostIp(nullptr, ip), -3);

    const std::wstring base = testing_support::FixtureUrl("transport");
    // The port is the text after the last colon of the fixture's URL.
    const std::string port = testing_support::ToUtf8(base.substr(base.rfind(L':') + 1));
    ip.clear();
    // A host followed by a port, path and query still resolves, and localhost gives the loopback
    // address.
    EXPECT_EQ(ResolveHostIp(("localhost:" + port + "/bytes" + TestPath("x") + "?n=1").c_str(), ip), 0);
    EXPECT_EQ(ip, "127.0.0.1");

    ip = "unchanged";
    // A name in the reserved .invalid domain cannot resolve, and the failure leaves ip unchanged.
    EXPECT_NE(ResolveHostIp("host.invalid", ip), 0);
    EXPECT_EQ(ip, "unchanged");
}

TEST(UrlEscape, EscapesUnsafeCharactersOnly) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // Letters, digits, - _ . ~ and : / ? & = pass unchanged. Other printable marks, controls and
    // bytes over 0x7F become %XX in upper-case hex. The % sign itself passes, trailing white space
    // is dropped, and the text ends at a zero byte.
    const Case cases[] = {
        {"http://a.b/c?d=1&e=f-g_h.i~j", "http://a.b/c?d=1&e=f-g_h.i~j"},
        {"a b<c>\"d#{e}|\\^[f]`", "a%20b%3Cc%3E%22d%23%7Be%7D%7C%5C%5E%5Bf%5D%60"},
        {"50%25 done", "50%25%20done"},
        {"caf\xC3\xA9\t\x7F", "caf%C3%A9%09%7F"},
        {"trailing  \r\n", "trailing"},
        {std::string("cut\0here", 8), "cut"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlEscape(c.text), c.escaped) << c.text;
}

TEST(AnsiUtf8, ConvertBothWays) {
    // The expected ANSI bytes come from the thread's code page.
    const std::string ansi = WideToString(L"caf\u00E9", CP_THREAD_ACP);
    EXPECT_EQ(AnsiToUtf8(ansi), "caf\xC3\xA9");
    EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9"), ansi);
    EXPECT_EQ(AnsiToUtf8(""), "");
}

}  // namespace
