/*
 * Builds the main-window test fixture and its helpers. FakeServices installs itself as the
 * program's online services for its lifetime, records what it is asked, and hands out FakeToolbox
 * objects that all write into its one ToolboxLog. WindowWatcher polls this thread's windows from a
 * thread timer, so it can act while a modal loop is running inside a Click. FrameTest saves and
 * overrides the global configuration in SetUp, creates a CMainFrame in Open and drives it through
 * its paint manager, then closes it and puts everything back in TearDown. Open must come before
 * any control helper, since each one goes through `frame`.
 */
#include "FrameFixture.h"

#include "MattingService.h"
#include "core/base/Log.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"

#include <memory>

namespace frame_test {

namespace {

// A toolbox that writes each call into the ToolboxLog it was made with. `alive` rises in the
// constructor and falls in the destructor, so a test can see whether the frame made one and later
// destroyed it.
class FakeToolbox final : public IToolbox {
public:
    explicit FakeToolbox(FakeServices::ToolboxLog& log) : log_(log) { ++log_.alive; }
    ~FakeToolbox() override { --log_.alive; }
    void CheckDaily(const std::wstring& toolId, HWND window, UINT message) override {
        log_.toolId = toolId;
        log_.window = window;
        log_.message = message;
    }
    void ShowAt(POINT at) override { log_.shownAt.push_back(at); }

private:
    // This is a reference into FakeServices, so the services object must outlive every toolbox it
    // hands out.
    FakeServices::ToolboxLog& log_;
};

}  // namespace

// The event is manual-reset and starts unset, so once it is set every held query passes, and so
// does any later one. The services in place before this one are kept for the destructor.
FakeServices::FakeServices() : release(CreateEventW(nullptr, TRUE, FALSE, nullptr)), previous_(SetOnlineServices(this)) {}

FakeServices::~FakeServices() {
    // Puts back the services that were installed before, so code running after this test sees them
    // again.
    SetOnlineServices(previous_);
    CloseHandle(release);
}

int FakeServices::QueryUserInfo(std::wstring& message) {
    // When held, the query waits up to 20 seconds for `release` and then goes on either way. The
    // count and the answer change only after the wait, so a test can look at the frame while the
    // query is still pending.
    if (holdQuery) WaitForSingleObject(release, 20000);
    // Atomic because this may run on the user-info thread while the test thread reads the count.
    ++queries;
    message = queryMessage;
    return queryResult;
}

void FakeServices::ClearUserSession() {
    ++clears;
    // After this, SessionCopy returns a default-constructed snapshot.
    session = SessionSnapshot{};
}

void FakeServices::CheckForUpdate(HWND owner, HICON icon) {
    updateChecks.push_back(owner);
    // Records only whether an icon came, not which one.
    updateIconGiven = icon != nullptr;
}

bool FakeServices::ShowUpdateDlg(HWND) {
    ++updateDialogs;
    return updateAccepted;
}

// Each toolbox shares the one `toolbox` log, so a second toolbox would overwrite the first one's
// entries and `alive` would read 2.
std::unique_ptr<IToolbox> FakeServices::CreateToolbox() { return std::make_unique<FakeToolbox>(toolbox); }

// --- watchers ------------------------------------------------------------------

WindowWatcher::WindowWatcher(const wchar_t* marker, std::function<void(DuiLib::WindowImplBase&)> act)
    : marker_(marker), act_(std::move(act)) {
    // The timer callback reaches the watcher only through the static `current_`, so only the
    // newest watcher is served. The destructor clears `current_` whichever watcher it belonged to.
    current_ = this;
    // A thread timer with no window, firing every 20 ms. Its WM_TIMER is dispatched by any message
    // loop on this thread, a modal dialog's included, and that is how the act runs while the click
    // that opened the dialog has not yet returned.
    timer_ = SetTimer(nullptr, 0, 20, &Tick);
}

WindowWatcher::~WindowWatcher() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
}

// EnumThreadWindows callback. It skips windows that WindowOf does not resolve, hidden or disabled
// windows, and windows without the marker control. It writes the first match through `param` and
// returns FALSE to stop the enumeration.
BOOL CALLBACK WindowWatcher::Match(HWND wnd, LPARAM param) {
    DuiLib::WindowImplBase* window = window_driver::WindowOf(wnd);
    if (!window || !IsWindowVisible(wnd) || !IsWindowEnabled(wnd)) return TRUE;
    if (!window->GetPaintManager().FindControl(current_->marker_)) return TRUE;
    *reinterpret_cast<DuiLib::WindowImplBase**>(param) = window;
    return FALSE;
}

