// Pages, the window's own buttons and the keys of the main window.
#include "FrameFixture.h"

#include "app/canvas/DrawPanelTool.h"
#include "core/base/Log.h"
#include "core/base/TextConvert.h"
#include "core/config/AppContext.h"
#include "core/config/OemConfig.h"

namespace frame_test {
namespace {

using Pages = FrameTest;

// Comparing with FALSE turns the BOOL into a bool for the EXPECT macros.
bool Zoomed(CMainFrame* frame) { return IsZoomed(frame->GetHWND()) != FALSE; }

// A double-click on the caption as the mouse gives it (the caption's left
// part, which holds no button).
void DoubleClickCaption(CMainFrame* frame) {
    RECT window;
    GetWindowRect(frame->GetHWND(), &window);
    // Screen coordinates 300 px in from the left and 20 px down from the window's top. A window at
    // (100,100) gives (400,120), inside the caption and away from its buttons.
    const LPARAM at = MAKELPARAM(window.left + 300, window.top + 20);
    // Sent rather than posted, so the frame has handled it when this returns and no pump is
    // needed.
    SendMessageW(frame->GetHWND(), WM_NCLBUTTONDBLCLK, HTCAPTION, at);
}

// Goes to a page as the home buttons do, without files.
void Enter(CMainFrame* frame, int page) { frame->SelectTool(page, L"tabMain"); }

// On the home page the window stays its plain size whatever the user does: a caption double-click
// and two system commands sent straight to it all leave it unzoomed, and the maximise button is
// disabled.
TEST_F(Pages, OnTheHomePageTheCaptionNeitherMaximisesNorRestores) {
    Open();
    ASSERT_EQ(frame->GetCurrentPage(), kPageHome);
    DoubleClickCaption(frame);
    EXPECT_FALSE(Zoomed(frame));
    EXPECT_FALSE(frame->IsMaximisedByUser());
    // Sent straight to the window, bypassing the buttons, to check that the frame refuses the
    // commands themselves.
    for (WPARAM command : {WPARAM(0xF032), WPARAM(0xF122)}) {
        SendMessageW(frame->GetHWND(), WM_SYSCOMMAND, command, 0);
        EXPECT_FALSE(Zoomed(frame)) << command;
    }
    EXPECT_FALSE(Control(L"btnMax")->IsEnabled());

    // Elsewhere the double-click maximises, and counts as the user's.
    Enter(frame, kPageBatch);
    // Leaving home enables maximising again.
    EXPECT_TRUE(Control(L"btnMax")->IsEnabled());
    DoubleClickCaption(frame);
    EXPECT_TRUE(Zoomed(frame));
    // A zoom by double-click is recorded as the user's choice;
    // LeavingHomeMaximisesAgainOnlyAfterTheUserMaximised depends on that flag.
    EXPECT_TRUE(frame->IsMaximisedByUser());
    // The maximise and restore buttons swap visibility with the window state.
    EXPECT_FALSE(Visible(L"btnMax"));
    EXPECT_TRUE(Visible(L"btnRestore"));
    DoubleClickCaption(frame);
    EXPECT_FALSE(Zoomed(frame));
    EXPECT_FALSE(frame->IsMaximisedByUser());
    EXPECT_TRUE(Visible(L"btnMax"));
    EXPECT_FALSE(Visible(L"btnRestore"));
}

// The user's maximise is remembered across home. Home forces the plain size but keeps the flag,
// the next page off home zooms again, and restore clears the flag.
TEST_F(Pages, LeavingHomeMaximisesAgainOnlyAfterTheUserMaximised) {
    Open();
    Enter(frame, kPageBatch);
    // Without the flag, no page zooms the window.
    EXPECT_FALSE(Zoomed(frame));
    Enter(frame, kPageHome);
    Enter(frame, kPageSingle);
    EXPECT_FALSE(Zoomed(frame));

    Click(L"btnMax");
    EXPECT_TRUE(Zoomed(frame));
    EXPECT_TRUE(frame->IsMaximisedByUser());
    Enter(frame, kPageHome);  // home is always the plain size, the user's choice kept
    EXPECT_FALSE(Zoomed(frame));
    EXPECT_TRUE(frame->IsMaximisedByUser());
    EXPECT_FALSE(Control(L"btnMax")->IsEnabled());
    Enter(frame, kPageBatch);
    // The kept flag brings the zoom back on leaving home.
    EXPECT_TRUE(Zoomed(frame));

    Click(L"btnRestore");
    EXPECT_FALSE(Zoomed(frame));
    // Restore clears the flag, so the next round through home stays unzoomed.
    EXPECT_FALSE(frame->IsMaximisedByUser());
    Enter(frame, kPageHome);
    Enter(frame, kPageSingle);
    EXPECT_FALSE(Zoomed(frame));
}

TEST_F(Pages, DeletingTheLastBatchRowGoesHome) {
    Open();
    Enter(frame, kPageBatch);
    // Rows are made straight through CreateFileListItem, without the add dialog.
    ASSERT_NE(frame->CreateFileListItem(Picture(L"a.png")), nullptr);
    ASSERT_NE(frame->CreateFileListItem(Picture(L"b.png")), nullptr);
    // The notification the row's delete button raises, sent to the frame. The pump lets any
    // follow-up it posted run.
    Pm().SendNotify(Row(0), L"clickbottom_deletebtn");
    Pump();
    EXPECT_EQ(BatchList()->GetCount(), 1);
    EXPECT_EQ(frame->GetCurrentPage(), kPageBatch);
    Pm().SendNotify(Row(0), L"clickbottom_deletebtn");
    Pump();
    EXPECT_EQ(BatchList()->GetCount(), 0);
    // Deleting the last row returns home and clears the job kind.
    EXPECT_EQ(frame->GetCurrentPage(), kPageHome);
    EXPECT_EQ(frame->GetJobKind(), kJobNone);
}

TEST_F(Pages, NoToGoingHomeKeepsPageListAndJobs) {
    Open();
    Enter(frame, kPageBatch);
    ASSERT_NE(frame->CreateFileListItem(Picture(L"a.png")), nullptr);
    {
        // Each BoxAnswer lives only for the one modal box its scope expects; btnClose answers no.
        BoxAnswer no(L"btnClose");
        Click(L"btnGoHome2");
        EXPECT_EQ(no.seen, 1);
        // Exactly one box, with this text.
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_EQ(no.texts[0], L"Go back to the home page? Unsaved results will be lost.");
    }
    EXPECT_EQ(frame->GetCurrentPage(), kPageBatch);
    EXPECT_EQ(BatchList()->GetCount(), 1);
    // The worker got no cancel while the user said no.
    EXPECT_EQ(frame->Worker().Cancels(), 0u);
    {
        BoxAnswer no(L"btnClose");
        // Clean also asks first, and a no keeps the row.
        Click(L"btnClean");
        EXPECT_EQ(no.seen, 1);
    }
    EXPECT_EQ(BatchList()->GetCount(), 1);
    {
        BoxAnswer yes(L"btnYes");
        Click(L"btnGoHome2");
        EXPECT_EQ(yes.seen, 1);
    }
    EXPECT_EQ(frame->GetCurrentPage(), kPageHome);
    EXPECT_EQ(BatchList()->GetCount(), 0);
    // A yes empties the list and cancels the worker once.
    EXPECT_EQ(frame->Worker().Cancels(), 1u);
}

// The edit page's button is not in the shipped skins (the page has none);
// a skin that has it leads to the empty page.
TEST_F(Pages, TheEditButtonOfASkinThatHasItOpensTheEditPage) {
    Open();
    // The button is added at run time because the shipped skins lack it.
    AddButton(L"btnHomeEdit");
    Click(L"btnHomeEdit");
    EXPECT_EQ(frame->GetCurrentPage(), kPageEdit);
    EXPECT_EQ(frame->GetJobKind(), kJobEdit);
    // Off the home page, so maximising is enabled again.
    EXPECT_TRUE(Control(L"btnMax")->IsEnabled());
}

TEST_F(Pages, EscapeLeavesTheWindowOpen) {
    Open();
    // Escape goes down and up to the main window, and the pump runs what follows; the window must
    // stay open.
    dialog_test::DeliverKey(frame->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    dialog_test::DeliverKey(frame->GetHWND(), WM_KEYUP, VK_ESCAPE, 0);
    Pump();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(IsWindow(frame->GetHWND()));
}

// Ctrl held or not, for GetKeyState on this thread.
void HoldCtrl(bool held) {
    // Reads the whole keyboard state first, so only the Ctrl byte changes; 0x80 is the bit
    // GetKeyState reports for a key held down.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = held ? 0x80 : 0;
    // SetKeyboardState sets this thread's key state, which GetKeyState reads, not the physical
    // keyboard.
    SetKeyboardState(keys);
}

// Key tests need a brush stroke on the canvas. TearDown releases Ctrl before the base TearDown, so
// a failed test cannot leave it held for the next one.
class Keys : public FrameTest {
protected:
    // The single page with a picture and its cut-out on the canvas's first
    // tool page, the photograph shown for the brush, one stroke drawn.
    void PictureWithAStroke() {
        Open();
        ShowOnCanvas(Picture(L"photo.png", 120, 90), Picture(L"cutout.png", 120, 90, 1));
        Enter(frame, kPageSingle);
        // The effect tab and then the original tab switch the canvas to the photograph view, where
        // the brush works; the next click picks the brush mode.
        Click(L"optTabEff");
        Click(L"optTabOrg");  // the photograph, with the brush
        Click(L"optToolSnipvera_eff");
        CDrawPanel& canvas = frame->Canvas();
        ASSERT_TRUE(canvas.IsBrushActive());
        const HWND wnd = canvas.GetHWND();
        const Gdiplus::RectF p = canvas.GetPagePlacement(0);
        // Centre of the canvas's first page, truncated to ints: a placement of (10,20,100,80)
        // gives (60,60).
        const int x = int(p.X + p.Width / 2), y = int(p.Y + p.Height / 2);
        // Down, a move of (20,10), and up make one stroke. They are sent straight to the canvas,
        // so the stroke exists before the step count is checked.
        SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 20, y + 10));
        SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x + 20, y + 10));
        ASSERT_EQ(canvas.GetVisibleSteps(), 1);
        // The canvas holds the focus, as it would after the user drew.
        SetFocus(wnd);
    }
    void TearDown() override {
        HoldCtrl(false);
        FrameTest::TearDown();
    }
    void Key(WPARAM key) {
        // Each key goes down and then up on the canvas window.
        const HWND wnd = frame->Canvas().GetHWND();
        dialog_test::DeliverKey(wnd, WM_KEYDOWN, key, 0);
        dialog_test::DeliverKey(wnd, WM_KEYUP, key, 0xC0000001);
    }
};

