/*
 * Draws a control's text with a window font and DT_* flags and, with autoheight, sizes the
 * control's height to the text. EstimateSize measures the text at the width the layout offers or,
 * once placed, at the control's own width, and records that width. SetPos and SetText ask the
 * parent to lay out again when the placed width differs or the text changes. PaintText picks the
 * colour, and PaintTextIn draws in the padded rectangle, through the markup renderer when showhtml
 * is set. CTextUI is this label preset to word-wrapped text with automatic height.
 */
#include "duilib/LabelUI.h"

#include "core/base/GdiHandles.h"
#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/Render.h"

#include "core/base/Log.h"

namespace DuiLib {

CLabelUI::CLabelUI() noexcept = default;

const wchar_t* CLabelUI::GetClass() const noexcept { return L"Label"; }

void* CLabelUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"Label") == 0 ? this : CControlUI::GetInterface(name);
}

void CLabelUI::SetText(const std::wstring& text) noexcept {
    CControlUI::SetText(text);
    if (autoHeight_) NeedParentUpdate();  // the height follows the text
}

void CLabelUI::SetTextColor(DWORD argb) noexcept {
    textColor_ = argb;
    Invalidate();
}
void CLabelUI::SetFont(int index) noexcept {
    font_ = index;
    Invalidate();
}
void CLabelUI::SetTextStyle(UINT style) noexcept {
    textStyle_ = style;
    Invalidate();
}
void CLabelUI::SetTextPadding(const RECT& rc) noexcept {
    textPadding_ = rc;
    Invalidate();
}
void CLabelUI::SetShowHtml(bool show) noexcept {
    showHtml_ = show;
    Invalidate();
}

void CLabelUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept {
    const wchar_t* v = value.c_str();
    if (name == L"align") {
        // The old horizontal flags are cleared first. "left" or any other value leaves DT_LEFT,
        // which is zero.
        textStyle_ &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        if (value == L"center") textStyle_ |= DT_CENTER;
        else if (value == L"right") textStyle_ |= DT_RIGHT;
    } else if (name == L"valign") {
        // "top" or any other value leaves DT_TOP, which is zero.
        textStyle_ &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
        if (value == L"center") textStyle_ |= DT_VCENTER;
        else if (value == L"bottom") textStyle_ |= DT_BOTTOM;
    } else if (name == L"multiline") {
        // Turning multiline off restores single-line but not DT_VCENTER, so a later valign is
        // needed to centre again.
        textStyle_ = Parse::Bool(v) ? (textStyle_ & ~(DT_SINGLELINE | DT_VCENTER)) | DT_WORDBREAK
                                    : (textStyle_ & ~DT_WORDBREAK) | DT_SINGLELINE;
    } else if (name == L"endellipsis") {
        textStyle_ = Parse::Bool(v) ? textStyle_ | DT_END_ELLIPSIS : textStyle_ & ~DT_END_ELLIPSIS;
    } else if (name == L"autoheight") {
        autoHeight_ = Parse::Bool(v);
    } else if (name == L"textcolor") SetTextColor(Parse::Color(v));
    else if (name == L"disabledtextcolor") SetDisabledTextColor(Parse::Color(v));
    else if (name == L"font") SetFont(Parse::Int(v));
    else if (name == L"textpadding") SetTextPadding(Parse::Rect(v));
    else if (name == L"showhtml") SetShowHtml(Parse::Bool(v));
    else CControlUI::SetAttribute(name, value);
}

SIZE CLabelUI::MeasureText(int width) noexcept {
    if (!manager_) return {0, 0};
    const std::wstring text = GetText();
    if (text.empty()) return {0, 0};
    const RECT pad = Scale(textPadding_);
    // Text box is the width minus scaled padding, and 10000 tall so DT_CALCRECT reports the
    // wrapped height. For example, width 200 with padding 6 on each side measures in 188.
    RECT rc{0, 0, width - pad.left - pad.right, 10000};
    HDC dc = manager_->GetPaintDC();
    if (showHtml_) {
        Render::DrawHtmlText(dc, manager_, rc, text, textColor_, font_, (textStyle_ | DT_CALCRECT) & ~DT_VCENTER);
    } else {
        const core::SelectedObject selected(dc, manager_->GetFont(font_));
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc,
                    ((textStyle_ & ~(DT_VCENTER | DT_BOTTOM | DT_END_ELLIPSIS)) | DT_CALCRECT | DT_NOPREFIX));
    }
    // Padding is added back, so a 188x48 text with side padding 6 gives 200x48.
    return {rc.right - rc.left + pad.left + pad.right, rc.bottom - rc.top + pad.top + pad.bottom};
}

SIZE CLabelUI::EstimateSize(SIZE available) noexcept {
    SIZE size = CControlUI::EstimateSize(available);
    // Only when no fixed height came from the base estimate.
    if (autoHeight_ && size.cy == 0) {
        // A layout gives its whole width; once placed, the own width counts.
        int width = size.cx ? size.cx : available.cx;
        // For example, offered 300 before placement, it measures at 300; after being placed at
        // 250, it measures at 250.
        if (rcItem_.right > rcItem_.left) width = rcItem_.right - rcItem_.left;
        measuredWidth_ = width;
        size.cy = MeasureText(width).cy;
    }
    return size;
}

void CLabelUI::SetPos(RECT rc) noexcept {
    CControlUI::SetPos(rc);
    // Placed narrower or wider than measured: the text needs another height.
    if (autoHeight_ && measuredWidth_ >= 0 && rcItem_.right - rcItem_.left != measuredWidth_) NeedParentUpdate();
}

void CLabelUI::PaintText(HDC dc) noexcept {
    // Own colour, else the manager's default, else opaque black. Zero counts as unset, for the
    // disabled colour too.
    DWORD color = textColor_ ? textColor_ : (manager_ ? manager_->GetDefaultTextColor() : 0xFF000000);
    if (!IsEnabled() && disabledTextColor_) color = disabledTextColor_;
    PaintTextIn(dc, color, GetText());
}

void CLabelUI::PaintTextIn(HDC dc, DWORD color, const std::wstring& text) noexcept {
    if (text.empty()) return;
    const RECT pad = Scale(textPadding_);
    RECT rc{rcItem_.left + pad.left, rcItem_.top + pad.top, rcItem_.right - pad.right, rcItem_.bottom - pad.bottom};
    // Padding is scaled to device pixels, as in MeasureText.
    if (showHtml_) Render::DrawHtmlText(dc, manager_, rc, text, color, font_, textStyle_);
    else Render::DrawText(dc, manager_, rc, text, color, font_, textStyle_);
}

CTextUI::CTextUI() noexcept {
    // Word-wrapped, not single-line or vertically centred, with the height following the text.
    SetTextStyle((GetTextStyle() & ~(DT_SINGLELINE | DT_VCENTER)) | DT_WORDBREAK);
    autoHeight_ = true;
}

const wchar_t* CTextUI::GetClass() const noexcept { return L"Text"; }

void* CTextUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"Text") == 0 ? this : CLabelUI::GetInterface(name);
}

}  // namespace DuiLib