void CALLBACK WindowWatcher::Tick(HWND, UINT, UINT_PTR, DWORD) {
    WindowWatcher* self = current_;
    if (!self) return;
    DuiLib::WindowImplBase* window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &Match, reinterpret_cast<LPARAM>(&window));
    if (!window) return;
    // try_emplace inserts a 0 count only for an HWND not met before. `fresh` marks that first
    // sighting, which adds to `seen` and acts at once.
    const auto [waited, fresh] = self->ticksSinceAct_.try_emplace(window->GetHWND(), 0);
    if (fresh) ++self->seen;
    // After the first sighting the count rises each tick and the act repeats when it reaches a
    // multiple of 25. Example: the act runs on the first tick, ticks 1–24 wait, and count 25
    // (about 500 ms at 20 ms a tick) acts again.
    if (fresh || ++waited->second % 25 == 0) self->act_(*window);
}

BoxAnswer::BoxAnswer(const wchar_t* button)
    : BoxWatcher([button](CMessageDlg& box) { window_driver::ClickIn(box, button); }) {}

// --- the fixture -------------------------------------------------------------------

void FrameTest::SetUp() {
    ASSERT_TRUE(gdiplus.ok());
    window_driver::UseProgramSkinsAndEnglish();
    // The user data folder and the log go to the test's own temporary folder, so run.dat can be
    // read back by a test.
    savedUserData_ = UserDataFolder;
    UserDataFolder = userData.path();
    SetLogFilePath(userData.file(L"run.dat").c_str());
    WriteLogLine(L"test log");
    // Each AppConfig field the tests change is saved here and put back in TearDown, because
    // AppConfig is global and outlives the test.
    savedUrl_ = AppConfig.mattingUrl;
    savedOpen_ = AppConfig.open;
    savedFileSize_ = AppConfig.fileSize;
    savedTimestamp_ = AppConfig.timestamp;
    savedBatchCount_ = AppConfig.batchCount;
    // Fixed limits, so results do not depend on whatever configuration was loaded before.
    AppConfig.fileSize = kDefaultFileSizeLimit;
    AppConfig.batchCount = 50;
    // Kept in `tag`, so every later Service call builds its URL with the same tag.
    tag = matting_test::UniqueTag();
    // Each test starts with the "ok" reply until it calls Service itself.
    Service("ok");
    FakeSystemCalls::folder = folder.path();
}

void FrameTest::TearDown() {
    Close();
    UserDataFolder = savedUserData_;
    AppConfig.mattingUrl = savedUrl_;
    AppConfig.open = savedOpen_;
    AppConfig.fileSize = savedFileSize_;
    AppConfig.timestamp = savedTimestamp_;
    AppConfig.batchCount = savedBatchCount_;
    // Lets the frame's user-info thread end before its fake goes.
    SetEvent(services.release);
    // Waits, within PumpUntil's limit, until no user-info thread runs, since such a thread may
    // still call into `services`, which is destroyed right after TearDown. Setting the event first
    // releases a held query.
    dialog_test::PumpUntil([] { return CMainFrame::RunningUserInfoThreads() == 0; });
}

void FrameTest::Open(int dpi) {
    // Set for all paint managers before the window is created, so it lays out at this DPI. Close
    // puts 96 back for the next test.
    DuiLib::CPaintManagerUI::SetAllDPI(dpi);
    auto made = std::make_unique<CMainFrame>();
    // If creation fails, `made` still owns the object and deletes it here.
    ASSERT_TRUE(made->Create(nullptr, L"Snipvera", 0x10CB0000, 0, 0, 0, 800, 600));
    frame = made.release();  // the window deletes it from here on
    UpdateWindow(frame->GetHWND());  // "windowinit"
    Pump();
}

void FrameTest::Close() {
    // Destroys only a window that still exists. The object deletes itself with its window, so
    // `frame` is cleared right after.
    if (frame && IsWindow(frame->GetHWND())) DestroyWindow(frame->GetHWND());
    frame = nullptr;
    Pump();  // the destructor's WM_QUIT, and whatever the window left
    DuiLib::CPaintManagerUI::SetAllDPI(96);
}

DuiLib::COptionUI* FrameTest::Option(const wchar_t* name) {
    DuiLib::CControlUI* control = Control(name);
    // Null for a missing control; otherwise whatever the control's "Option" interface gives.
    return control ? static_cast<DuiLib::COptionUI*>(control->GetInterface(L"Option")) : nullptr;
}

bool FrameTest::Selected(const wchar_t* name) {
    DuiLib::COptionUI* option = Option(name);
    return option && option->IsSelected();
}

bool FrameTest::Visible(const wchar_t* name) {
    DuiLib::CControlUI* control = Control(name);
    return control && control->IsVisible();
}

std::wstring FrameTest::Text(const wchar_t* name) {
    DuiLib::CControlUI* control = Control(name);
    // The marker text tells a missing control apart from one with empty text.
    return control ? control->GetText() : L"<missing>";
}

