/*
 * Helpers for the online tests: pumping the message loop until a condition holds, reaching a
 * skin's web view and calling its test entry points, finding a window of the current thread,
 * running one action while a modal loop runs, and scripting the account service.
 * AccountStandIn::Use must come first, because it sets tag_, which every later Tagged, Script,
 * Requests and Scan call puts in front of its path. The tag comes from the running test's name, so
 * requests from different tests stay apart on the one service. Use also points ServerUrls at that
 * service and fills the session's ids under the session lock.
 */
#include "OnlineTestSupport.h"

#include "services/ServerUrls.h"
#include "services/UserSession.h"
#include "TestSupport.h"
#include "TransportFixture.h"

#include <vector>

namespace online_test {

// The condition is checked before each round, so a condition that already holds returns true
// without pumping. The limit is 20000 ms from the first call; the unsigned subtraction still works
// when GetTickCount wraps. Each wait ends after 50 ms or as soon as input is queued. Every message
// goes to DuiLib's TranslateMessage first and is only translated and dispatched when DuiLib does
// not take it. Returns false on timeout.
bool PumpUntil(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 20000) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!DuiLib::CPaintManagerUI::TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    return true;
}

wkeWebView ViewOf(DuiLib::CPaintManagerUI& pm, const wchar_t* name) {
    DuiLib::CControlUI* control = pm.FindControl(name);
    auto* view = control ? static_cast<DuiLib::CWkeWebkitUI*>(control->GetInterface(L"WkeWebkit")) : nullptr;
    return view ? view->GetWebView() : nullptr;
}

void RaiseScriptCall(wkeWebView view, const std::wstring& method, const std::wstring& content) {
    Entry<wkeTestRaiseScriptCallProc>("wkeTestRaiseScriptCall")(view, method.c_str(), content.c_str());
}

void RaiseNewWindow(wkeWebView view, const std::wstring& url) {
    Entry<wkeTestRaiseNewWindowProc>("wkeTestRaiseNewWindow")(view, url.c_str());
}

std::wstring TitleOf(wkeWebView view) {
    const wchar_t* title = Entry<wkeTestGetTitleProc>("wkeTestGetTitle")(view);
    // A null title becomes an empty string.
    return title ? title : L"";
}

std::wstring TextOf(wkeWebView view) {
    std::wstring text;
    // Lines are joined with "\n" and there is no trailing newline. A count of zero gives an empty
    // string. A null line adds nothing, but its separator is still added.
    const int count = Entry<wkeTestGetLineCountProc>("wkeTestGetLineCount")(view);
    for (int i = 0; i < count; ++i) {
        if (i) text += L"\n";
        if (const wchar_t* line = Entry<wkeTestGetLineProc>("wkeTestGetLine")(view, i)) text += line;
    }
    return text;
}

namespace {

struct WindowQuery {
    const wchar_t* className;
    const wchar_t* text;
    HWND found;
};

// Class names match exactly. A null text in the query matches any window text. Both buffers hold
// 63 characters, so longer names are cut before the compare. Returning FALSE stops the enumeration
// at the first match.
BOOL CALLBACK MatchWindow(HWND wnd, LPARAM param) {
    auto* query = reinterpret_cast<WindowQuery*>(param);
    wchar_t name[64] = {}, text[64] = {};
    GetClassNameW(wnd, name, 64);
    GetWindowTextW(wnd, text, 64);
    if (wcscmp(name, query->className) != 0 || (query->text && wcscmp(text, query->text) != 0)) return TRUE;
    query->found = wnd;
    return FALSE;
}

}  // namespace

