/*
 * Each account request fills a ServerUrls template with values from a copy of the user session,
 * fetches it with a blocking GET and passes the text to ReadServiceReply, which decides success
 * and may fill `message`. The two login paths share ReadLoginReply, which saves the reply's token.
 * QueryUserInfo writes the reply's fields into g_UserSession while it holds the session lock, then
 * hands the head picture on once the lock is released. The SMS request first asks for the server
 * time and signs with it.
 */
#include "services/AccountApi.h"

#include "core/HttpText.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "duilib/WaitCursor.h"
#include "services/ServerUrls.h"
#include "services/ServiceReply.h"
#include "services/UserSession.h"

#include <windows.h>

namespace {

// Ansi decodes the reply text in the ANSI code page; Text goes through BytesToCString, as
// ReadServiceReply does for "msg".
std::wstring Ansi(const Json::Value& value) { return StringToWide(JsonText(value), CP_ACP); }

std::wstring Text(const Json::Value& value) {
    const std::string bytes = JsonText(value);
    return BytesToCString(bytes.data(), bytes.size());
}

std::wstring FetchWithWaitCursor(const std::wstring& url, bool jsonHeaders) {
    // The cursor object lives until the function returns, so the wait cursor shows for exactly the
    // length of the GET.
    const DuiLib::CWaitCursor waitCursor;
    return HttpGetText(url, true, jsonHeaders);
}

// The account request with the common reply handling.
bool Request(const std::wstring& url, bool jsonHeaders, Json::Value& root, std::wstring& message) {
    return ReadServiceReply(FetchWithWaitCursor(url, jsonHeaders), root, message);
}

bool ReadLoginReply(const std::wstring& text, std::wstring& message) {
    Json::Value root;
    if (!ReadServiceReply(text, root, message)) return false;
    // A missing "data" or "jwt" gives an empty token, and that empty token is saved and the login
    // still counts.
    const std::wstring token = Ansi(JsonMember(JsonMember(root, "data"), "jwt"));
    // A token the next start could not read back is no login: it fails as
    // an unreadable reply does.
    if (token.size() > kMaxTokenLength) {
        WriteLogLine(L"a login reply's token is longer than a token can be");
        return false;
    }
    (void)SaveToken(token);
    return true;
}

}  // namespace

std::wstring GetServerTime(std::wstring& message) {
    Json::Value root;
    // No wait cursor and no JSON headers here, unlike Request; SendSmsCode and FetchRemoteConfig
    // both go through this call.
    if (!ReadServiceReply(HttpGetText(ServerUrls.ClientApiBase, true, false), root, message)) return {};
    return Ansi(JsonMember(root, "time"));
}

bool SendSmsCode(const std::wstring& phone, std::wstring& message) {
    // An empty time means failure; `message` may already hold the service's "msg" from the time
    // request.
    const std::wstring time = GetServerTime(message);
    if (time.empty()) return false;
    // The signature covers the server time followed directly by the phone number, with no
    // separator.
    const std::wstring token = MakeSmsToken(time + phone);
    Json::Value root;
    return Request(FillTemplate(ServerUrls.SendSmsUrl, {phone, time, token}), true, root, message);
}

bool SmsLogin(const std::wstring& phone, const std::wstring& code, std::wstring& message) {
    // A copy, so the URL is built without holding the session lock.
    const UserSession session = CopyUserSession();
    // The values must follow the template's placeholder order: adid, code, machine_code,
    // partner_id, phone, product_id.
    const std::wstring url = FillTemplate(ServerUrls.SmsLoginUrl, {session.adId, code, session.machineCode,
                                                                    session.partnerId, phone,
                                                                    std::to_wstring(session.productId)});
    return ReadLoginReply(FetchWithWaitCursor(url, true), message);
}

bool ParseLoginReply(const std::wstring& text, std::wstring& message) { return ReadLoginReply(text, message); }

bool QueryUserInfo(std::wstring& message) {
    const UserSession session = CopyUserSession();
    const std::wstring url = FillTemplate(
        ServerUrls.UserInfoUrl, {session.machineCode, std::to_wstring(session.productId), session.token});
    Json::Value root;
    if (!Request(url, false, root, message)) return false;
    const Json::Value& data = JsonMember(root, "data");
    std::wstring headPicture;
    {
        // The lock covers only the field writes; the head picture update below runs after it is
        // released.
        const auto lock = LockUserSession();
        g_UserSession.userType = JsonUInt(JsonMember(data, "user_type"));
        // Sent on as "%d": the matting service receives the id in that form.
        g_UserSession.id = std::to_wstring(static_cast<int32_t>(JsonUInt(JsonMember(data, "id"))));
        g_UserSession.user = Text(JsonMember(data, "user"));
        g_UserSession.level = Text(JsonMember(data, "level"));
        g_UserSession.inviteCode = Text(JsonMember(data, "invite_code"));
        g_UserSession.loggedIn = true;
        headPicture = Ansi(JsonMember(data, "head_pic"));
    }
    UpdateHeadImage(headPicture);
    return true;
}

bool BindReferrerCode(const std::wstring& code, std::wstring& message) {
    const UserSession session = CopyUserSession();
    Json::Value root;
    return Request(FillTemplate(ServerUrls.BindReferrerUrl, {code, std::to_wstring(session.productId), session.token}),
                   false, root, message);
}