int FrameTest::SliderValue(const wchar_t* name) {
    DuiLib::CControlUI* control = Control(name);
    auto* slider = control ? static_cast<DuiLib::CSliderUI*>(control->GetInterface(L"Slider")) : nullptr;
    // -1000 lies outside every slider value these tests expect, so a missing slider fails the
    // comparison.
    return slider ? slider->GetValue() : -1000;
}

void FrameTest::Type(const wchar_t* edit, const std::wstring& text) {
    DuiLib::CControlUI* control = Control(edit);
    ASSERT_NE(control, nullptr) << edit;
    control->SetText(text);
    // Only the frame's handling of the textchanged notification reacts to the new text, so the
    // notification is sent by hand after SetText.
    Pm().SendNotify(control, DuiLib::DUI_MSGTYPE_TEXTCHANGED);
}

void FrameTest::Click(const wchar_t* name) {
    DuiLib::CControlUI* control = Control(name);
    ASSERT_NE(control, nullptr) << name;
    // A hidden control is refused, so a test cannot pass by pressing something the user could not
    // reach.
    ASSERT_TRUE(control->IsVisible()) << name;
    window_driver::ClickNow(*frame, name);
}

void FrameTest::AddButton(const wchar_t* name) {
    auto* home = static_cast<DuiLib::CContainerUI*>(Control(L"tabMain")->GetInterface(L"Container"));
    // The tabMain item at the current page index is the page now shown, and the button goes there.
    auto* page = static_cast<DuiLib::CContainerUI*>(home->GetItemAt(frame->GetCurrentPage())->GetInterface(L"Container"));
    auto* button = new DuiLib::CButtonUI;
    button->SetName(name);
    button->SetFloat(true);
    // Placed by the page's item count, 50 px apart and 40 px wide. With 3 items the button spans x
    // 150–190, leaving a 10 px gap before the next one.
    const LONG left = 50 * page->GetCount();  // side by side, none over another
    button->SetFloatPos(RECT{left, 0, left + 40, 20});
    // If the page does not take the button, it is deleted here so it is not leaked.
    if (!page->Add(button)) delete button;
    // Layout is updated so the float position takes effect before a click looks for the button.
    Pm().UpdateLayout();
}

std::wstring FrameTest::Picture(const std::wstring& name, int w, int h, int seed) {
    const std::wstring path = folder.file(name);
    // EXPECT rather than ASSERT, so the path is still returned when writing fails.
    EXPECT_TRUE(dialog_test::WritePicture(path, w, h, seed));
    return path;
}

void FrameTest::UnopenablePictures() {
    // whole.png is written only to get valid picture bytes. cut.png keeps the first half of them,
    // a file that starts as a picture but ends early.
    const std::string whole = testing_support::ReadFileBytes(Picture(L"whole.png", 60, 40, 1));
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"notes.png"), "this is no picture"));
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"cut.png"), whole.substr(0, whole.size() / 2)));
}

// Stored in a static, so it answers every later chooser call until changed.
void FrameTest::Choose(const std::vector<std::wstring>& names) { FakeSystemCalls::names = names; }

void FrameTest::AddBatchPictures(const std::vector<std::wstring>& names, const wchar_t* button) {
    Choose(names);
    // The watcher must exist before the click. The add dialog is modal, so Click returns only
    // after the timer has pressed btnYes in it.
    WindowWatcher confirm(L"listFile", [](DuiLib::WindowImplBase& dialog) { window_driver::ClickIn(dialog, L"btnYes"); });
    Click(button);
    // Exactly one add dialog appeared.
    ASSERT_EQ(confirm.seen, 1);
    // Then waits until no cutout task is live, failing if that takes longer than PumpUntil's
    // limit.
    ASSERT_TRUE(PumpUntil([] { return CutoutTask::LiveCount() == 0; }));
    Pm().UpdateLayout();
}

void FrameTest::Service(const std::string& replyCase, const std::string& extra) {
    AppConfig.mattingUrl = matting_test::ServiceUrl(replyCase, tag, extra);
}

void FrameTest::ShowOnCanvas(const std::wstring& photo, const std::wstring& cutout) {
    CDrawPanel& canvas = frame->Canvas();
    ASSERT_TRUE(canvas.LoadPicture(photo.c_str(), 0.0f, true));
    ASSERT_TRUE(canvas.LoadCutoutResult(cutout.c_str()));
}

DuiLib::CListUI* FrameTest::BatchList() {
    return static_cast<DuiLib::CListUI*>(Control(L"listBatchFile")->GetInterface(L"List"));
}

CListFileElementUI* FrameTest::Row(int index) {
    // Callers pass an index below BatchList()->GetCount().
    return static_cast<CListFileElementUI*>(BatchList()->GetItemAt(index)->GetInterface(L"ListFileElement"));
}

}  // namespace frame_test
