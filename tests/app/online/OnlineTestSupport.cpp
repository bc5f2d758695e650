#include "OnlineTestSupport.h"

#include "TransportFixture.h"

#include <vector>

namespace online_test {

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
    return title ? title : L"";
}

std::wstring TextOf(wkeWebView view) {
    std::wstring text;
    const int count = Entry<wkeTestGetLineCountProc>("wkeTestGetLineCount")(view);
    for (int i = 0; i < count; ++i) {
        if (i) text += L"\n";
        if (const wchar_t* line = Entry<wkeTestGetLineProc>("wkeTestGetLine")(view, i)) text += line;
    }
    return text;
}

int SelectedItem(DuiLib::CPaintManagerUI& pm, const wchar_t* name) {
    DuiLib::CControlUI* control = pm.FindControl(name);
    auto* tab = control ? static_cast<DuiLib::CTabLayoutUI*>(control->GetInterface(L"TabLayout")) : nullptr;
    return tab ? tab->GetCurSel() : -1;
}

WhileModal::WhileModal(std::function<void()> act) {
    act_ = std::move(act);
    timer_ = SetTimer(nullptr, 0, 50, &Tick);
}

WhileModal::~WhileModal() {
    KillTimer(nullptr, timer_);
    act_ = nullptr;
}

void CALLBACK WhileModal::Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!act_) return;
    const std::function<void()> act = std::move(act_);
    act_ = nullptr;
    act();
}

std::wstring HtmlPage(const std::string& name, const std::string& html) {
    const std::string path = transport_test::TestPath(name);
    Json::Value reply = transport_test::BodyReply(html);
    reply["content_type"] = "text/html; charset=utf-8";
    transport_test::Script(path, {reply});
    return transport_test::Url(path);
}

}  // namespace online_test
