// The tool panels: each slider with the edit of its suffix, the options and
// colour buttons, driving the canvas (single picture) or every batch row.
// Changes made here from code never notify, except where a check stands for
// the user's own choice (the views and the brush options).
#include "app/mainframe/MainFrame.h"

#include "app/ui/DecodedPicture.h"
#include "app/ui/HandlerGuard.h"
#include "app/ui/ListFileElementUI.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/SystemCalls.h"
#include "core/base/Log.h"
#include "core/config/MessageKeys.h"

#include <commdlg.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;

namespace {

// What a slider and its edit drive.
enum class Target {
    BrushSize,
    Nothing,
    ShadowDistance,
    ShadowAngle,
    ShadowBlur,
    ShadowTransparency,
    BorderThickness,
    BorderTransparency,
    Brightness,
    Contrast,
    Saturation,
    Blurry,
    Sharpen,
    ToningTransparency,
};

// A slider "slider<suffix>" and its edit "edt<suffix>". The edit's value is
// clamped to [low, high] (no lower bound where low is INT_MIN); the slider
// shows the value plus `offset`. While the user types, only a value that no
// further digit can bring back into the range is clamped at once: "8" on
// the way to "80" must stand while the lower bound is 10. The rest of the
// clamp waits for Return or for the edit to lose the focus.
struct Pair {
    const wchar_t* suffix;
    int low;
    int high;
    int offset;
    Target target;
    int value;  // the start, and what ResetToolControls sets
};

constexpr int kNoLimit = INT_MIN;
constexpr int kToningOffset = 50;

constexpr Pair kPairs[] = {
    {L"ToolSnipvera_size", 10, 100, 0, Target::BrushSize, 20},
    {L"ToolSnipvera_soft", 10, 100, 0, Target::Nothing, 20},
    {L"ToolShadow_dis", kNoLimit, 100, 0, Target::ShadowDistance, 20},
    {L"ToolShadow_angle", kNoLimit, 360, 0, Target::ShadowAngle, 30},
    {L"ToolShadow_blur", kNoLimit, 100, 0, Target::ShadowBlur, 20},
    {L"ToolShadow_transparent", kNoLimit, 100, 0, Target::ShadowTransparency, 50},
    {L"ToolBorder_thickness", kNoLimit, 50, 0, Target::BorderThickness, 2},
    {L"ToolBorder_transparent", kNoLimit, 100, 0, Target::BorderTransparency, 100},
    {L"ToolFilterToning_brightness", -50, 50, kToningOffset, Target::Brightness, 0},
    {L"ToolFilterToning_contrast", -50, 50, kToningOffset, Target::Contrast, 0},
    {L"ToolFilterToning_saturation", -50, 50, kToningOffset, Target::Saturation, 0},
    {L"ToolFilterToning_blurry", kNoLimit, 50, 0, Target::Blurry, 0},
    {L"ToolFilterToning_sharpen", kNoLimit, 50, 0, Target::Sharpen, 0},
    {L"ToolFilterToning_transparency", kNoLimit, 100, 0, Target::ToningTransparency, 100},
};

// The pair whose control is `prefix` + its suffix.
const Pair* PairOf(const std::wstring& name, std::wstring_view prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return nullptr;
    for (const Pair& pair : kPairs) {
        if (name.compare(prefix.size(), std::wstring::npos, pair.suffix) == 0) return &pair;
    }
    return nullptr;
}

// The number at the start of an edit's text; false when it has none (an
// empty box, a lone sign).
bool ReadNumber(const std::wstring& text, int& value) {
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    const long number = wcstol(start, &end, 10);
    if (end == start) return false;
    value = int(number);
    return true;
}

// Writes a value into the edit the user is typing in; the caret stays at
// the end, where the typing goes on.
void ShowInEdit(CControlUI& control, int value) {
    const std::wstring text = std::to_wstring(value);
    control.SetText(text);
    auto* edit = static_cast<DuiLib::CEditUI*>(control.GetInterface(L"Edit"));
    if (HWND native = edit ? edit->GetNativeWindow() : nullptr) {
        SendMessageW(native, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
    }
}

void Apply(CDrawPanel& canvas, Target target, int value) {
    switch (target) {
    case Target::BrushSize: canvas.SetBrushSize(value); break;
    case Target::Nothing: break;
    case Target::ShadowDistance: canvas.SetShadowDistance(value); break;
    case Target::ShadowAngle: canvas.SetShadowAngle(value); break;
    case Target::ShadowBlur: canvas.SetShadowBlur(value); break;
    case Target::ShadowTransparency: canvas.SetShadowTransparency(value); break;
    case Target::BorderThickness: canvas.SetBorderThickness(value); break;
    case Target::BorderTransparency: canvas.SetBorderTransparency(value); break;
    case Target::Brightness: canvas.SetToningBrightness(value); break;
    case Target::Contrast: canvas.SetToningContrast(value); break;
    case Target::Saturation: canvas.SetToningSaturation(value); break;
    case Target::Blurry: canvas.SetToningBlurry(value); break;
    case Target::Sharpen: canvas.SetToningSharpen(value); break;
    case Target::ToningTransparency: canvas.SetToningTransparency(value); break;
    }
}

// Moves the pair's slider to show `value` and hands the value on.
void ApplyPair(DuiLib::WindowImplBase& window, CDrawPanel& canvas, const Pair& pair, int value) {
    (void)window.SetSliderValue((std::wstring(L"slider") + pair.suffix).c_str(), value + pair.offset);
    Apply(canvas, pair.target, value);
}

// Whether `name` is `prefix` followed by a number from `first` to `last`.
bool IsNumbered(const std::wstring& name, std::wstring_view prefix, int first, int last) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::wstring digits = name.substr(prefix.size());
    if (digits.find_first_not_of(L"0123456789") != std::wstring::npos || digits.size() > 3) return false;
    const int number = _wtoi(digits.c_str());
    return number >= first && number <= last && std::to_wstring(number) == digits;
}

// A colour option's user data: COLORREF text, FFFFFFFF for none.
COLORREF ColourOf(const CControlUI* option) {
    return static_cast<COLORREF>(wcstoul(option->GetUserData().c_str(), nullptr, 16));
}

constexpr COLORREF kNoColour = 0xFFFFFFFF;

// The colour dialog's hook: the dialog's own handling for every message.
UINT_PTR CALLBACK ColourHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The custom colours of the colour dialog, kept for the run.
COLORREF customColours[16] = {};

}  // namespace

