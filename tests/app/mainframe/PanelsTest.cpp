// The tool panels: what each slider and edit shows and sets on the canvas,
// the options, the colour buttons, and the reset.
#include "FrameFixture.h"

#include "app/ui/SystemCalls.h"

#include <commdlg.h>

#include <climits>
#include <cwchar>

namespace frame_test {
namespace {

// The colour dialog's stand-in: answers `colour` (or cancels) and keeps
// what it was given.
struct ColourDialog {
    // Static, so the plain function Choose can reach them. Panels::SetUp resets `asked` and
    // `cancel`, but `colour` keeps whatever the previous test set.
    static inline COLORREF colour = 0;
    static inline bool cancel = false;
    static inline std::vector<CHOOSECOLORW> asked;
    static BOOL WINAPI Choose(LPCHOOSECOLORW dialog) {
        // The whole structure is recorded before answering, so flags, hook and owner can be
        // checked even for a cancelled call; on cancel rgbResult is left as given.
        asked.push_back(*dialog);
        if (cancel) return FALSE;
        dialog->rgbResult = colour;
        return TRUE;
    }
};

// Each test starts on the single page with a 90x60 photo and its cut-out on the canvas, and with
// the frame's colour choice routed to ColourDialog::Choose.
class Panels : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ColourDialog::asked.clear();
        ColourDialog::cancel = false;
        SystemCalls.chooseColor = &ColourDialog::Choose;
        Open();
        ShowOnCanvas(Picture(L"photo.png", 90, 60), Picture(L"cutout.png", 90, 60, 1));
        frame->SelectTool(kPageSingle, L"tabMain");
    }
    CDrawPanel& Canvas() { return frame->Canvas(); }
    // Total effect chains run so far, toning, shadow and border added together; tests compare the
    // difference before and after a change.
    int Runs() {
        const canvas::EffectRuns& r = Canvas().GetEffectRuns();
        return r.toning + r.shadow + r.border;
    }
    // Moves a slider as the user does: the value, then "valuechanged".
    void Slide(const wchar_t* slider, int value) {
        // There is no null check, so the name must be a slider.
        auto* control = static_cast<DuiLib::CSliderUI*>(Control(slider)->GetInterface(L"Slider"));
        control->SetValue(value, true);
    }
};

