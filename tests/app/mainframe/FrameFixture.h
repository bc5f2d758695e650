// The main window under test: made as the program makes it, with the
// program's skins and English texts, driven by window messages, its system
// calls and online services answered by fakes (FakeSystemCalls, FakeServices),
// its message boxes and dialogs answered by clicks (window_driver::BoxWatcher,
// WindowWatcher), and its cut-outs made by the stand-in matting service.
#pragma once

#include "app/mainframe/MainFrame.h"
#include "app/online/ProgramServices.h"
#include "app/ui/ListFileElementUI.h"
#include "app/ui/OnlineServices.h"
#include "core/base/GdiplusHandles.h"

#include "DialogTestSupport.h"
#include "FakeSystemCalls.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace frame_test {

// Online services that answer as the test says and record what they were
// asked; the user panel and the referral dialogs are the program's own.
// QueryUserInfo may run on the user-info thread: it waits for `release`
// when `holdQuery` is set.
class FakeServices final : public CPlaceholderServices {
public:
    FakeServices();
    ~FakeServices() override;

    int QueryUserInfo(std::wstring& message) override;
    void ClearUserSession() override;
    SessionSnapshot SessionCopy() override { return session; }
    void EnsureLogin(HWND owner) override { ensureLogin.push_back(owner); }
    bool ShowUserPanel(DuiLib::CControlUI* owner, POINT at) override { return program_.ShowUserPanel(owner, at); }
    void ShowReferralActiveDlg(HWND owner) override { program_.ShowReferralActiveDlg(owner); }
    void ShowBandReferralDlg(HWND owner) override { program_.ShowBandReferralDlg(owner); }
    void CheckForUpdate(HWND owner, HICON icon) override;
    bool ShowUpdateDlg(HWND owner) override;
    bool IsToolboxReady() override { return toolboxReady; }
    std::unique_ptr<IToolbox> CreateToolbox() override;

    SessionSnapshot session;
    int queryResult = 1;
    std::wstring queryMessage;
    bool holdQuery = false;
    HANDLE release = nullptr;  // set it to let a held query answer
    std::atomic<int> queries{0};
    int clears = 0;
    std::vector<HWND> ensureLogin;
    std::vector<HWND> updateChecks;
    bool updateIconGiven = false;
    bool updateAccepted = false;
    int updateDialogs = 0;
    bool toolboxReady = false;
    // What the toolbox was asked.
    struct ToolboxLog {
        std::wstring toolId;
        HWND window = nullptr;
        UINT message = 0;
        std::vector<POINT> shownAt;
        int alive = 0;
    } toolbox;

private:
    CProgramServices program_;
    IOnlineServices* previous_;
};

// Acts on each window of this thread's skinned windows (class
// "SnipveraDlg") that has a control named `marker`, from a timer while a
// modal loop runs: once, and again every half second the window outlives
// the act (an answer that came before the window could take it).
class WindowWatcher {
public:
    WindowWatcher(const wchar_t* marker, std::function<void(DuiLib::WindowImplBase&)> act);
    ~WindowWatcher();
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;
    int seen = 0;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    static BOOL CALLBACK Match(HWND wnd, LPARAM param);
    static inline WindowWatcher* current_ = nullptr;
    std::wstring marker_;
    std::function<void(DuiLib::WindowImplBase&)> act_;
    std::map<HWND, int> ticksSinceAct_;
    UINT_PTR timer_ = 0;
};

// Answers every message box by clicking `button` ("btnYes", "btnClose").
class BoxAnswer : public window_driver::BoxWatcher {
public:
    explicit BoxAnswer(const wchar_t* button);
};

class FrameTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main window at `dpi`, shown and initialised.
    void Open(int dpi = 96);
    // Closes it (the object deletes itself) and lets its WM_QUIT go.
    void Close();

    DuiLib::CPaintManagerUI& Pm() { return frame->GetPaintManager(); }
    DuiLib::CControlUI* Control(const wchar_t* name) { return Pm().FindControl(name); }
    DuiLib::COptionUI* Option(const wchar_t* name);
    bool Selected(const wchar_t* name);
    bool Visible(const wchar_t* name);
    std::wstring Text(const wchar_t* name);
    int SliderValue(const wchar_t* name);
    // What the user's typing does: the text, then "textchanged".
    void Type(const wchar_t* edit, const std::wstring& text);
    // A click on the named control, handled before this returns.
    void Click(const wchar_t* name);
    // A control the shipped skins leave out, added to the home page so that
    // it can be clicked.
    void AddButton(const wchar_t* name);

    // A w x h picture file in the test's folder; its path.
    std::wstring Picture(const std::wstring& name, int w = 48, int h = 36, int seed = 0);
    // Two files of the test's folder no decoder opens: notes.png holds text,
    // cut.png the first half of a picture.
    void UnopenablePictures();
    // The chooser answers these files of the test's folder.
    void Choose(const std::vector<std::wstring>& names);
    // The files chosen (in FakeSystemCalls::folder) for `button`, a batch
    // button, confirmed in the add dialog, with their cut-outs arrived.
    void AddBatchPictures(const std::vector<std::wstring>& names, const wchar_t* button = L"btnHomeGoodsBatch");
    // The matting service's answer to the following requests.
    void Service(const std::string& replyCase, const std::string& extra = {});

    // Loads a photograph and its cut-out straight into the canvas (result
    // view), as a finished single job shows them.
    void ShowOnCanvas(const std::wstring& photo, const std::wstring& cutout);

    // The batch list's rows.
    DuiLib::CListUI* BatchList();
    CListFileElementUI* Row(int index);

    // Dispatches messages until `done` or 20 s; whether it held.
    bool PumpUntil(const std::function<bool()>& done) { return dialog_test::PumpUntil(done); }
    void Pump() { dialog_test::Pump(); }

    CMainFrame* frame = nullptr;  // deletes itself with its window
    testing_support::TempFolder folder;       // pictures and saved files
    testing_support::TempFolder userData;     // the user data folder
    core::GdiplusSession gdiplus;
    FakeSystemCalls system;
    FakeServices services;
    std::string tag;

private:
    testing_support::RegistrySandbox registry_;
    std::wstring savedUserData_;
    std::string savedUrl_;
    bool savedOpen_ = true;
    int64_t savedFileSize_ = 0;
    int32_t savedTimestamp_ = 1;
    int32_t savedBatchCount_ = 50;
};

}  // namespace frame_test