// --- sliders and edits ---------------------------------------------------------------

void CMainFrame::AttachSliderDelegates() {
    for (const Pair& pair : kPairs) {
        CControlUI* slider = Find((std::wstring(L"slider") + pair.suffix).c_str());
        if (slider && !slider->AddNotifyHandler(&CMainFrame::OnSliderValueChanged, this)) {
            WriteLogLine(L"slider%ls drives nothing", pair.suffix);
        }
    }
}

void CMainFrame::OnSliderValueChanged(void* frame, TNotifyUI& msg) noexcept {
    if (msg.sType != DuiLib::DUI_MSGTYPE_VALUECHANGED) return;
    auto* self = static_cast<CMainFrame*>(frame);
    RunHandler(L"CMainFrame::OnSliderValueChanged", [&] { self->OnSliderMoved(msg); });
}

void CMainFrame::OnSliderMoved(TNotifyUI& msg) {
    const Pair* pair = PairOf(msg.pSender->GetName(), L"slider");
    auto* slider = static_cast<DuiLib::CSliderUI*>(msg.pSender->GetInterface(L"Slider"));
    if (!pair || !slider) return;
    const int value = slider->GetValue() - pair->offset;
    (void)SetDlgItemTextW((std::wstring(L"edt") + pair->suffix).c_str(), std::to_wstring(value));
    Apply(canvas_, pair->target, value);
}

void CMainFrame::OnTextChanged(TNotifyUI& msg) {
    const Pair* pair = PairOf(msg.pSender->GetName(), L"edt");
    int typed = 0;
    if (!pair || !ReadNumber(msg.pSender->GetText(), typed)) return;
    // More digits only take a number further from zero: past the upper
    // bound, or negative and below the lower one, it cannot come back.
    int value = typed;
    if (typed > pair->high) value = pair->high;
    else if (typed < pair->low && typed < 0) value = pair->low;
    else if (typed < pair->low) return;
    if (value != typed) ShowInEdit(*msg.pSender, value);
    ApplyPair(*this, canvas_, *pair, value);
}

void CMainFrame::OnEditDone(TNotifyUI& msg) {
    const Pair* pair = PairOf(msg.pSender->GetName(), L"edt");
    if (!pair) return;
    const std::wstring text = msg.pSender->GetText();
    int value = 0;
    if (ReadNumber(text, value)) {
        value = std::clamp(value, pair->low, pair->high);
    } else {
        // Nothing to take: the box shows the value in force again.
        const auto* slider = FindAs<DuiLib::CSliderUI>((std::wstring(L"slider") + pair->suffix).c_str(), L"Slider");
        if (!slider) return;
        value = slider->GetValue() - pair->offset;
    }
    if (text != std::to_wstring(value)) ShowInEdit(*msg.pSender, value);
    ApplyPair(*this, canvas_, *pair, value);
}