TEST_F(Panels, SlidersAndEditsShowClampAndSet) {
    struct Case {
        const wchar_t* control;  // "edt..." typed into, "slider..." moved
        const wchar_t* input;
        const wchar_t* shown;  // the edit's text afterwards
        int slider;
        std::function<int(const canvas::CanvasSettings&)> value;
        int expected;
        int runs;  // effect chains run by the change
    };
    // Worked cases: a shadow angle of 500 clamps to 360 in both edit and slider. Saturation slider
    // 80 shows 30 in the edit, and contrast 12 puts its slider at 62, so those sliders run 50
    // above the value. Brightness -80 clamps to -50 with the slider at 0. The second -10 distance
    // expects no run, because setting the same value again runs no chain.
    const Case cases[] = {
        {L"edtToolShadow_angle", L"500", L"360", 360, [](auto& s) { return s.shadow.angle; }, 360, 1},
        {L"edtToolShadow_dis", L"-10", L"-10", 0, [](auto& s) { return s.shadow.distance; }, -10, 1},
        {L"edtToolShadow_dis", L"-10", L"-10", 0, [](auto& s) { return s.shadow.distance; }, -10, 0},
        {L"edtToolShadow_blur", L"35", L"35", 35, [](auto& s) { return s.shadow.blur; }, 35, 1},
        {L"edtToolShadow_transparent", L"150", L"100", 100, [](auto& s) { return s.shadow.opacityPercent; }, 100, 1},
        {L"edtToolFilterToning_brightness", L"-80", L"-50", 0, [](auto& s) { return s.toning.brightness; }, -50, 1},
        {L"edtToolFilterToning_contrast", L"12", L"12", 62, [](auto& s) { return s.toning.contrast; }, 12, 1},
        {L"sliderToolFilterToning_saturation", L"80", L"30", 80, [](auto& s) { return s.toning.saturation; }, 30, 1},
        {L"edtToolFilterToning_sharpen", L"70", L"50", 50, [](auto& s) { return s.toning.sharpen; }, 50, 1},
        {L"sliderToolFilterToning_blurry", L"3", L"3", 3, [](auto& s) { return s.toning.blur; }, 3, 1},
        {L"edtToolFilterToning_transparency", L"37", L"37", 37, [](auto& s) { return s.toning.opacityPercent; }, 37, 1},
        // The border is stretched by its thickness when drawn: no chain runs.
        {L"edtToolBorder_thickness", L"90", L"50", 50, [](auto& s) { return s.border.thickness; }, 50, 0},
        {L"sliderToolBorder_thickness", L"12", L"12", 12, [](auto& s) { return s.border.thickness; }, 12, 0},
        {L"edtToolBorder_transparent", L"0", L"0", 0, [](auto& s) { return s.border.opacityPercent; }, 0, 1},
        {L"sliderToolSnipvera_size", L"64", L"64", 64, [](auto& s) { return s.brushSize; }, 64, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.control << " " << testing::PrintToString(std::wstring(c.input)));
        const int runs = Runs();
        const std::wstring name = c.control;
        // rfind at position 0 tests the prefix. The suffix drops "slider" (6) or "edt" (3), so
        // sliderToolBorder_thickness gives ToolBorder_thickness and then edtToolBorder_thickness
        // for the other control of the pair.
        const bool slider = name.rfind(L"slider", 0) == 0;
        const std::wstring suffix = name.substr(slider ? 6 : 3);
        if (slider) Slide(c.control, _wtoi(c.input));
        else Type(c.control, c.input);
        EXPECT_EQ(Text((L"edt" + suffix).c_str()), c.shown);
        EXPECT_EQ(SliderValue((L"slider" + suffix).c_str()), c.slider);
        EXPECT_EQ(c.value(Canvas().Settings()), c.expected);
        EXPECT_EQ(Runs() - runs, c.runs);
    }
    // Percentages are also kept as fractions: 100 becomes 1.0f and 37 becomes 0.37f.
    EXPECT_EQ(Canvas().Settings().shadow.opacity, 1.0f);
    EXPECT_EQ(Canvas().Settings().toning.opacity, 0.37f);

    // The softness only shows its value.
    const canvas::CanvasSettings before = Canvas().Settings();
    const int runs = Runs();
    Type(L"edtToolSnipvera_soft", L"300");
    // 300 clamps to 100 in both the edit and the slider.
    EXPECT_EQ(Text(L"edtToolSnipvera_soft"), L"100");
    EXPECT_EQ(SliderValue(L"sliderToolSnipvera_soft"), 100);
    EXPECT_EQ(Runs(), runs);
    EXPECT_EQ(Canvas().Settings().brushSize, before.brushSize);
}