TEST_F(Keys, CtrlZUndoesOnceAndZAloneNothing) {
    PictureWithAStroke();
    CDrawPanel& canvas = frame->Canvas();
    // Z without Ctrl leaves the stroke.
    Key('Z');
    EXPECT_EQ(canvas.GetVisibleSteps(), 1);

    // Two things are set: the thread's key state that GetKeyState reads, and the frame's own
    // record, which it updates from the Ctrl key-down it sees.
    HoldCtrl(true);
    dialog_test::DeliverKey(canvas.GetHWND(), WM_KEYDOWN, VK_CONTROL, 0);
    Key('Z');
    // Ctrl+Z takes the stroke away, and Ctrl+Y below brings it back.
    EXPECT_EQ(canvas.GetVisibleSteps(), 0);
    Key('Y');
    EXPECT_EQ(canvas.GetVisibleSteps(), 1);
    dialog_test::DeliverKey(canvas.GetHWND(), WM_KEYUP, VK_CONTROL, 0xC0000001);
    // The Ctrl key-up clears the frame's recorded key state.
    EXPECT_EQ(frame->GetKeyState(), 0);

    // A Ctrl bit left over from a key-up seen alone does not make Z undo.
    HoldCtrl(false);
    dialog_test::DeliverKey(canvas.GetHWND(), WM_KEYUP, VK_CONTROL, 0xC0000001);
    EXPECT_EQ(frame->GetKeyState() & canvas::kKeyCtrl, canvas::kKeyCtrl);
    Key('Z');
    // Still one step: the frame's bit alone is not enough, because GetKeyState says Ctrl is up.
    EXPECT_EQ(canvas.GetVisibleSteps(), 1);
}