// Only top-level windows of the calling thread are searched. The first match in enumeration order
// wins, and the result is null when none matches.
HWND ThreadWindow(const wchar_t* className, const wchar_t* text) {
    WindowQuery query{className, text, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &MatchWindow, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

int SelectedItem(DuiLib::CPaintManagerUI& pm, const wchar_t* name) {
    DuiLib::CControlUI* control = pm.FindControl(name);
    auto* tab = control ? static_cast<DuiLib::CTabLayoutUI*>(control->GetInterface(L"TabLayout")) : nullptr;
    // Returns -1 when the control is missing or is not a tab layout.
    return tab ? tab->GetCurSel() : -1;
}

WhileModal::WhileModal(std::function<void()> act) {
    act_ = std::move(act);
    // Tick is a plain timer callback with no instance, so act_ is shared by every WhileModal. A
    // thread timer with no window fires through whatever loop is pumping, including a modal one.
    timer_ = SetTimer(nullptr, 0, 50, &Tick);
}

WhileModal::~WhileModal() {
    KillTimer(nullptr, timer_);
    act_ = nullptr;
}

void CALLBACK WhileModal::Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!act_) return;
    // The action is moved out and cleared before it runs. A tick that arrives while the action is
    // still running, for example from a nested loop, then finds nothing to do. Later ticks do
    // nothing until the destructor kills the timer.
    const std::function<void()> act = std::move(act_);
    act_ = nullptr;
    act();
}

std::wstring HtmlPage(const std::string& name, const std::string& html) {
    const std::string path = transport_test::TestPath(name);
    Json::Value reply = transport_test::BodyReply(html);
    reply["content_type"] = "text/html; charset=utf-8";
    // One HTML reply is scripted for the path, and the returned URL reaches it.
    transport_test::Script(path, {reply});
    return transport_test::Url(path);
}

namespace {

std::wstring Wide(const std::string& text) { return testing_support::FromUtf8(text); }

// The port of the account stand-in's TLS listener.
std::wstring TlsPort() {
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"SNIPVERA_FIXTURE_DIR", folder, MAX_PATH);
    std::string port = testing_support::ReadFileBytes(std::wstring(folder) + L"\\account.tlsport");
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    return Wide(port);
}

Json::Value HtmlReply(const std::wstring& html) {
    Json::Value reply;
    reply["body"] = testing_support::ToUtf8(html);
    reply["content_type"] = "text/html; charset=utf-8";
    return reply;
}

}  // namespace

void AccountStandIn::Use() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised test names contain '/'. Replacing it keeps the tag one path segment, so suite
    // "A/P" and test "B/0" give "/A.P.B.0".
    for (char& c : test) {
        if (c == '/') c = '.';
    }
    tag_ = "/" + test;
    const std::wstring service = L"https://127.0.0.1:" + TlsPort() + Wide(tag_);
    const std::wstring plain = testing_support::FixtureUrl("account") + Wide(tag_);
    ServerUrls.SendSmsUrl = service + L"/api/sms/sendsms.html?phone=%s&time=%s&token=%s";
    ServerUrls.SmsLoginUrl = service +
        L"/api/public_api/smsLogin.html?adid=%s&code=%s&machine_code=%s&p=2&partner_id=%s&phone=%s&product_id=%d";
    ServerUrls.UserInfoUrl = service + L"/api/user/userinfo.html?machine_code=%s&product_id=%d&X-token=%s";
    ServerUrls.BindReferrerUrl = service + L"/api/activity/bindPid?code=%s&product_id=%d&X-token=%s";
    ServerUrls.QrLoginUrl =
        service + L"/index/index/offiaccountLogin2.html?adid=%s&machine_code=%s&p=2&partner_id=%s&product_id=%d";
    ServerUrls.QqLoginUrl =
        service + L"/index/index/qqlogin.html?adid=%s&machine_code=%s&p=2&partner_id=%s&product_id=%d";
    // The client API and feedback page go through the plain URL. The other account URLs go through
    // the TLS listener, and each carries the same tag.
    ServerUrls.ClientApiBase = plain + L"/api";
    ServerUrls.FeedbackPageUrl = plain + L"/msg/?a=0&t=0&appid=2011";
    ServerUrls.AgreementPageUrl = service + L"/vipAgreement.html";
    ServerUrls.PrivacyPageUrl = service + L"/privacy.html";
    const auto lock = LockUserSession();
    g_UserSession.machineCode = L"0123456789ABCDEF";
    g_UserSession.adId = L"ad7";
    g_UserSession.partnerId = L"";
    g_UserSession.productId = ::productId;
}