// The number boxes as the user types into them: key by key into the edit's
// own window, then Return, or a click elsewhere that takes the focus away.
TEST_F(Panels, TypedNumbersAreClampedWithoutLosingKeys) {
    // How each typing ends: Return sent to the edit's own window, or a click elsewhere that takes
    // the focus.
    enum End { kReturn, kFocusLoss };
    using Value = std::function<int(const canvas::CanvasSettings&)>;
    const Value brushSize = [](auto& s) { return s.brushSize; };
    // INT_MIN is never a real value of these settings, so it can mark a case whose typing sets
    // nothing.
    constexpr int kAsBefore = INT_MIN;
    struct Case {
        std::vector<const wchar_t*> show;  // clicks that show the box
        const wchar_t* suffix;
        const wchar_t* keys;  // '\b' is Backspace
        const wchar_t* typed;  // the box's text while typing
        int valueTyped;        // the value then (kAsBefore: what it was)
        End end;
        const wchar_t* shown;  // the text at the end
        int value;             // and the value
        int offset;            // slider = value + offset
        Value canvas;          // the canvas's value, where it keeps one
    };
    // Worked cases. For blur, "500" clamps to 100, and the next "0" goes after it to make 1000,
    // clamped again to 100. For contrast, a lone "-" stands with nothing set, and Return gives 0
    // with the slider at 50. For brightness, "-80" shows -50 once "-8" becomes "-80".
    const Case cases[] = {
        {{L"optSnipvera", L"optToolSnipvera_add"}, L"ToolSnipvera_size", L"80", L"80", 80, kFocusLoss, L"80", 80, 0,
         brushSize},
        {{L"optShadowBorder"}, L"ToolShadow_transparent", L"500", L"100", 100, kFocusLoss, L"100", 100, 0,
         [](auto& s) { return s.shadow.opacityPercent; }},
        // A key after the clamp goes after it, and is clamped in turn.
        {{L"optShadowBorder"}, L"ToolShadow_blur", L"5000", L"100", 100, kFocusLoss, L"100", 100, 0,
         [](auto& s) { return s.shadow.blur; }},
        // An empty box sets nothing, and shows the value in force again.
        {{L"optShadowBorder"}, L"ToolShadow_dis", L"\b", L"", kAsBefore, kReturn, L"20", 20, 0,
         [](auto& s) { return s.shadow.distance; }},
        {{L"optFilterToning"}, L"ToolFilterToning_transparency", L"\b", L"", kAsBefore, kFocusLoss, L"100", 100, 0,
         [](auto& s) { return s.toning.opacityPercent; }},
        {{L"optFilterToning"}, L"ToolFilterToning_contrast", L"-", L"-", kAsBefore, kReturn, L"0", 0, 50,
         [](auto& s) { return s.toning.contrast; }},
        // Below the minimum: it stands while typing, the minimum comes with
        // Return or the focus loss.
        {{L"optSnipvera", L"optToolSnipvera_add"}, L"ToolSnipvera_size", L"5", L"5", kAsBefore, kReturn, L"10", 10, 0,
         brushSize},
        {{L"optSnipvera", L"optToolSnipvera_add"}, L"ToolSnipvera_soft", L"7", L"7", kAsBefore, kFocusLoss, L"10", 10,
         0, nullptr},
        // A negative number below the minimum cannot come back by typing.
        {{L"optFilterToning"}, L"ToolFilterToning_brightness", L"-80", L"-50", -50, kFocusLoss, L"-50", -50, 50,
         [](auto& s) { return s.toning.brightness; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.suffix << " " << testing::PrintToString(std::wstring(c.keys)));
        // Clicks that bring up the panel holding the box.
        for (const wchar_t* click : c.show) Click(click);
        const std::wstring edit = std::wstring(L"edt") + c.suffix;
        const std::wstring slider = std::wstring(L"slider") + c.suffix;
        // Values before typing, for the cases where typing sets nothing.
        const int sliderBefore = SliderValue(slider.c_str());
        const int canvasBefore = c.canvas ? c.canvas(Canvas().Settings()) : 0;
        Click(edit.c_str());  // the edit's own window takes the typing, its text selected
        auto* box = static_cast<DuiLib::CEditUI*>(Control(edit.c_str())->GetInterface(L"Edit"));
        const HWND native = box->GetNativeWindow();
        ASSERT_NE(native, nullptr);
        // Characters are sent one at a time as WM_CHAR to the edit's own window, as the keyboard
        // delivers them.
        for (const wchar_t* key = c.keys; *key; ++key) SendMessageW(native, WM_CHAR, *key, 0);

        EXPECT_EQ(Text(edit.c_str()), c.typed);
        DWORD start = 0;
        DWORD end = 0;
        // Start and end both at the text length mean the caret sits at the end with nothing
        // selected, even after a clamp replaced the text.
        SendMessageW(native, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, wcslen(c.typed)) << "the caret stays at the end";
        EXPECT_EQ(end, start);
        const bool asBefore = c.valueTyped == kAsBefore;
        // While typing, an accepted value already moves the slider to value plus offset; a
        // rejected one leaves the slider where it was.
        EXPECT_EQ(SliderValue(slider.c_str()), asBefore ? sliderBefore : c.valueTyped + c.offset);
        if (c.canvas) {
            EXPECT_EQ(c.canvas(Canvas().Settings()), asBefore ? canvasBefore : c.valueTyped);
        }

        if (c.end == kReturn) {
            // Return commits the box without leaving it.
            SendMessageW(native, WM_KEYDOWN, VK_RETURN, 0);
            EXPECT_EQ(Text(edit.c_str()), c.shown) << "on Return";
            EXPECT_EQ(SliderValue(slider.c_str()), c.value + c.offset) << "on Return";
        }
        // Clicking the first panel control takes the focus from the edit, which ends the editing
        // and removes its own window.
        Click(c.show.front());  // a click elsewhere ends the editing
        Pump();
        EXPECT_EQ(box->GetNativeWindow(), nullptr);
        EXPECT_EQ(Text(edit.c_str()), c.shown);
        EXPECT_EQ(SliderValue(slider.c_str()), c.value + c.offset);
        if (c.canvas) {
            EXPECT_EQ(c.canvas(Canvas().Settings()), c.value);
        }
    }
}

// Option clicks set canvas settings directly. Picking a shadow colour runs the shadow chain once
// more.
TEST_F(Panels, OptionsSetColoursPresetsAndViews) {
    Click(L"optShadowBorder");
    const int runs = Canvas().GetEffectRuns().shadow;
    Click(L"optToolShadow_color2");
    EXPECT_EQ(Canvas().Settings().shadow.colour, 0xFF000000u);
    EXPECT_EQ(Canvas().GetEffectRuns().shadow, runs + 1);
    Click(L"optToolShadow_color1");
    EXPECT_EQ(Canvas().Settings().shadow.colour, 0u);
    Click(L"optToolBorder");
    // The border option swaps the shadow panel for the border panel.
    EXPECT_FALSE(Visible(L"layToolShadow"));
    EXPECT_TRUE(Visible(L"layToolBorder"));
    Click(L"optToolBorder_color4");
    EXPECT_EQ(Canvas().Settings().border.colour, 0xFF2F6BFFu);

    Click(L"optFilterToning");
    Click(L"optToolFilterToning_filter4");
    EXPECT_EQ(Canvas().Settings().toning.preset, 3);

    Click(L"optChangeBg");
    Click(L"optToolChangeBg_color8");
    EXPECT_EQ(Canvas().Settings().backgroundKind, canvas::kBackgroundColour);
    // Only the low 24 bits are compared, leaving the alpha byte out.
    EXPECT_EQ(Canvas().Settings().backgroundColour & 0xFFFFFF, 0x438EDBu);
    Click(L"optToolChangeBg_template");
    EXPECT_TRUE(Visible(L"layToolChangeBg_template"));
    EXPECT_FALSE(Visible(L"layToolChangeBg_color"));
    Click(L"optToolChangeBg_color");
    Click(L"optToolChangeBg_color1");
    // The first background colour option means the checker background, not a colour.
    EXPECT_EQ(Canvas().Settings().backgroundKind, canvas::kBackgroundChecker);

    Click(L"optChangeSize");
    Click(L"optToolChangeSize_common_r2");
    EXPECT_EQ(Canvas().GetSizePreset(), 2);
    Click(L"optToolChangeSize_card");
    EXPECT_TRUE(Visible(L"layToolChangeSize_card"));
    Click(L"optToolChangeSize_card_r8");
    // Size presets: the second common option gives 2, the eighth card option gives 17.
    EXPECT_EQ(Canvas().GetSizePreset(), 17);
    Click(L"btnToolChangeSize_submit");
    EXPECT_TRUE(Canvas().IsSizeApplied());

    // The views and the brush.
    Click(L"optSnipvera");
    Click(L"optTabEff");
    // The result view hides the brush panel.
    EXPECT_TRUE(Canvas().IsResultView());
    EXPECT_FALSE(Visible(L"laySnipvera"));
    Click(L"optTabOrg");
    EXPECT_FALSE(Canvas().IsResultView());
    // The original view brings the brush panel back with the add brush selected.
    EXPECT_TRUE(Selected(L"optToolSnipvera_add"));
    EXPECT_TRUE(Visible(L"laySnipvera"));
    EXPECT_TRUE(Visible(L"laySnipvera_color"));
    EXPECT_TRUE(Canvas().IsBrushActive());
    Click(L"optToolSnipvera_eff");
    // The other brush mode is 1, and it hides the colour row.
    EXPECT_EQ(Canvas().GetBrushMode(), 1);
    EXPECT_FALSE(Visible(L"laySnipvera_color"));
    Click(L"optTabEff");
    // The effect tab clears both brush options.
    EXPECT_FALSE(Selected(L"optToolSnipvera_add"));
    EXPECT_FALSE(Selected(L"optToolSnipvera_eff"));
    Click(L"optTabOrg");  // brings the brush the user had back
    EXPECT_TRUE(Selected(L"optToolSnipvera_eff"));
    Click(L"optToolSnipvera_add");
    Click(L"optToolSnipvera_color3");
    EXPECT_EQ(Canvas().Settings().cutoutColour & 0xFFFFFF, 0x2F6BFFu);
}

// Each colour button opens the chooser. On success it selects that page's custom option in place
// of the first palette option, which was selected before.
TEST_F(Panels, PickedColoursRunOnceAndMarkTheCustomOption) {
    struct Case {
        const wchar_t* page;
        const wchar_t* button;
        const wchar_t* custom;
        const wchar_t* palette;  // selected before, not after
    };
    const Case cases[] = {
        {L"optSnipvera", L"btnToolSnipvera_color", L"optToolSnipvera_color6", L"optToolSnipvera_color1"},
        {L"optShadowBorder", L"btnToolShadow_color", L"optToolShadow_color6", L"optToolShadow_color1"},
        {L"optChangeBg", L"btnToolChangeBg_color", L"optToolChangeBg_color20", L"optToolChangeBg_color1"},
    };
    // One colour for all three pages.
    ColourDialog::colour = RGB(0x12, 0x34, 0x56);
    Click(L"optTabEff");
    Click(L"optTabOrg");  // the brush's colours show with the restore brush
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button);
        Click(c.page);
        EXPECT_TRUE(Selected(c.palette));
        Click(c.button);
        EXPECT_TRUE(Selected(c.custom));
        EXPECT_FALSE(Selected(c.palette));
    }
    // RGB(0x12,0x34,0x56) is the COLORREF 0x563412, yet the settings hold 0x123456, so red and
    // blue change places on the way to the canvas; the shadow also gets alpha 0xFF.
    EXPECT_EQ(Canvas().Settings().shadow.colour, 0xFF123456u);
    EXPECT_EQ(Canvas().Settings().backgroundColour & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(Canvas().Settings().cutoutColour & 0xFFFFFF, 0x123456u);

    // The same colour again re-runs nothing.
    Click(L"optShadowBorder");
    const int runs = Canvas().GetEffectRuns().shadow;
    // Picking 0x123456 again adds no run; a new colour adds one.
    Click(L"btnToolShadow_color");
    EXPECT_EQ(Canvas().GetEffectRuns().shadow, runs);
    ColourDialog::colour = RGB(0x65, 0x43, 0x21);
    Click(L"btnToolShadow_color");
    EXPECT_EQ(Canvas().GetEffectRuns().shadow, runs + 1);

    // Cancelled: nothing changes.
    ColourDialog::cancel = true;
    // A cancelled pick changes neither the runs nor the colour.
    Click(L"btnToolShadow_color");
    EXPECT_EQ(Canvas().GetEffectRuns().shadow, runs + 1);
    EXPECT_EQ(Canvas().Settings().shadow.colour, 0xFF654321u);

    // Every call: the hook, its flag alone, and the one array of custom colours.
    ASSERT_GE(ColourDialog::asked.size(), 6u);
    for (const CHOOSECOLORW& asked : ColourDialog::asked) {
        EXPECT_EQ(asked.Flags, DWORD(CC_ENABLEHOOK));
        EXPECT_NE(asked.lpfnHook, nullptr);
        // Each call is given the same custom-colour array as the first one.
        EXPECT_EQ(asked.lpCustColors, ColourDialog::asked[0].lpCustColors);
        EXPECT_EQ(asked.hwndOwner, frame->GetHWND());
    }
}