// --- options ---------------------------------------------------------------------

void CMainFrame::OnSelectChanged(TNotifyUI& msg) {
    auto* option = static_cast<DuiLib::COptionUI*>(msg.pSender->GetInterface(L"Option"));
    // Only the option that became selected acts; its group's others say so too.
    if (!option || !option->IsSelected()) return;
    const std::wstring& name = option->GetName();
    if (OnPageOption(name)) return;
    if (name == L"optToolSnipvera_add" || name == L"optToolSnipvera_eff") {
        OnBrushOption(name == L"optToolSnipvera_add" ? 0 : 1);
    } else if (name == L"optTabOrg") {
        OnOriginalView();
    } else if (name == L"optTabEff") {
        OnEffectView();
    } else if (!OnColourOption(name, ColourOf(option))) {
        (void)OnPresetOption(name, _wtoi(option->GetUserData().c_str()));
    }
}

bool CMainFrame::OnPageOption(const std::wstring& name) {
    static const wchar_t* const toolPages[] = {L"optSnipvera", L"optShadowBorder", L"optFilterToning", L"optChangeBg",
                                               L"optChangeSize"};
    for (int page = 0; page < canvas::kPageCount; ++page) {
        if (name == toolPages[page]) {
            SelectTool(page, L"tabTool");
            return true;
        }
    }
    if (name == L"optToolShadow" || name == L"optToolBorder") {
        Show(L"layToolShadow", name == L"optToolShadow");
        Show(L"layToolBorder", name == L"optToolBorder");
    } else if (name == L"optToolChangeBg_customize" || name == L"optToolChangeBg_template" ||
               name == L"optToolChangeBg_color") {
        Show(L"layToolChangeBg_customize", name == L"optToolChangeBg_customize");
        Show(L"layToolChangeBg_template", name == L"optToolChangeBg_template");
        Show(L"layToolChangeBg_color", name == L"optToolChangeBg_color");
    } else if (name == L"optToolChangeSize_common" || name == L"optToolChangeSize_card") {
        Show(L"layToolChangeSize_common", name == L"optToolChangeSize_common");
        Show(L"layToolChangeSize_card", name == L"optToolChangeSize_card");
    } else if (name == L"optBatchTool_changeBg" || name == L"optBatchTool_changeSize") {
        ShowBatchTool(name == L"optBatchTool_changeBg");
    } else {
        return false;
    }
    return true;
}

void CMainFrame::OnBrushOption(int mode) {
    Show(L"laySnipvera", true);
    Show(L"laySnipvera_color", mode == 0);
    canvas_.SetBrushMode(mode);
    if (canvas_.GetPage() == canvas::kPageCutout) canvas_.SetBrushActive(true);
    Check(L"optTabOrg", true, true);
}

void CMainFrame::OnOriginalView() {
    canvas_.SetEditMode(false);
    Check(canvas_.GetBrushMode() == 0 ? L"optToolSnipvera_add" : L"optToolSnipvera_eff", true, true);
}

void CMainFrame::OnEffectView() {
    canvas_.SetEditMode(true);
    Check(L"optToolSnipvera_add", false);
    Check(L"optToolSnipvera_eff", false);
    Show(L"laySnipvera", false);
    Show(L"laySnipvera_color", false);
}

bool CMainFrame::OnColourOption(const std::wstring& name, COLORREF colour) {
    const bool none = colour == kNoColour;
    if (IsNumbered(name, L"optToolShadow_color", 1, 5)) {
        canvas_.SetShadowColor(colour, none);
    } else if (IsNumbered(name, L"optToolBorder_color", 1, 5)) {
        canvas_.SetBorderColor(colour, none);
    } else if (IsNumbered(name, L"optToolSnipvera_color", 1, 5)) {
        canvas_.SetCutoutColor(colour);
    } else if (IsNumbered(name, L"optToolChangeBg_color", 1, 19)) {
        canvas_.SetBackgroundColor(colour, none);
    } else if (IsNumbered(name, L"optBatchToolChangeBg_color", 1, 11)) {
        if (!listBatchBg_ || !listBatch_) return true;
        ClearBackgroundSelection();
        SetRowsBackgroundColor(colour);
    } else {
        return false;
    }
    return true;
}

