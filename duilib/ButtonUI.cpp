/*
 * Implements a button on top of the label. Mouse and key events drive three flags: hot (pointer
 * over it), captured (pressed here and not yet released) and pushed (captured with the pointer
 * inside). A click is raised through Activate on a release inside the button or on Space or Enter.
 * Painting picks a colour, image, text colour or border per state, with disabled before pushed
 * before hot, and falls back to the label's look when the chosen one is unset.
 */
#include "duilib/ButtonUI.h"

#include "duilib/Hover.h"
#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/Render.h"

#include "core/base/Log.h"

namespace DuiLib {

// Button text is one line, centred both ways, unless a skin attribute changes the style later.
CButtonUI::CButtonUI() noexcept { SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_CENTER); }

const wchar_t* CButtonUI::GetClass() const noexcept { return L"Button"; }

void* CButtonUI::GetInterface(const wchar_t* name) noexcept {
    // Answers "Button" itself and hands every other name to the label, so a button also answers
    // all the names its bases answer.
    return wcscmp(name, L"Button") == 0 ? this : CLabelUI::GetInterface(name);
}

// Each image setter stores the description and repaints. A failed string copy is logged and
// swallowed, because these methods are noexcept.
void CButtonUI::SetNormalImage(const std::wstring& attr) noexcept try {
    normalImage_ = attr;
    Invalidate();
} catch (...) {
    LogCurrentException(L"CButtonUI::SetNormalImage");
}
void CButtonUI::SetHotImage(const std::wstring& attr) noexcept try {
    hotImage_ = attr;
    Invalidate();
} catch (...) {
    LogCurrentException(L"CButtonUI::SetHotImage");
}
void CButtonUI::SetPushedImage(const std::wstring& attr) noexcept try {
    pushedImage_ = attr;
    Invalidate();
} catch (...) {
    LogCurrentException(L"CButtonUI::SetPushedImage");
}
void CButtonUI::SetDisabledImage(const std::wstring& attr) noexcept try {
    disabledImage_ = attr;
    Invalidate();
} catch (...) {
    LogCurrentException(L"CButtonUI::SetDisabledImage");
}

// Disabling clears every state flag. Otherwise a re-enabled button could show up pushed, or a
// stale capture could turn a later release into a click.
void CButtonUI::SetEnabled(bool enabled) noexcept {
    if (!enabled) hot_ = pushed_ = captured_ = false;
    CLabelUI::SetEnabled(enabled);
}

// The click is raised only when the label's activation succeeds. Mouse release and Space/Enter
// both come through here.
bool CButtonUI::Activate() noexcept {
    if (!CLabelUI::Activate()) return false;
    Notify(DUI_MSGTYPE_CLICK);
    return true;
}

// A colour of 0 counts as unset when painting, so a colour that parses to 0 keeps the normal look.
// Names the button does not know go on to the label.
void CButtonUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept try {
    const wchar_t* v = value.c_str();
    if (name == L"normalimage") SetNormalImage(value);
    else if (name == L"hotimage") SetHotImage(value);
    else if (name == L"pushedimage") SetPushedImage(value);
    else if (name == L"disabledimage") SetDisabledImage(value);
    else if (name == L"focusedimage") focusedImage_ = value;
    else if (name == L"hotbkcolor") hotBkColor_ = Parse::Color(v);
    else if (name == L"pushedbkcolor") pushedBkColor_ = Parse::Color(v);
    else if (name == L"disabledbkcolor") disabledBkColor_ = Parse::Color(v);
    else if (name == L"hottextcolor") hotTextColor_ = Parse::Color(v);
    else if (name == L"pushedtextcolor") pushedTextColor_ = Parse::Color(v);
    else if (name == L"hotbordercolor") hotBorderColor_ = Parse::Color(v);
    else CLabelUI::SetAttribute(name, value);
} catch (...) {
    LogCurrentException(L"CButtonUI::SetAttribute");
}