// The batch page's picked colour reaches every row's snapshot.
TEST_F(Panels, ThePickedColourGoesBehindEveryBatchRow) {
    frame->SelectTool(kPageBatch, L"tabMain");
    ASSERT_NE(frame->CreateFileListItem(Picture(L"a.png", 30, 20)), nullptr);
    // The row is given a result file, so it has a cut-out to draw the colour behind.
    Row(0)->SetResultFile(folder.file(L"cutout.png").c_str());
    ColourDialog::colour = RGB(0x20, 0x40, 0x60);
    Click(L"btnBatchToolChangeBg_color");
    // The batch page marks its own custom colour option.
    EXPECT_TRUE(Selected(L"optBatchToolChangeBg_color20"));
    ListFileSnapshot snapshot;
    ASSERT_TRUE(Row(0)->TakeSnapshot(snapshot));
    EXPECT_EQ(snapshot.backgroundKind, kRowBackgroundColor);
    EXPECT_EQ(snapshot.backgroundColor, RGB(0x20, 0x40, 0x60));

    // The size tool: every row crops, by the chosen preset.
    Click(L"optBatchTool_changeSize");
    EXPECT_TRUE(Visible(L"layBatchTool_changeSize"));
    // The size tool puts rows in crop mode, and card_r3 gives crop preset 12.
    EXPECT_EQ(Row(0)->GetMode(), CListFileElementUI::kCropMode);
    Click(L"optBatchToolChangeSize_card_r3");
    EXPECT_EQ(Row(0)->GetCropPreset(), 12);
    EXPECT_TRUE(Row(0)->IsCropActive());
    Click(L"optBatchTool_changeBg");
    // Going back to the background tool returns the row to picture mode.
    EXPECT_EQ(Row(0)->GetMode(), CListFileElementUI::kPictureMode);
}

