// The account requests against the account stand-in: the whole login flow
// with the stand-in's checks passing, and one table of damaged and refused
// replies for every request.
#include "StandIns.h"

#include "services/AccountApi.h"
#include "services/ServerUrls.h"
#include "services/UserSession.h"

#include <functional>

namespace services_test {
namespace {

using testing_support::FromUtf8;
using testing_support::ToUtf8;

constexpr wchar_t kPhone[] = L"13800000000";

// The code the stand-in sent last to `phone`.
std::wstring SentCode(const std::wstring& phone) {
    Json::Value codes;
    // The /__codes reply is read as a JSON object keyed by the UTF-8 phone; a parse failure or an
    // unknown phone leaves a null member whose asString() is empty, so the login in LogIn then
    // fails.
    Json::Reader().parse(testing_support::FixtureCall("account", "GET", "/__codes"), codes);
    return FromUtf8(codes[ToUtf8(phone)].asString());
}

void ExpectAllChecksPassed() {
    // Each recorded request carries the fixture's own check results, and an empty ErrorsOf text
    // means every check on it passed; the target labels any failure.
    for (const Json::Value& request : Requests("account"))
        EXPECT_EQ(ErrorsOf(request), "") << request["target"].asString();
}

class Account : public ServiceTest {
protected:
    // Logs in as `phone` through the SMS code the stand-in sends.
    void LogIn(const std::wstring& phone) {
        std::wstring message;
        // ASSERT inside this helper returns only from LogIn, so a failed SMS step skips the login
        // while the calling test goes on and reports its own checks.
        ASSERT_TRUE(SendSmsCode(phone, message)) << ToUtf8(message);
        ASSERT_TRUE(SmsLogin(phone, SentCode(phone), message)) << ToUtf8(message);
    }
};

TEST_F(Account, SmsTokenIsTheDigestOfTimePhoneAndTheSmsKey) {
    // The digest input is the time text followed directly by the phone with no separator, here
    // "1700000000" then "13800000000"; the expected hex is fixed for exactly this input.
    EXPECT_EQ(MakeSmsToken(L"1700000000" + std::wstring(kPhone)), L"a28deae73282c755de78b86b77c9f323");
}

TEST_F(Account, ServerTimeComesFromTheClientHost) {
    std::wstring message;
    const std::wstring time = GetServerTime(message);
    EXPECT_EQ(time.size(), 10u) << ToUtf8(time);
    EXPECT_EQ(message, L"");
    const auto requests = Requests("account");
    // Exactly one request is recorded, and it went to the client host over plain HTTP rather than
    // TLS.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0]["secure"].asBool());
}

TEST_F(Account, LoginUserInformationAndReferrerEndToEnd) {
    // A number of this run's own: the stand-in binds a referrer once per user.
    wchar_t phone[16];
    // The phone is "139" and eight zero-padded digits from the tick count mixed with the process
    // id, modulo 100000000; a remainder of 42 gives 13900000042, so each run binds a referrer to a
    // user of its own.
    swprintf(phone, std::size(phone), L"139%08lu", (GetTickCount() ^ (GetCurrentProcessId() << 16)) % 100000000UL);
    LogIn(phone);
    const std::wstring token = CopyUserSession().token;
    EXPECT_EQ(token.size(), 48u);

    std::wstring message;
    ASSERT_TRUE(QueryUserInfo(message)) << ToUtf8(message);
    const UserSession session = CopyUserSession();
    EXPECT_TRUE(session.loggedIn);
    EXPECT_EQ(session.userType, 0u);
    EXPECT_EQ(session.user, L"Ann");
    EXPECT_EQ(session.level, L"1");
    EXPECT_FALSE(session.id.empty());
    // The invite code is "AB" and the id left-padded with zeros to four characters: id "7" gives
    // "AB0007", while an id of four or more characters is appended as it is.
    EXPECT_EQ(session.inviteCode, L"AB" + std::wstring(4 - std::min<size_t>(4, session.id.size()), L'0') + session.id);
    EXPECT_EQ(session.headImagePath, folder_.file(L"head"));
    // A PNG file starts with byte 0x89 followed by "PNG", so characters 1 to 3 show the downloaded
    // head picture is a PNG.
    EXPECT_EQ(testing_support::ReadFileBytes(folder_.file(L"head")).substr(1, 3), "PNG");

    // A user's own invite code is refused as a referrer.
    EXPECT_FALSE(BindReferrerCode(session.inviteCode, message));
    EXPECT_EQ(message, L"This code cannot be bound.");
    // Cleared so the refusal text of the previous call does not show up in the failure output of
    // the next check.
    message.clear();
    EXPECT_TRUE(BindReferrerCode(L"ZZ9999", message)) << ToUtf8(message);
    // Binding succeeds once; a second bind of the same code is refused because a referrer is
    // already set.
    EXPECT_FALSE(BindReferrerCode(L"ZZ9999", message));
    EXPECT_EQ(message, L"A referrer is bound already.");

    for (const Json::Value& request : Requests("account")) {
        const std::string target = request["target"].asString();
        // Only the server-time request ends its target in "/api" with no query, and head pictures
        // come from "/head/"; those two go over plain HTTP and every other request must be secure.
        const bool clientHost = target.find("/api?") == std::string::npos && target.size() > 4 &&
                                target.compare(target.size() - 4, 4, "/api") == 0;
        const bool headPicture = target.find("/head/") != std::string::npos;
        EXPECT_EQ(request["secure"].asBool(), !clientHost && !headPicture) << target;
    }
    ExpectAllChecksPassed();
}

TEST_F(Account, ValuesGoIntoTheQueryAsTyped) {
    std::wstring message;
    EXPECT_FALSE(SendSmsCode(L"138&x=1", message));
    const auto requests = Requests("account");
    // Two requests: the server time that SendSmsCode asks first, then the SMS request itself,
    // whose target must show the '&' of the phone unescaped.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1]["target"].asString().find("phone=138&x=1&time="), std::string::npos);
}

// One request of the table: what it runs and where its reply comes from.
struct Operation {
    const char* name;
    const char* path;  // scripted path under the test's segment
    // Runs the request with the message as out-parameter and returns whether it succeeded.
    std::function<bool(std::wstring&)> run;
};

// One reply of the table and what the request makes of it.
struct ReplyCase {
    const char* name;
    std::function<Json::Value()> reply;
    bool succeeds;
    const wchar_t* message;  // null: left alone
};

const std::vector<ReplyCase>& ReplyCases() {
    // Built once for the process. Codes 0 and 2 fail and set the message to msg, or to empty when
    // msg is missing or not text, also under status 500; a leading blank, an array, cut JSON, a
    // text, negative or object code, and a reset mid-body all fail without touching the message.
    static const std::vector<ReplyCase> cases = {
        {"empty", [] { return BodyReply(""); }, false, nullptr},
        {"blank-before-brace", [] { return BodyReply(" {\"code\":1,\"time\":\"1\",\"data\":{}}"); }, false, nullptr},
        {"array", [] { return BodyReply("[{\"code\":1}]"); }, false, nullptr},
        {"invalid-json", [] { return BodyReply("{\"code\":1,"); }, false, nullptr},
        {"code-2-msg", [] { return BodyReply("{\"code\":2,\"msg\":\"x\"}"); }, false, L"x"},
        {"code-2-no-msg", [] { return BodyReply("{\"code\":2}"); }, false, L""},
        {"code-text", [] { return BodyReply("{\"code\":\"1\",\"msg\":\"x\"}"); }, false, nullptr},
        {"code-negative", [] { return BodyReply("{\"code\":-1,\"msg\":\"x\"}"); }, false, nullptr},
        {"code-object", [] { return BodyReply("{\"code\":{},\"msg\":\"x\"}"); }, false, nullptr},
        {"msg-object", [] { return BodyReply("{\"code\":0,\"msg\":{}}"); }, false, L""},
        {"status-500", [] { return BodyReply("{\"code\":2,\"msg\":\"x\"}", 500); }, false, L"x"},
        {"reset-mid-body", [] { return ResetReply("{\"code\":1,\"time\":\"17"); }, false, nullptr},
    };
    return cases;
}

// A fresh vector per call; each path is the route suffix the operation's reply is scripted under,
// and each run uses fixed inputs.
std::vector<Operation> Operations() {
    return {
        {"GetServerTime", "/api", [](std::wstring& m) { return !GetServerTime(m).empty(); }},
        {"SendSmsCode", "/api/sms/", [](std::wstring& m) { return SendSmsCode(kPhone, m); }},
        {"SmsLogin", "/api/public_api/", [](std::wstring& m) { return SmsLogin(kPhone, L"123456", m); }},
        {"QueryUserInfo", "/api/user/", [](std::wstring& m) { return QueryUserInfo(m); }},
        {"BindReferrerCode", "/api/activity/", [](std::wstring& m) { return BindReferrerCode(L"ZZ1", m); }},
    };
}

TEST_F(Account, EveryRequestFailsCleanlyOnEveryDamagedReply) {
    for (const Operation& operation : Operations()) {
        for (const ReplyCase& replyCase : ReplyCases()) {
            SCOPED_TRACE(std::string(operation.name) + " / " + replyCase.name);
            // Under a segment of the case's own, so leftover scripts of one
            // case never answer another. Up to four routes may each ask once.
            const std::string path = std::string("/") + operation.name + "." + replyCase.name + operation.path;
            const Json::Value reply = replyCase.reply();
            Script("account", path, {reply, reply, reply, reply});
            const std::wstring segment = FromUtf8(TestSegment());
            const std::wstring caseSegment = segment + L"/" + FromUtf8(operation.name) + L"." +
                                             FromUtf8(replyCase.name);
            // The replace calls below need every URL to contain the test segment: a missing one
            // makes find return npos and replace throw std::out_of_range.
            UseStandIns();
            // Only the request under test is scripted; the server time that
            // SendSmsCode asks first stays the stand-in's.
            for (std::wstring* url : {&ServerUrls.SendSmsUrl, &ServerUrls.SmsLoginUrl, &ServerUrls.UserInfoUrl,
                                      &ServerUrls.BindReferrerUrl})
                url->replace(url->find(segment), segment.size(), caseSegment);
            // The client base moves only when the server time itself is under test.
            if (std::string(operation.name) == "GetServerTime")
                ServerUrls.ClientApiBase.replace(ServerUrls.ClientApiBase.find(segment), segment.size(),
                                                 caseSegment);
            {
                const auto lock = LockUserSession();
                // Preset values that a failed request must leave as they are, checked after the
                // run.
                g_UserSession.token = L"before";
                g_UserSession.user = L"Before";
            }
            std::wstring message = L"untouched";
            // Starts true so that a request which throws also fails the result check, since every
            // case expects false.
            bool result = true;
            EXPECT_NO_THROW(result = operation.run(message));
            EXPECT_EQ(result, replyCase.succeeds);
            // A null expected message means the request must leave the preset text "untouched".
            EXPECT_EQ(message, replyCase.message ? std::wstring(replyCase.message) : L"untouched");
            const UserSession session = CopyUserSession();
            EXPECT_EQ(session.token, L"before");
            EXPECT_EQ(session.user, L"Before");
            EXPECT_FALSE(session.loggedIn);
        }
    }
}

// A reply above the transports' limit is no reply. Over TLS only libcurl
// reaches the stand-in (Wine's WinInet refuses its certificate), so one
// scripted reply answers the request.
TEST_F(Account, HugeReplyFailsWithoutMessage) {
    Script("account", "/api/user/", {HugeReply(50)});
    std::wstring message = L"untouched";
    EXPECT_FALSE(QueryUserInfo(message));
    // A reply refused for its size sets no message and leaves the session logged out.
    EXPECT_EQ(message, L"untouched");
    EXPECT_FALSE(CopyUserSession().loggedIn);
}

// libcurl leaves a service that sends nothing for 30 s; WinInet asks again
// and takes the answer it gets. Over the plain port: Wine's WinInet, unlike
// libcurl, refuses the stand-in's self-signed certificate.
TEST_F(Account, StalledServiceIsLeftForTheNextRoute) {
    // Plain HTTP from FixtureUrl so that both transports can reach the fixture; the %s and %d
    // placeholders are kept for the request to fill in.
    ServerUrls.UserInfoUrl = testing_support::FixtureUrl("account") + FromUtf8(TestSegment()) +
                             L"/api/user/userinfo.html?machine_code=%s&product_id=%d&X-token=%s";
    Json::Value stalled = BodyReply("{\"code\":1,\"data\":{\"user\":\"Late\"}}");
    // Forty-five seconds of silence outlasts the 30 s libcurl waits, so the first scripted reply
    // is abandoned and the second, with user "Ann", answers the next route.
    stalled["stall"] = 45;
    Script("account", "/api/user/", {stalled, BodyReply("{\"code\":1,\"data\":{\"user\":\"Ann\",\"id\":3}}")});
    std::wstring message;
    bool result = false;
    EXPECT_NO_THROW(result = QueryUserInfo(message));
    EXPECT_TRUE(result);
    const UserSession session = CopyUserSession();
    EXPECT_EQ(session.user, L"Ann");
    EXPECT_TRUE(session.loggedIn);
    EXPECT_EQ(Requests("account").size(), 2u);
}

TEST_F(Account, EveryRequestFailsWithoutMessageWhenRefused) {
    const std::wstring refused = RefusedHost();
    ServerUrls.ClientApiBase = L"http://" + refused + L"/api";
    for (std::wstring* url :
         {&ServerUrls.SendSmsUrl, &ServerUrls.SmsLoginUrl, &ServerUrls.UserInfoUrl, &ServerUrls.BindReferrerUrl})
        *url = L"https://" + refused + url->substr(url->find(L"/api"));
    for (const Operation& operation : Operations()) {
        SCOPED_TRACE(operation.name);
        std::wstring message = L"untouched";
        EXPECT_FALSE(operation.run(message));
        EXPECT_EQ(message, L"untouched");
    }
}

// Members of another type than the stand-in sends count as absent: the
// request succeeds with the missing-key values.
TEST_F(Account, MembersOfAnotherTypeCountAsAbsent) {
    struct Case {
        const char* name;
        const char* body;
        uint32_t userType;
        const wchar_t* id;
        const wchar_t* user;
    };
    // The last case reads 4294967295 as "-1", its bit pattern as a signed 32-bit number, and user
    // 7 as the text "7"; the other cases fall back to type 0, id "0" and an empty user.
    const Case cases[] = {
        {"data-text", "{\"code\":1,\"data\":\"x\"}", 0, L"0", L""},
        {"data-array", "{\"code\":1,\"data\":[1]}", 0, L"0", L""},
        {"wrong-types",
         "{\"code\":1,\"data\":{\"user_type\":\"2\",\"id\":-5,\"user\":{},\"level\":[],\"invite_code\":{},"
         "\"head_pic\":{}}}",
         0, L"0", L""},
        {"numbers-as-text", "{\"code\":1,\"data\":{\"user_type\":2,\"id\":4294967295,\"user\":7}}", 2, L"-1", L"7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/") + c.name + "/api/user/";
        Script("account", path, {BodyReply(c.body)});
        UseStandIns();
        const std::wstring segment = FromUtf8(TestSegment());
        // The case name goes after the test segment so each case's script answers only its own
        // request.
        ServerUrls.UserInfoUrl.replace(ServerUrls.UserInfoUrl.find(segment), segment.size(),
                                       segment + L"/" + FromUtf8(c.name));
        std::wstring message;
        ASSERT_TRUE(QueryUserInfo(message));
        const UserSession session = CopyUserSession();
        EXPECT_TRUE(session.loggedIn);
        EXPECT_EQ(session.userType, c.userType);
        EXPECT_EQ(session.id, c.id);
        EXPECT_EQ(session.user, c.user);
        EXPECT_EQ(session.headImagePath, L"");
    }
    // A numeric time is written out as text; an object or an array gives an empty time.
    const std::string timeCases[][2] = {{"{\"code\":1,\"time\":1700000000}", "1700000000"},
                                        {"{\"code\":1,\"time\":{}}", ""},
                                        {"{\"code\":1,\"time\":[\"1\"]}", ""}};
    int n = 0;
    for (const auto& [body, expected] : timeCases) {
        const std::string name = "time" + std::to_string(n++);
        Script("account", "/" + name + "/api", {BodyReply(body)});
        // Each time case gets its own route, time0 to time2, under the test segment.
        ServerUrls.ClientApiBase = testing_support::FixtureUrl("account") + FromUtf8(TestSegment() + "/" + name) +
                                   L"/api";
        std::wstring message;
        EXPECT_EQ(GetServerTime(message), FromUtf8(expected)) << body;
    }
}

}  // namespace
}  // namespace services_test
