#include "StandIns.h"

#include "core/base/Base64.h"
#include "core/config/AppContext.h"
#include "services/ServerUrls.h"
#include "services/UserSession.h"

namespace services_test {

using testing_support::FixtureCall;
using testing_support::FixtureTlsUrl;
using testing_support::FixtureUrl;
using testing_support::FromUtf8;
using testing_support::ToUtf8;

// Each '/' becomes '.' because parameterized gtest names contain slashes, which would add path
// levels to the segment. For example, suite "P/Stat" and test "Run/0" give "/P.Stat.Run.0".
std::string TestSegment() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test) {
        if (c == '/') c = '.';
    }
    return "/" + test;
}

void UseStandIns() {
    const std::wstring segment = FromUtf8(TestSegment());
    const std::wstring client = FixtureUrl("account") + segment;
    const std::wstring service = FixtureTlsUrl("account") + segment;
    const std::wstring stat = FixtureUrl("stat");
    ServerUrls.StatHost = (stat.size() > 7 ? stat.substr(7) : std::wstring()) + segment;
    ServerUrls.SmsLoginUrl = service +
        L"/api/public_api/smsLogin.html?adid=%s&code=%s&machine_code=%s&p=2&partner_id=%s&phone=%s&product_id=%d";
    ServerUrls.UserInfoUrl = service + L"/api/user/userinfo.html?machine_code=%s&product_id=%d&X-token=%s";
    ServerUrls.SendSmsUrl = service + L"/api/sms/sendsms.html?phone=%s&time=%s&token=%s";
    ServerUrls.BindReferrerUrl = service + L"/api/activity/bindPid?code=%s&product_id=%d&X-token=%s";
    ServerUrls.RemoteConfigUrl = service + L"/api_ovx/image_matting/config?time=%s&sign=%s";
    ServerUrls.ClientApiBase = client + L"/api";
}

void Script(const std::string& server, const std::string& path, const std::vector<Json::Value>& replies) {
    Json::Value script;
    script["path"] = TestSegment() + path;
    script["replies"] = Json::arrayValue;
    for (const Json::Value& reply : replies) script["replies"].append(reply);
    const std::string answer = FixtureCall(server, "POST", "/__script", Json::FastWriter().write(script));
    ASSERT_NE(answer.find("true"), std::string::npos) << "script for " << path << ": " << answer;
}

Json::Value BodyReply(const std::string& body, int status) {
    Json::Value reply;
    reply["status"] = status;
    // The body goes base64-encoded so that binary bytes survive the JSON.
    reply["body_b64"] = Base64Encode(body);
    return reply;
}

Json::Value CloseReply() {
    Json::Value reply;
    reply["close"] = true;
    return reply;
}

Json::Value ResetReply(const std::string& body) {
    Json::Value reply = BodyReply(body);
    reply["length"] = false;
    Json::Value header(Json::arrayValue);
    header.append("Content-Length");
    // The announced length is 4096 bytes more than the body. A one-byte body announces 4097.
    header.append(std::to_string(body.size() + 4096));
    reply["headers"] = Json::arrayValue;
    reply["headers"].append(header);
    return reply;
}

Json::Value HugeReply(int megabytes) {
    Json::Value reply;
    reply["chunks"] = Json::arrayValue;
    // The 1 MiB piece of spaces is encoded once and appended for each megabyte. The whole body is
    // 1 + megabytes × 1048576 bytes, starting with a "{" that is never closed.
    const std::string piece = Base64Encode(std::string(1 << 20, ' '));
    reply["chunks"].append(Base64Encode("{"));
    for (int i = 0; i < megabytes; ++i) reply["chunks"].append(piece);
    return reply;
}

std::vector<Json::Value> Requests(const std::string& server) {
    // The trailing '/' keeps "/A.B" from matching requests of a test named "/A.Bc". The lambda
    // accepts only targets with this prefix.
    const std::string segment = TestSegment() + "/";
    const Json::Value kept = testing_support::FixtureRequests(
        server, [&](const std::string& target) { return target.rfind(segment, 0) == 0; });
    return std::vector<Json::Value>(kept.begin(), kept.end());
}

std::string ErrorsOf(const Json::Value& request) {
    std::string errors;
    // Each error is followed by "; ", so no errors gives the empty string that tests compare
    // against.
    for (const Json::Value& error : request["errors"]) errors += error.asString() + "; ";
    return errors;
}

std::string RawOf(const Json::Value& request) { return Base64Decode(request["raw"].asString()); }

std::string BodyOf(const Json::Value& request) { return Base64Decode(request["body"].asString()); }

std::wstring RefusedHost() {
    return L"127.0.0.1:" + std::to_wstring(testing_support::RefusedLoopbackPort());
}

// InitEnvironment comes first, then the real user data folder is saved before being swapped for
// the temporary one. The session is reset with a fixed machine code under its lock.
void ServiceTest::SetUp() {
    InitEnvironment();
    savedUserData_ = UserDataFolder;
    UserDataFolder = folder_.path();
    {
        const auto lock = LockUserSession();
        g_UserSession = UserSession();
        g_UserSession.machineCode = L"0123456789ABCDEF";
    }
    UseStandIns();
}

// The folder is restored and the session cleared under the same lock SetUp used.
void ServiceTest::TearDown() {
    UserDataFolder = savedUserData_;
    const auto lock = LockUserSession();
    g_UserSession = UserSession();
}

}  // namespace services_test