// ResetToolControls changes only the controls: no chain runs and the canvas keeps its settings,
// border thickness 9 included. The controls show defaults: distance 20, thickness 2 with slider 2,
// brightness 0 with slider 50, and the first colour, filter and shadow options.
TEST_F(Panels, TheResetSetsControlsAndCallsNoSetter) {
    Click(L"optShadowBorder");
    Click(L"optToolShadow_color2");
    Type(L"edtToolShadow_dis", L"70");
    Click(L"optToolBorder");
    Type(L"edtToolBorder_thickness", L"9");
    Click(L"optFilterToning");
    Click(L"optToolFilterToning_filter2");
    Type(L"edtToolFilterToning_brightness", L"25");
    const canvas::CanvasSettings settings = Canvas().Settings();
    const int runs = Runs();
    frame->ResetToolControls();
    EXPECT_EQ(Runs(), runs);
    EXPECT_EQ(Canvas().Settings().shadow.distance, settings.shadow.distance);
    EXPECT_EQ(Canvas().Settings().shadow.colour, settings.shadow.colour);
    EXPECT_EQ(Canvas().Settings().border.thickness, 9);
    EXPECT_EQ(Canvas().Settings().toning, settings.toning);
    EXPECT_EQ(Text(L"edtToolShadow_dis"), L"20");
    EXPECT_EQ(Text(L"edtToolBorder_thickness"), L"2");
    EXPECT_EQ(SliderValue(L"sliderToolBorder_thickness"), 2);
    EXPECT_EQ(Text(L"edtToolFilterToning_brightness"), L"0");
    EXPECT_EQ(SliderValue(L"sliderToolFilterToning_brightness"), 50);
    EXPECT_TRUE(Selected(L"optToolShadow_color1"));
    EXPECT_TRUE(Selected(L"optToolFilterToning_filter1"));
    EXPECT_TRUE(Selected(L"optToolShadow"));

    // A new picture starts at the canvas's defaults, which the controls show.
    ShowOnCanvas(folder.file(L"photo.png"), folder.file(L"cutout.png"));
    // A fresh load puts the canvas at its defaults, and these match the texts the reset left in
    // the controls.
    EXPECT_EQ(Canvas().Settings().border.thickness, _wtoi(Text(L"edtToolBorder_thickness").c_str()));
    EXPECT_EQ(Canvas().Settings().shadow.distance, _wtoi(Text(L"edtToolShadow_dis").c_str()));
    EXPECT_EQ(Canvas().Settings().shadow.angle, _wtoi(Text(L"edtToolShadow_angle").c_str()));
}

}  // namespace
}  // namespace frame_test