bool CMainFrame::OnPresetOption(const std::wstring& name, int preset) {
    if (IsNumbered(name, L"optToolChangeSize_common_r", 0, 8) || IsNumbered(name, L"optToolChangeSize_card_r", 0, 8)) {
        canvas_.SetSizePreset(preset);
    } else if (IsNumbered(name, L"optToolFilterToning_filter", 1, 8)) {
        canvas_.SetFilterPreset(preset);
    } else if (IsNumbered(name, L"optBatchToolChangeSize_common_r", 0, 8) ||
               IsNumbered(name, L"optBatchToolChangeSize_card_r", 1, 6)) {
        batchChoice_.preset = preset;
        ForEachBatchRow([preset](CListFileElementUI& row) { row.SetCropRatio(preset); });
    } else {
        return false;
    }
    return true;
}

void CMainFrame::ShowBatchTool(bool background) {
    Show(L"layBatchTool_changeBg", background);
    Show(L"layBatchTool_changeSize", !background);
    batchChoice_.crop = !background;
    ForEachBatchRow([background](CListFileElementUI& row) {
        row.SetMode(background ? CListFileElementUI::kPictureMode : CListFileElementUI::kCropMode);
        row.Invalidate();
    });
}

void CMainFrame::ApplyBatchBackground(CListFileElementUI& row) const {
    if (batchChoice_.backgroundKind == kRowBackgroundColor) row.SetBackgroundColor(batchChoice_.colour);
    else if (batchChoice_.backgroundKind == kRowBackgroundPicture) row.SetBackgroundPicture(batchChoice_.picture);
}

void CMainFrame::ApplyBatchChoice(CListFileElementUI& row) const {
    row.SetMode(batchChoice_.crop ? CListFileElementUI::kCropMode : CListFileElementUI::kPictureMode);
    if (batchChoice_.preset) row.SetCropRatio(*batchChoice_.preset);
    ApplyBatchBackground(row);
}

template <typename Action>
void CMainFrame::ForEachBatchRow(Action action) {
    for (int i = 0; listBatch_ && i < listBatch_->GetCount(); ++i) {
        auto* row = static_cast<CListFileElementUI*>(listBatch_->GetItemAt(i)->GetInterface(L"ListFileElement"));
        if (row) action(*row);
    }
}

void CMainFrame::MarkBackgroundRow(DuiLib::CListUI& list, int index) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (CControlUI* mark = m_pm.FindSubControlByName(list.GetItemAt(i), L"picSelectIcon")) {
            mark->SetVisible(i == index);
        }
    }
    if (index < 0 || !list.SelectItem(index)) list.UnSelect();
}

int CMainFrame::MarkedBackgroundRow(DuiLib::CListUI& list) {
    for (int i = 0; i < list.GetCount(); ++i) {
        const CControlUI* mark = m_pm.FindSubControlByName(list.GetItemAt(i), L"picSelectIcon");
        if (mark && mark->IsVisible()) return i;
    }
    return -1;
}

void CMainFrame::ClearBackgroundSelection() {
    if (listBatchBg_) MarkBackgroundRow(*listBatchBg_, -1);
}

void CMainFrame::SetRowsBackgroundColor(COLORREF colour) {
    // The crossed swatch takes the background away: the rows show what
    // they show without a picture.
    batchChoice_.backgroundKind = colour == kNoColour ? kRowBackgroundPicture : kRowBackgroundColor;
    batchChoice_.colour = colour;
    batchChoice_.picture.reset();
    ForEachBatchRow([this](CListFileElementUI& row) { ApplyBatchBackground(row); });
}

bool CMainFrame::SetRowsBackgroundFile(const std::wstring& path) {
    // Decoded once for every row; the rows keep it whatever becomes of the file.
    std::shared_ptr<const DecodedPicture> picture;
    if (!path.empty() && !(picture = DecodedPicture::Load(path.c_str()))) return false;
    batchChoice_.backgroundKind = kRowBackgroundPicture;
    batchChoice_.picture = std::move(picture);
    ForEachBatchRow([this](CListFileElementUI& row) { ApplyBatchBackground(row); });
    return true;
}

// --- background pictures -------------------------------------------------------------------

