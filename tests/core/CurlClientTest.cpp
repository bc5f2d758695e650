// The wide-text libcurl client: what its requests carry on the wire and how
// it gives up a stalled transfer; the names of libcurl's result codes.
#include "TransportFixture.h"

#include "core/CurlClient.h"
#include "core/CurlErrors.h"
#include "core/TextConvert.h"

#include <gtest/gtest.h>

namespace {

using namespace transport_test;

TEST(CCurlClient, GetSendsTheCredentialAndTheJsonLinesOnlyWhenAsked) {
    // Both JSON header lines must appear together, in this order and spelling, each between CR LF
    // pairs.
    const std::string jsonLines = "\r\nContent-Type:application/json;charset=UTF-8\r\nX-Requested-With:XMLHttpRequest\r\n";
    // Each pass uses its own path, so the requests recorded for one pass never count toward the
    // other.
    for (const bool json : {false, true}) {
        const std::string path = TestPath(json ? "json" : "plain");
        Script(path, {BodyReply("ok")});
        EXPECT_EQ(CCurlClient(true).Get(Url(path), json), L"ok");
        const std::vector<Json::Value> requests = Requests(path);
        ASSERT_EQ(requests.size(), 1u);
        const std::string raw = RawOf(requests[0]);
        EXPECT_NE(raw.find("\r\nAuthorization: Basic YWRvcjprZWxw\r\n"), std::string::npos) << raw;  // ador:kelp
        // Each header must be present exactly when json is set. The name-only checks also catch a
        // plain request that sends either header in another form.
        EXPECT_EQ(raw.find(jsonLines) != std::string::npos, json) << raw;
        EXPECT_EQ(raw.find("X-Requested-With") != std::string::npos, json) << raw;
        EXPECT_EQ(raw.find("Content-Type") != std::string::npos, json) << raw;
    }
}

TEST(CCurlClient, GetKeepsTheBodyOfAnErrorStatus) {
    const std::string path = TestPath("missing");
    Script(path, {BodyReply("not here", 404)});
    // A 404 still returns its body, not an empty string.
    EXPECT_EQ(CCurlClient(true).Get(Url(path), false), L"not here");
}

TEST(CCurlClient, PostSendsTheFieldsWithTheGivenCredential) {
    const std::string path = TestPath("form");
    Script(path, {BodyReply("{\"code\":0}")});
    std::wstring reply;
    EXPECT_TRUE(CCurlClient(true).Post(Url(path), L"user", L"secret", L"a=1&b=caf\u00E9", &reply));
    EXPECT_EQ(reply, L"{\"code\":0}");
    const std::vector<Json::Value> requests = Requests(path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"].asString(), "POST");
    // The body on the wire is the form text converted to the thread's ANSI code page, not UTF-8.
    EXPECT_EQ(BodyOf(requests[0]), WideToString(L"a=1&b=caf\u00E9", CP_THREAD_ACP));
    const std::string raw = RawOf(requests[0]);
    EXPECT_NE(raw.find("\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos) << raw;  // user:secret
}

TEST(CCurlClient, PostReportsAFailedTransferWithWhatArrived) {
    const std::string path = TestPath("cut");
    // The reply falls short of what it announces, so the transfer fails. Post returns false yet
    // still fills reply with the bytes that came.
    Script(path, {ShortReply("partial", 100)});
    std::wstring reply;
    EXPECT_FALSE(CCurlClient(true).Post(Url(path), L"", L"", L"a=1", &reply));
    EXPECT_EQ(reply, L"partial");
}


TEST(CCurlClient, GivesUpAStalledTransfer) {
    struct Case {
        const char* name;
        Json::Value reply;
    };
    // The time in all is cut to 1 s; the server holds back for 6 s, so only
    // an abandoned transfer ends early and empty.
    Json::Value silent = BodyReply("late");
    silent["stall"] = 6;
    // The midway case sends a first piece before holding back, so a stall after data has begun
    // must be given up too.
    const Case cases[] = {
        {"silent", silent},
        {"midway", PiecesReply({"e", "late"}, 6)},
    };
    for (const Case& c : cases) {
        const std::string path = TestPath(c.name);
        Script(path, {c.reply});
        CCurlClient client(true, 1000);
        const DWORD start = GetTickCount();
        EXPECT_EQ(client.Get(Url(path), false), L"") << c.name;
        // The 5 s bound sits under the 6 s hold, so a client that waited the stall out fails here.
        EXPECT_LT(GetTickCount() - start, 5000u) << c.name;
        // There is one request only: giving up does not resend.
        EXPECT_EQ(Requests(path).size(), 1u) << c.name;
    }
}

TEST(CurlErrors, CodeTexts) {
    struct Case {
        int code;
        const wchar_t* text;
        const char* name;
    };
    // Codes with no name here, 4, 0 and -7 among them, get the generic text with the number and an
    // empty name.
    const Case cases[] = {
        {28, L"CURLE_OPERATION_TIMEDOUT", "CURLE_OPERATION_TIMEDOUT"},
        {52, L"CURLE_GOT_NOTHING", "CURLE_GOT_NOTHING"},
        {1, L"CURLE_UNSUPPORTED_PROTOCOL", "CURLE_UNSUPPORTED_PROTOCOL"},
        {4, L"Curl Proceesing unsuccessful and return the code:4", ""},
        {0, L"Curl Proceesing unsuccessful and return the code:0", ""},
        {-7, L"Curl Proceesing unsuccessful and return the code:-7", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CurlCodeText(c.code), c.text) << c.code;
        EXPECT_EQ(CurlErrorName(c.code), c.name) << c.code;
    }
}

}  // namespace