std::string AccountStandIn::Tagged(const std::string& path) const { return tag_ + path; }

std::vector<Json::Value> AccountStandIn::Requests(const std::string& path) const {
    const std::string prefix = Tagged(path);
    const Json::Value kept = testing_support::FixtureRequests(
        "account", [&](const std::string& target) { return target.rfind(prefix, 0) == 0; });
    // Matching is by prefix, so requests with any query string under the tagged path are returned.
    return std::vector<Json::Value>(kept.begin(), kept.end());
}

void AccountStandIn::Script(const std::string& path, const Json::Value& reply) const {
    Json::Value spec;
    spec["path"] = Tagged(path);
    // Each call scripts exactly one reply for the tagged path.
    spec["replies"].append(reply);
    testing_support::FixtureCall("account", "POST", "/__script", Json::FastWriter().write(spec));
}

void AccountStandIn::Refuse(const std::string& path, const std::string& message) const {
    Json::Value reply;
    // The body has code 0, with the given message as msg.
    reply["body"] = "{\"code\":0,\"msg\":\"" + message + "\"}";
    reply["content_type"] = "application/json";
    Script(path, reply);
}

void AccountStandIn::Drop(const std::string& path) const {
    Json::Value reply;
    // A reply marked "close" is scripted for the path.
    reply["close"] = true;
    Script(path, reply);
}

void AccountStandIn::ScriptQrPage(const std::wstring& html) const {
    Script("/index/index/offiaccountLogin2.html", HtmlReply(html));
}

void AccountStandIn::DropQrPage() const { Drop("/index/index/offiaccountLogin2.html"); }

void AccountStandIn::ScriptQqPage(const std::wstring& html) const {
    Script("/index/index/qqlogin.html", HtmlReply(html));
}

void AccountStandIn::ScriptUserInfo(double delay) const {
    Json::Value reply;
    reply["body"] =
        "{\"code\":1,\"data\":{\"user_type\":1,\"id\":1001,\"user\":\"Tester\",\"level\":\"1\","
        "\"invite_code\":\"AB12CD\",\"head_pic\":\"\"}}";
    reply["content_type"] = "application/json";
    // The delay is passed on as "stall".
    reply["stall"] = delay;
    Script("/api/user/userinfo.html", reply);
}

std::wstring AccountStandIn::SentCode(const std::wstring& phone) const {
    Json::Value codes;
    Json::Reader().parse(testing_support::FixtureCall("account", "GET", "/__codes"), codes);
    // All sent codes come back as one object keyed by the phone in UTF-8. A phone with no entry
    // gives an empty string.
    return Wide(codes[testing_support::ToUtf8(phone)].asString());
}

void AccountStandIn::Scan(const std::string& page) const {
    Json::Value spec;
    spec["page"] = page;
    // The tag is sent without its leading '/'.
    spec["tag"] = tag_.substr(1);
    testing_support::FixtureCall("account", "POST", "/__scan", Json::FastWriter().write(spec));
}

std::string AccountStandIn::ErrorsOf(const Json::Value& request) {
    std::string errors;
    // Each error is followed by "; ", including the last one. A request with no errors gives an
    // empty string.
    for (const Json::Value& error : request["errors"]) errors += error.asString() + "; ";
    return errors;
}

std::wstring AccountStandIn::LoginReplyElement() const {
    // The login reply sits in a meta element: data-method carries the JSON with code 1 and the
    // jwt, and data-content is empty.
    return L"<meta name=\"native-call\" data-method='{\"code\":1,\"msg\":\"\",\"data\":{\"jwt\":\"tok-123\"}}' "
           L"data-content=\"\">";
}

}  // namespace online_test
