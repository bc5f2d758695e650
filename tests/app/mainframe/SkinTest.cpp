// The main window's skins: every control the window works with is there
// (and only once), each skin builds at both DPIs, the controls start as
// the reset puts them, and the options carry the values the canvas and the
// rows take.
#include "FrameFixture.h"

#include "app/mainframe/PageControls.h"

#include <map>
#include <set>

namespace frame_test {
namespace {

using DuiLib::CControlUI;

// Every named control of a tree, with how often each name occurs.
void CountNames(CControlUI* control, std::map<std::wstring, int>& names) {
    // Walks the tree depth first. Unnamed controls are not counted, and only controls that answer
    // the "Container" interface are descended, so leaves end the recursion. Names are counted
    // rather than just recorded, so the test can spot duplicates.
    if (!control) return;
    if (!control->GetName().empty()) ++names[control->GetName()];
    if (auto* container = static_cast<DuiLib::CContainerUI*>(control->GetInterface(L"Container"))) {
        for (int i = 0; i < container->GetCount(); ++i) CountNames(container->GetItemAt(i), names);
    }
}

// Both ends are included: ("x", 0, 2) gives x0, x1, x2. When first is greater than last, the
// result is empty.
std::vector<std::wstring> Numbered(const std::wstring& prefix, int first, int last) {
    std::vector<std::wstring> names;
    for (int i = first; i <= last; ++i) names.push_back(prefix + std::to_wstring(i));
    return names;
}

// The controls the main window looks up, by skin file. "btnHomeEdit" is
// left out on purpose: its page has no skin. The user panel's buttons
// (btnLogout, btnCopyId, btnReferralActive, btnBandReferral) belong to the
// panel's own window, which the online services bring.
std::vector<std::wstring> WindowNames() {
    std::vector<std::wstring> names = {
        // skin.xml
        L"labTitleLogo", L"labTitleText", L"LayoutToolbox", L"btnToolbox", L"LayoutNameAndKefu", L"LayoutNickname",
        L"btnLogin", L"btnKefu", L"btnMenu", L"btnMin", L"btnMax", L"btnRestore", L"btnClose", L"tabMain",
        // HomeCtrl.xml
        L"btnHomePortrait", L"btnHomeGoods", L"btnHomeCard", L"btnHomePortraitBatch", L"btnHomeGoodsBatch",
        // ConverCtrl.xml
        L"btnGoHome", L"optTabOrg", L"optTabEff", L"LayPicImg", L"layToolButton", L"btnSnipvera_prev",
        L"btnSnipvera_next", L"btnSnipvera_reset", L"btnAddFile", L"btnDownload", L"optSnipvera", L"optShadowBorder",
        L"optFilterToning", L"optChangeBg", L"optChangeSize", L"layToolChangeSize", L"tabTool",
        // ToolSnipveraCtrl.xml
        L"optToolSnipvera_add", L"optToolSnipvera_eff", L"laySnipvera", L"laySnipvera_color",
        L"btnToolSnipvera_color",
        // ToolShadowBorderCtrl.xml
        L"optToolShadow", L"optToolBorder", L"layToolShadow", L"layToolBorder", L"btnToolShadow_color",
        L"btnToolBorder_color",
        // ToolChangeBgCtrl.xml
        L"optToolChangeBg_customize", L"optToolChangeBg_template", L"optToolChangeBg_color",
        L"layToolChangeBg_customize", L"layToolChangeBg_template", L"layToolChangeBg_color", L"btnToolChangeBg_color",
        L"btnAddFile_bg", L"listFile_bg",
        // ToolChangeSizeCtrl.xml
        L"optToolChangeSize_common", L"optToolChangeSize_card", L"layToolChangeSize_common",
        L"layToolChangeSize_card", L"btnToolChangeSize_submit",
        // BatchConverCtrl.xml
        L"btnGoHome2", L"btnClean", L"btnAddBatchFile", L"btnBatchDownload", L"listBatchFile",
        L"optBatchTool_changeBg", L"optBatchTool_changeSize", L"layBatchTool_changeBg", L"layBatchTool_changeSize",
        L"btnBatchToolChangeBg_color", L"btnAddBatchFile_bg", L"listBatchFile_bg",
    };
    // Each of the 14 suffixes adds a slider and an edit with the same suffix, 28 names in all.
    for (const wchar_t* suffix : {L"ToolSnipvera_size", L"ToolSnipvera_soft", L"ToolShadow_dis", L"ToolShadow_angle",
                                  L"ToolShadow_blur", L"ToolShadow_transparent", L"ToolBorder_thickness",
                                  L"ToolBorder_transparent", L"ToolFilterToning_brightness",
                                  L"ToolFilterToning_contrast", L"ToolFilterToning_saturation",
                                  L"ToolFilterToning_blurry", L"ToolFilterToning_sharpen",
                                  L"ToolFilterToning_transparency"}) {
        names.push_back(std::wstring(L"slider") + suffix);
        names.push_back(std::wstring(L"edt") + suffix);
    }
    // optBatchToolChangeBg_color appears twice, as 1..11 and 20..21, so 12..19 are not in this
    // list. optToolChangeSize_common_r starts at 0 and gives nine names.
    for (const auto& [prefix, first, last] :
         std::vector<std::tuple<std::wstring, int, int>>{{L"optToolSnipvera_color", 1, 6},
                                                          {L"optToolShadow_color", 1, 6},
                                                          {L"optToolBorder_color", 1, 6},
                                                          {L"optToolFilterToning_filter", 1, 8},
                                                          {L"optToolChangeBg_color", 1, 20},
                                                          {L"optToolChangeSize_common_r", 0, 8},
                                                          {L"optToolChangeSize_card_r", 0, 8},
                                                          {L"optBatchToolChangeBg_color", 1, 11},
                                                          {L"optBatchToolChangeBg_color", 20, 21},
                                                          {L"optBatchToolChangeSize_common_r", 0, 8},
                                                          {L"optBatchToolChangeSize_card_r", 1, 6}}) {
        for (const std::wstring& name : Numbered(prefix, first, last)) names.push_back(name);
    }
    return names;
}

class Skins : public FrameTest, public testing::WithParamInterface<int> {};

TEST_P(Skins, EveryControlOnceAndTheCanvasInItsPlace) {
    const int dpi = GetParam();
    Open(dpi);
    std::map<std::wstring, int> names;
    CountNames(Pm().GetRoot(), names);
    // operator[] gives 0 for a name that is absent, so a missing control fails here with a count
    // of 0.
    for (const std::wstring& name : WindowNames()) EXPECT_EQ(names[name], 1) << name;
    // count() is used here so the absent name is not inserted into the map.
    EXPECT_EQ(names.count(L"btnHomeEdit"), 0u);
    // Uniqueness is checked for every named control in the tree, not only the listed ones.
    for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name << " is not unique";

    // Each page and panel built its skin; the edit page has none.
    auto* pages = static_cast<DuiLib::CContainerUI*>(Control(L"tabMain")->GetInterface(L"Container"));
    // tabMain holds four pages. The first three each hold the single root of their skin, and the
    // fourth holds nothing.
    ASSERT_EQ(pages->GetCount(), 4);
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(static_cast<DuiLib::CContainerUI*>(pages->GetItemAt(page)->GetInterface(L"Container"))->GetCount(), 1);
    }
    EXPECT_EQ(static_cast<DuiLib::CContainerUI*>(pages->GetItemAt(3)->GetInterface(L"Container"))->GetCount(), 0);
    auto* panels = static_cast<DuiLib::CContainerUI*>(Control(L"tabTool")->GetInterface(L"Container"));
    // Each of the five tool panels in tabTool holds exactly one child, its skin's root.
    ASSERT_EQ(panels->GetCount(), 5);
    for (int panel = 0; panel < 5; ++panel) {
        EXPECT_EQ(static_cast<DuiLib::CContainerUI*>(panels->GetItemAt(panel)->GetInterface(L"Container"))->GetCount(), 1);
    }