void CButtonUI::DoEvent(TEventUI& event) noexcept {
    // A disabled button drops every event except cursor and timer ones, which go on to the
    // handling below. A mouse leave still clears hot, so the button is not hot when it is enabled
    // again.
    if (!IsEnabled() && event.Type != UIEVENT_SETCURSOR && event.Type != UIEVENT_TIMER) {
        if (event.Type == UIEVENT_MOUSELEAVE) hot_ = false;
        return;
    }
    // When Hover::Track reports the event as handled, nothing more is done with it.
    if (Hover::Track(*this, event, hot_)) return;
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    // A double click counts as a press, so a quick second click pushes and clicks like the first.
    case UIEVENT_DBLCLICK:
        captured_ = pushed_ = true;
        Invalidate();
        return;
    case UIEVENT_MOUSEMOVE:
        // While captured, pushed follows whether the pointer is inside. It repaints only when that
        // changes, not on every move.
        if (captured_) {
            const bool inside = PtInRect(&rcItem_, event.ptMouse) != FALSE;
            if (inside != pushed_) {
                pushed_ = inside;
                Invalidate();
            }
        }
        return;
    case UIEVENT_BUTTONUP:
        // A release clears the state first and clicks only inside, so letting go outside cancels
        // the click. A release without an earlier press here is ignored.
        if (captured_) {
            const bool inside = PtInRect(&rcItem_, event.ptMouse) != FALSE;
            captured_ = pushed_ = false;
            Invalidate();
            if (inside) Activate();
        }
        return;
    case UIEVENT_KEYDOWN:
        // Only Space and Return activate; every other key goes to the label.
        if (event.chKey == VK_SPACE || event.chKey == VK_RETURN) {
            Activate();
            return;
        }
        break;
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::PaintBkColor(HDC dc) noexcept {
    DWORD color = GetBkColor();
    // Disabled wins, then pushed, then hot. A pushed button with no pushed colour but a hot colour
    // is painted in the hot colour.
    if (!IsEnabled() && disabledBkColor_) color = disabledBkColor_;
    else if (pushed_ && pushedBkColor_) color = pushedBkColor_;
    else if ((hot_ || pushed_) && hotBkColor_) color = hotBkColor_;
    const SIZE round = GetBorderRound();
    // The item rectangle is used as it is, while the corner radii are scaled for DPI.
    Render::FillColor(dc, rcItem_, color, {Scale(round.cx), Scale(round.cy)});
}

void CButtonUI::PaintStatusImage(HDC dc) noexcept {
    const std::wstring* image = &normalImage_;
    // Same order as the background, with the focused image last. The normal image is used when no
    // other applies; nothing is drawn only if the chosen description is empty.
    if (!IsEnabled() && !disabledImage_.empty()) image = &disabledImage_;
    else if (pushed_ && !pushedImage_.empty()) image = &pushedImage_;
    else if ((hot_ || pushed_) && !hotImage_.empty()) image = &hotImage_;
    else if (IsFocused() && !focusedImage_.empty()) image = &focusedImage_;
    if (!image->empty()) DrawImage(dc, *image);
}

void CButtonUI::PaintText(HDC dc) noexcept {
    // A disabled button always takes the label's text painting.
    if (IsEnabled()) {
        if (pushed_ && pushedTextColor_) return PaintTextIn(dc, pushedTextColor_, GetText());
        if ((hot_ || pushed_) && hotTextColor_) return PaintTextIn(dc, hotTextColor_, GetText());
    }
    CLabelUI::PaintText(dc);
}

void CButtonUI::PaintBorder(HDC dc) noexcept {
    // The hot border is drawn only when the button is enabled and hot or pushed with a hot border
    // colour; every other case keeps the label's border.
    if (IsEnabled() && (hot_ || pushed_) && hotBorderColor_) {
        const RECT sizes = Scale(GetBorderSize());
        const SIZE round = GetBorderRound();
        Render::DrawBorder(dc, rcItem_, sizes, hotBorderColor_, {Scale(round.cx), Scale(round.cy)});
        return;
    }
    CLabelUI::PaintBorder(dc);
}

}  // namespace DuiLib