// Space pans only while it is held and only on the brush page; the tool bar's mover option follows
// pan mode.
TEST_F(Keys, SpacePansOnTheBrushPageOnly) {
    PictureWithAStroke();
    CDrawPanel& canvas = frame->Canvas();
    CDrawPanelTool* tool = canvas.GetToolWindow();
    ASSERT_NE(tool, nullptr);
    const HWND wnd = canvas.GetHWND();
    dialog_test::DeliverKey(wnd, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(canvas.IsPanMode());
    EXPECT_FALSE(canvas.IsBrushActive());
    EXPECT_TRUE(tool->IsDlgButtonChecked(L"optMover"));
    dialog_test::DeliverKey(wnd, WM_KEYUP, VK_SPACE, 0xC0000001);
    // Releasing Space hands the brush back and clears the mover option.
    EXPECT_FALSE(canvas.IsPanMode());
    EXPECT_TRUE(canvas.IsBrushActive());
    EXPECT_FALSE(tool->IsDlgButtonChecked(L"optMover"));

    // On the shadow and border page, Space leaves pan mode off.
    Click(L"optShadowBorder");
    ASSERT_EQ(canvas.GetPage(), canvas::kPageShadowBorder);
    dialog_test::DeliverKey(wnd, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(canvas.IsPanMode());
    EXPECT_FALSE(tool->IsDlgButtonChecked(L"optMover"));
    // The key-up is still sent, so Space is not left down.
    dialog_test::DeliverKey(wnd, WM_KEYUP, VK_SPACE, 0xC0000001);
}

using Frame = FrameTest;

// Each effect option sets the canvas page by its number, switches to the result view, and hides
// the tool buttons and the tool window.
TEST_F(Frame, ToolPagesSwitchTheCanvasAndItsTools) {
    Open();
    ShowOnCanvas(Picture(L"photo.png", 120, 90), Picture(L"cutout.png", 120, 90, 1));
    Enter(frame, kPageSingle);
    CDrawPanel& canvas = frame->Canvas();
    ASSERT_NE(canvas.GetToolWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(canvas.GetToolWindow()->GetHWND()));
    EXPECT_TRUE(Visible(L"layToolButton"));
    for (const auto& [option, page] : std::vector<std::pair<const wchar_t*, int>>{
             {L"optShadowBorder", 1}, {L"optFilterToning", 2}, {L"optChangeBg", 3}, {L"optChangeSize", 4}}) {
        Click(option);
        EXPECT_EQ(canvas.GetPage(), page) << option;
        EXPECT_TRUE(Selected(L"optTabEff")) << option;
        EXPECT_TRUE(canvas.IsResultView()) << option;
        EXPECT_FALSE(Visible(L"layToolButton")) << option;
        EXPECT_FALSE(IsWindowVisible(canvas.GetToolWindow()->GetHWND())) << option;
    }
    // The brush option brings back page 0 and the tool buttons.
    Click(L"optSnipvera");
    EXPECT_EQ(canvas.GetPage(), 0);
    EXPECT_TRUE(Visible(L"layToolButton"));
    EXPECT_FALSE(canvas.IsBrushActive());  // the result view: no brush until the original shows

    // Home hides the canvas and its tool bar.
    Enter(frame, kPageHome);
    // Home hides the canvas window and its tool window.
    EXPECT_FALSE(IsWindowVisible(canvas.GetHWND()));
    EXPECT_FALSE(IsWindowVisible(canvas.GetToolWindow()->GetHWND()));
}

TEST_F(Frame, MessagesOfOtherPartsOfTheProgram) {
    // Set before Open, because the toolbox is made as the window starts.
    services.toolboxReady = true;
    Open();
    // The toolbox: made at the start and asked to look once a day.
    EXPECT_EQ(services.toolbox.alive, 1);
    EXPECT_EQ(services.toolbox.toolId, L"qzsnipvera");
    EXPECT_EQ(services.toolbox.window, frame->GetHWND());
    EXPECT_EQ(services.toolbox.message, 1028u);
    EXPECT_TRUE(Visible(L"LayoutToolbox"));
    Click(L"btnToolbox");
    ASSERT_EQ(services.toolbox.shownAt.size(), 1u);
    // The toolbox shows at the bottom-left corner of its button, in screen coordinates: the client
    // position converted by ClientToScreen.
    POINT corner{Control(L"btnToolbox")->GetPos().left, Control(L"btnToolbox")->GetPos().bottom};
    ClientToScreen(frame->GetHWND(), &corner);
    EXPECT_EQ(services.toolbox.shownAt[0].x, corner.x);
    EXPECT_EQ(services.toolbox.shownAt[0].y, corner.y);
    services.toolboxReady = false;
    // The same message number the toolbox was given, sent while the toolbox is not ready, hides
    // the toolbox area.
    SendMessageW(frame->GetHWND(), 1028, 0, 0);
    EXPECT_FALSE(Visible(L"LayoutToolbox"));

    // An error code to the log; the crash handler then does not restart.
    NoRestartAfterCrash = 0;
    // The error code travels in wParam. It is logged as "[Error]:77" in the run.dat that SetUp
    // pointed the log at, and it sets NoRestartAfterCrash.
    SendMessageW(frame->GetHWND(), 1025, 77, 0);
    EXPECT_EQ(NoRestartAfterCrash, 1);
    const std::string log = testing_support::ReadFileBytes(userData.file(L"run.dat"));
    EXPECT_NE(log.find("[Error]:77"), std::string::npos);

    // Support opens the partner's page.
    const std::wstring line = OemConfig.line;
    OemConfig.line = L"https://support.snipvera.invalid/help";
    Click(L"btnKefu");
    OemConfig.line = line;
    // The system-calls fake records one start, with the support line as the file to open.
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    EXPECT_EQ(FakeSystemCalls::starts[0].file, L"https://support.snipvera.invalid/help");

    Close();
    // Closing the window destroys the toolbox.
    EXPECT_EQ(services.toolbox.alive, 0);
}

TEST_F(Frame, AnUpdateInstallsOnlyWhenWantedAndPresent) {
    Open();
    // Each such message shows the update dialog; while it is refused, nothing starts.
    SendMessageW(frame->GetHWND(), 1032, 0, 0);
    EXPECT_EQ(services.updateDialogs, 1);
    EXPECT_TRUE(FakeSystemCalls::starts.empty());

    services.updateAccepted = true;
    SendMessageW(frame->GetHWND(), 1032, 0, 0);  // no setup file: nothing
    EXPECT_TRUE(FakeSystemCalls::starts.empty());

    // Any bytes will do; the file only has to exist.
    ASSERT_TRUE(testing_support::WriteFileBytes(userData.file(L"SnipveraSetup.exe"), "MZ"));
    // The first start answers 2, which the frame treats as a failure and reports in a box.
    FakeSystemCalls::startResults = {2};
    {
        BoxAnswer close(L"btnYes");
        SendMessageW(frame->GetHWND(), 1032, 0, 0);
        ASSERT_EQ(close.seen, 1);
        EXPECT_EQ(close.texts[0].find(L"installer could not be started") != std::wstring::npos, true);
    }
    ASSERT_EQ(FakeSystemCalls::starts.size(), 1u);
    EXPECT_EQ(FakeSystemCalls::starts[0].file, userData.file(L"SnipveraSetup.exe"));
    EXPECT_EQ(FakeSystemCalls::starts[0].verb, L"open");
    EXPECT_EQ(FakeSystemCalls::starts[0].show, SW_SHOWDEFAULT);
    // The window stays open after a failed start.
    EXPECT_TRUE(IsWindow(frame->GetHWND()));

    // Started: the window closes once the user agrees.
    const HWND wnd = frame->GetHWND();
    {
        BoxAnswer quit(L"btnYes");
        SendMessageW(wnd, 1032, 0, 0);
        EXPECT_EQ(quit.seen, 1);
    }
    // The pump lets the close finish. `frame` is cleared so that Close does not touch the deleted
    // object.
    Pump();
    EXPECT_FALSE(IsWindow(wnd));
    frame = nullptr;
}

}  // namespace
}  // namespace frame_test