    // The background rows' skin: the row and its parts.
    DuiLib::CDialogBuilder builder;
    // The row is built on its own, outside any tree, so the unique_ptr owns it and deletes it.
    std::unique_ptr<CControlUI> row(builder.Create(L"list_item_bg.xml", nullptr, &Pm()));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->GetName(), L"listFileItem_bg");
    std::map<std::wstring, int> parts;
    CountNames(row.get(), parts);
    for (const wchar_t* part : {L"picThumbnail", L"picText", L"picSelectIcon", L"btnCloseItem"}) {
        EXPECT_EQ(parts[part], 1) << part;
    }
    CControlUI* close = Pm().FindSubControlByName(row.get(), L"btnCloseItem");
    ASSERT_NE(close, nullptr);
    // The close button sits exactly one container below the row, so its grandparent is the row
    // itself.
    EXPECT_EQ(close->GetParent()->GetParent(), row.get());

    // The canvas lies over "LayPicImg", in the place the window keeps for it.
    RECT client;
    GetClientRect(frame->GetHWND(), &client);
    // Client size is the skin's 800 by 600 scaled with MulDiv; at 144 DPI that is 1200 by 900.
    EXPECT_EQ(client.right, MulDiv(800, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(600, dpi, 96));
    RECT canvas;
    GetWindowRect(frame->Canvas().GetHWND(), &canvas);
    // A RECT is two POINTs, so this turns the canvas's screen rectangle into the frame's client
    // coordinates.
    MapWindowPoints(nullptr, frame->GetHWND(), reinterpret_cast<POINT*>(&canvas), 2);
    const auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
    EXPECT_EQ(canvas.left, scaled(35));
    EXPECT_EQ(canvas.top, scaled(110));
    // At 144 DPI the width is 1200 - MulDiv(490, 144, 96) = 1200 - 735 = 465, and the height below
    // is 900 - 330 = 570.
    EXPECT_EQ(canvas.right - canvas.left, client.right - scaled(490));
    EXPECT_EQ(canvas.bottom - canvas.top, client.bottom - scaled(220));
    auto* main = static_cast<DuiLib::CTabLayoutUI*>(Control(L"tabMain")->GetInterface(L"TabLayout"));
    // LayPicImg gets its position only after its page is selected and the layout is recomputed.
    ASSERT_TRUE(main->SelectItem(kPageSingle));
    Pm().UpdateLayout();
    // The skin's sizes are rounded one by one: at 144 DPI an edge may be a
    // pixel off.
    const RECT& place = Control(L"LayPicImg")->GetPos();
    // No slack is allowed at 96 DPI, where nothing is scaled.
    const int slack = dpi == 96 ? 0 : 1;
    EXPECT_NEAR(place.left, canvas.left, slack);
    EXPECT_NEAR(place.top, canvas.top, slack);
    EXPECT_NEAR(place.right, canvas.right, slack);
    EXPECT_NEAR(place.bottom, canvas.bottom, slack);
}

INSTANTIATE_TEST_SUITE_P(Dpi, Skins, testing::Values(96, 144));

using SkinValues = FrameTest;

// Options, sliders, edits and layouts as one comparable list.
std::map<std::wstring, std::wstring> ControlState(CControlUI* root) {
    // Iterative depth-first walk with an explicit stack. Order does not matter because the result
    // is a map. The checks run in turn: option, slider, edit, then name prefix. A control that
    // matches an earlier check never reaches a later one, but containers are descended whatever
    // branch was taken.
    std::map<std::wstring, std::wstring> state;
    std::vector<CControlUI*> todo{root};
    while (!todo.empty()) {
        CControlUI* control = todo.back();
        todo.pop_back();
        const std::wstring& name = control->GetName();
        if (auto* option = static_cast<DuiLib::COptionUI*>(control->GetInterface(L"Option"))) {
            state[name] = option->IsSelected() ? L"checked" : L"unchecked";
        } else if (auto* slider = static_cast<DuiLib::CSliderUI*>(control->GetInterface(L"Slider"))) {
            state[name] = std::to_wstring(slider->GetValue());
        } else if (control->GetInterface(L"Edit")) {
            state[name] = control->GetText();
        } else if (name.rfind(L"lay", 0) == 0) {
            state[name] = control->IsVisible() ? L"shown" : L"hidden";
        }
        if (auto* container = static_cast<DuiLib::CContainerUI*>(control->GetInterface(L"Container"))) {
            for (int i = 0; i < container->GetCount(); ++i) todo.push_back(container->GetItemAt(i));
        }
    }
    // Every unnamed control writes to the same "" key, so that key holds only the last one written
    // and is dropped.
    state.erase(L"");
    return state;
}

TEST_F(SkinValues, ControlsStartAsTheResetPutsThem) {
    Open();
    auto* main = static_cast<DuiLib::CTabLayoutUI*>(Control(L"tabMain")->GetInterface(L"TabLayout"));
    ASSERT_TRUE(main->SelectItem(kPageSingle));
    // The snapshot is taken after the single page is selected, and the reset must leave every
    // recorded value unchanged.
    const std::map<std::wstring, std::wstring> start = ControlState(Pm().GetRoot());
    frame->ResetToolControls();
    EXPECT_EQ(ControlState(Pm().GetRoot()), start);
    EXPECT_EQ(start.at(L"edtToolBorder_thickness"), L"2");
    EXPECT_EQ(start.at(L"sliderToolBorder_thickness"), L"2");
    EXPECT_EQ(start.at(L"sliderToolFilterToning_brightness"), L"50");
    // Brightness differs from border thickness: its slider starts at 50 while its edit shows 0,
    // whereas thickness shows 2 in both.
    EXPECT_EQ(start.at(L"edtToolFilterToning_brightness"), L"0");
    // The window's buttons: no maximising on the home page.
    EXPECT_FALSE(Control(L"btnMax")->IsEnabled());
    EXPECT_FALSE(Control(L"btnRestore")->IsVisible());
    EXPECT_FALSE(Control(L"LayoutToolbox")->IsVisible());
    // The reset does not move the main tab off the single page.
    EXPECT_EQ(main->GetCurSel(), kPageSingle);
}

TEST_F(SkinValues, OptionsCarryTheCanvasModelsValues) {
    Open();
    std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"optToolShadow_color1", L"FFFFFFFF"}, {L"optToolBorder_color1", L"FFFFFFFF"},
        {L"optToolChangeBg_color1", L"FFFFFFFF"}, {L"optBatchToolChangeBg_color1", L"FFFFFFFF"},
        {L"optToolSnipvera_color1", L"0000FF"},   {L"optToolChangeSize_card_r0", L"0"},
    };
    // Filter options are numbered from 1 but carry 0 to 7.
    for (int i = 1; i <= 8; ++i) expected.emplace_back(L"optToolFilterToning_filter" + std::to_wstring(i), std::to_wstring(i - 1));
    for (int i = 0; i <= 8; ++i) {
        expected.emplace_back(L"optToolChangeSize_common_r" + std::to_wstring(i), std::to_wstring(i));
        expected.emplace_back(L"optBatchToolChangeSize_common_r" + std::to_wstring(i), std::to_wstring(i));
    }
    // Card sizes are offset by 9: card_r1 carries "10" and card_r8 "17". card_r0 carries "0", as
    // listed above.
    for (int i = 1; i <= 8; ++i) expected.emplace_back(L"optToolChangeSize_card_r" + std::to_wstring(i), std::to_wstring(i + 9));
    for (int i = 1; i <= 6; ++i) expected.emplace_back(L"optBatchToolChangeSize_card_r" + std::to_wstring(i), std::to_wstring(i + 9));
    for (const auto& [name, value] : expected) {
        // ASSERT stops the test at the first missing control, before the next line would use a
        // null pointer.
        ASSERT_NE(Control(name.c_str()), nullptr) << name;
        EXPECT_EQ(Control(name.c_str())->GetUserData(), value) << name;
    }

    // Every swatch shows the colour it gives (COLORREF text: red in the low byte).
    int swatches = 0;
    for (const auto& [prefix, last] : std::vector<std::pair<std::wstring, int>>{{L"optToolShadow_color", 5},
                                                                             {L"optToolBorder_color", 5},
                                                                             {L"optToolSnipvera_color", 5},
                                                                             {L"optToolChangeBg_color", 19},
                                                                             {L"optBatchToolChangeBg_color", 11}}) {
        for (const std::wstring& name : Numbered(prefix, 1, last)) {
            CControlUI* option = Control(name.c_str());
            // The user data is parsed as hex. Options whose value is FFFFFFFF are skipped and not
            // counted.
            const unsigned long colour = wcstoul(option->GetUserData().c_str(), nullptr, 16);
            if (colour == 0xFFFFFFFF) continue;
            // COLORREF text keeps red in the low byte. For "123456", red is 0x56, green 0x34 and
            // blue 0x12, so the expected colour is 0xFF563412.
            const DWORD argb = 0xFF000000 | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
            EXPECT_EQ(option->GetBkColor(), argb) << name;
            ++swatches;
        }
    }
    // Each list led by a white color1 skips exactly one option: 5-1, 5-1, 5, 19-1, 11-1.
    EXPECT_EQ(swatches, 4 + 4 + 5 + 18 + 10);
}