void CMainFrame::OnBatchItemClick(TNotifyUI& msg) {
    CControlUI* row = msg.pSender;
    if (row->GetName() != L"listFileItem_bg" || !listBg_ || !listBatchBg_) return;
    DuiLib::CListUI* list = IsBatchKind(jobKind_) ? listBatchBg_ : (IsSingleKind(jobKind_) ? listBg_ : nullptr);
    if (!list) return;
    const int index = list->GetItemIndex(row);
    if (index < 0) return;
    const std::wstring path = row->GetUserData();
    if (!(list == listBg_ ? ApplyBackgroundImage(path) : SetRowsBackgroundFile(path))) {
        // A picture that cannot be opened is not chosen. The press selected
        // its row already: the choice in force shows again, and the user
        // hears why nothing changed.
        WriteLogLine(L"no background from %ls", path.c_str());
        MarkBackgroundRow(*list, MarkedBackgroundRow(*list));
        LangErrorBoxB64(MsgKeyOpenPictureFailed, GetHWND());
        return;
    }
    Check(L"optBatchToolChangeBg_color21", true);
    MarkBackgroundRow(*list, index);
}

bool CMainFrame::ApplyBackgroundImage(const std::wstring& path) {
    if (!canvas_.SetBackgroundImage(path.c_str())) return false;
    if (CanvasExists()) InvalidateRect(canvas_.GetHWND(), nullptr, FALSE);
    return true;
}

// --- colour buttons -------------------------------------------------------------------

void CMainFrame::PickColor(TNotifyUI& msg) {
    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpCustColors = customColours;
    dialog.Flags = CC_ENABLEHOOK;
    dialog.lpfnHook = &ColourHook;
    if (!SystemCalls.chooseColor(&dialog)) return;
    const COLORREF colour = dialog.rgbResult;
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnToolShadow_color") {
        canvas_.SetShadowColor(colour, false);
        Check(L"optToolShadow_color6", true);
    } else if (name == L"btnToolBorder_color") {
        canvas_.SetBorderColor(colour, false);
        Check(L"optToolBorder_color6", true);
    } else if (name == L"btnToolSnipvera_color") {
        canvas_.SetCutoutColor(colour);
        Check(L"optToolSnipvera_color6", true);
    } else if (name == L"btnToolChangeBg_color") {
        canvas_.SetBackgroundColor(colour, false);
        Check(L"optToolChangeBg_color20", true);
    } else if (name == L"btnBatchToolChangeBg_color") {
        ClearBackgroundSelection();
        SetRowsBackgroundColor(colour);
        Check(L"optBatchToolChangeBg_color20", true);
    }
}

// --- defaults ---------------------------------------------------------------------

void CMainFrame::ResetToolControls() {
    Check(L"optTabOrg", true);
    Check(L"optSnipvera", true);
    Show(L"laySnipvera", false);
    Check(L"optToolSnipvera_add", false);
    Check(L"optToolSnipvera_eff", false);
    for (const Pair& pair : kPairs) {
        (void)SetSliderValue((std::wstring(L"slider") + pair.suffix).c_str(), pair.value + pair.offset);
        (void)SetDlgItemTextW((std::wstring(L"edt") + pair.suffix).c_str(), std::to_wstring(pair.value));
    }
    Check(L"optToolSnipvera_color1", true);
    Check(L"optToolShadow", true);
    Show(L"layToolShadow", true);
    Show(L"layToolBorder", false);
    Check(L"optToolShadow_color1", true);
    Check(L"optToolBorder_color1", true);
    Check(L"optToolFilterToning_filter1", true);
    Check(L"optToolChangeBg_color", true);
    Show(L"layToolChangeBg_color", true);
    Show(L"layToolChangeBg_customize", false);
    Show(L"layToolChangeBg_template", false);
    Check(L"optToolChangeBg_color1", true);
    Check(L"optToolChangeSize_common", true);
    Show(L"layToolChangeSize_common", true);
    Show(L"layToolChangeSize_card", false);
    Check(L"optToolChangeSize_common_r0", true);
    Check(L"optToolChangeSize_card_r0", true);
    Check(L"optBatchTool_changeBg", true);
    Show(L"layBatchTool_changeBg", true);
    Show(L"layBatchTool_changeSize", false);
    Check(L"optBatchToolChangeBg_color1", true);
    Check(L"optBatchToolChangeSize_common_r0", true);
    // No background picture is chosen either, and rows added from here on
    // get nothing of an earlier choice: the controls show none.
    for (DuiLib::CListUI* list : {listBg_, listBatchBg_}) {
        if (list) MarkBackgroundRow(*list, -1);
    }
    batchChoice_ = {};
}
