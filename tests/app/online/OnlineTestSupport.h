// Helpers of the online windows' tests: the real engine's test entries on a
// web view control, message pumping, and acting while a modal loop runs.
#pragma once

#include "duilib/UIlib.h"
#include "webengine/EngineTest.h"

#include <windows.h>

#include <functional>
#include <string>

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

}  // namespace online_test