TEST_F(SkinValues, PagesAreMadeByTheirExactNames) {
    Open();
    // Only exact page names build anything. A stock class name, a differently cased page name and
    // a panel name all give null.
    EXPECT_EQ(frame->CreateControl(L"Button"), nullptr);
    EXPECT_EQ(frame->CreateControl(L"homectrl"), nullptr);
    EXPECT_EQ(frame->CreateControl(L"ToolSnipveraCtrl"), nullptr);  // a panel, made only by its page
    // The converter page's callback builds panels but not pages.
    CConverCtrlBuilderCallbackEx panels(&Pm(), nullptr);
    EXPECT_EQ(panels.CreateControl(L"HomeCtrl"), nullptr);
    std::unique_ptr<CControlUI> panel(panels.CreateControl(L"ToolChangeSizeCtrl"));
    ASSERT_TRUE(panel);
    std::map<std::wstring, int> names;
    CountNames(panel.get(), names);
    EXPECT_EQ(names[L"btnToolChangeSize_submit"], 1);
    std::unique_ptr<CControlUI> empty(frame->CreateControl(L"ImgEditCtrl"));
    ASSERT_TRUE(empty);
    // The edit page is made as an empty container, with no skin inside.
    EXPECT_EQ(static_cast<DuiLib::CContainerUI*>(empty->GetInterface(L"Container"))->GetCount(), 0);
}

}  // namespace
}  // namespace frame_test
