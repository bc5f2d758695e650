// Helpers of the online windows' tests: the real engine's test entries on a
// web view control, message pumping, and acting while a modal loop runs.
#pragma once

#include "duilib/UIlib.h"
#include "webengine/EngineTest.h"

#include <windows.h>

#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

namespace online_test {

// Handles this thread's messages until `done` holds; false after 20 s.
bool PumpUntil(const std::function<bool()>& done);

// A test entry of the bound engine (webengine/EngineTest.h).
template <typename Proc>
Proc Entry(const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"node.dll"), name)));
}

// The engine view of the named web view control of a window.
wkeWebView ViewOf(DuiLib::CPaintManagerUI& pm, const wchar_t* name);

// What a page would do, through the test entries.
void RaiseScriptCall(wkeWebView view, const std::wstring& method, const std::wstring& content = {});
void RaiseNewWindow(wkeWebView view, const std::wstring& url);
std::wstring TitleOf(wkeWebView view);
std::wstring TextOf(wkeWebView view);  // the lines, joined with "\n"

// A window of this thread by class and, when given, text (the tests'
// windows share one display, so FindWindow may find another test's).
HWND ThreadWindow(const wchar_t* className, const wchar_t* text = nullptr);

// The selected item of a tab layout, -1 without one.
int SelectedItem(DuiLib::CPaintManagerUI& pm, const wchar_t* name);

// Runs `act` once from a timer of this thread, that is inside whatever modal
// loop runs then (a dialog's ShowModal).
class WhileModal {
public:
    explicit WhileModal(std::function<void()> act);
    ~WhileModal();
    WhileModal(const WhileModal&) = delete;
    WhileModal& operator=(const WhileModal&) = delete;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    static inline std::function<void()> act_;
    UINT_PTR timer_ = 0;
};

// A transport fixture page: scripts one HTML reply under the running test's
// path `name` and returns its address.
std::wstring HtmlPage(const std::string& name, const std::string& html);

// The account stand-in (fixture server "account": the service's API and
// pages over TLS, the client API and the feedback page on its plain port)
// as this test's service, client and feedback hosts. Every address carries
// the running test's own first segment, so that tests running in parallel
// script and read only their own requests. Use() also gives the session the
// ids every request sends.
class AccountStandIn {
public:
    void Use();
    // The requests this test sent whose path (after the test's segment)
    // begins with `path`, oldest first.
    std::vector<Json::Value> Requests(const std::string& path) const;
    // Replies, one request each, for requests to `path`.
    void Script(const std::string& path, const Json::Value& reply) const;
    void Refuse(const std::string& path, const std::string& message) const;  // {"code":0,"msg":...}
    void Drop(const std::string& path) const;                                // closes without a reply
    void ScriptQrPage(const std::wstring& html) const;
    void DropQrPage() const;
    void ScriptQqPage(const std::wstring& html) const;
    // The next user-information request succeeds (for "Tester"), `delay`
    // seconds late.
    void ScriptUserInfo(double delay = 0) const;
    // The SMS code the stand-in sent to `phone`.
    std::wstring SentCode(const std::wstring& phone) const;
    // A person scanning the QR code ("qr") or logging in on the QQ page
    // ("qq"): the next load of that page hands back a fresh token.
    void Scan(const std::string& page) const;
    // The checks a recorded request failed at the stand-in, joined.
    static std::string ErrorsOf(const Json::Value& request);
    // A native-call element that hands back a login reply.
    std::wstring LoginReplyElement() const;

private:
    std::string Tagged(const std::string& path) const;
    std::string tag_;
};

}  // namespace online_test
