/*
 * Maps the progress value onto a draggable thumb. TrackRect insets the track by half a thumb, the
 * thumb centres on FilledRect's right end, and ValueAt turns a mouse x back into a value. Presses,
 * drags, releases and arrow keys all set the value with notify, and painting draws a rounded track
 * and fill, then the thumb.
 */
#include "duilib/SliderUI.h"

#include "duilib/Hover.h"
#include "duilib/Parse.h"
#include "duilib/Render.h"

#include "core/base/Log.h"

#include <algorithm>

namespace DuiLib {

CSliderUI::CSliderUI() noexcept = default;

const wchar_t* CSliderUI::GetClass() const noexcept { return L"Slider"; }

void* CSliderUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"Slider") == 0 ? this : CProgressUI::GetInterface(name);
}

void CSliderUI::SetValue(int value, bool notify) noexcept {
    const int old = value_;
    CProgressUI::SetValue(value);
    // The value is compared after CProgressUI::SetValue has applied it, so a request that leaves
    // value_ as it was raises nothing.
    if (notify && value_ != old) Notify(DUI_MSGTYPE_VALUECHANGED);
}

RECT CSliderUI::TrackRect() const noexcept {
    // The thumb's centre runs from half a thumb inside the left edge to half
    // a thumb inside the right edge.
    const int half = Scale(thumbSize_.cx) / 2;
    const int h = Scale(trackHeight_);
    const int mid = (rcItem_.top + rcItem_.bottom) / 2;
    // The right edge never falls left of the left edge, so a control narrower than the thumb gets
    // a zero-width track.
    return {rcItem_.left + half, mid - h / 2, std::max(rcItem_.right - half, rcItem_.left + half), mid - h / 2 + h};
}

RECT CSliderUI::GetThumbRect() const noexcept {
    const RECT track = TrackRect();
    const int x = FilledRect(track).right;
    const int w = Scale(thumbSize_.cx), h = Scale(thumbSize_.cy);
    const int mid = (rcItem_.top + rcItem_.bottom) / 2;
    return {x - w / 2, mid - h / 2, x - w / 2 + w, mid - h / 2 + h};
}

int CSliderUI::ValueAt(int x) const noexcept {
    const RECT track = TrackRect();
    const int width = track.right - track.left;
    // A zero-width track maps every x to min_.
    if (width <= 0) return min_;
    // x is clamped to the track, then rounded. With width 100 and range 0..10, offset 34 gives
    // (680+100)/200 = 3 and offset 35 gives 4; the 64-bit product keeps wide ranges from
    // overflowing.
    const int offset = std::clamp(x - static_cast<int>(track.left), 0, width);
    // Round to the nearest value.
    return min_ + static_cast<int>((static_cast<long long>(offset) * (max_ - min_) * 2 + width) / (2LL * width));
}

void CSliderUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept try {
    const wchar_t* v = value.c_str();
    if (name == L"thumbsize") SetThumbSize(Parse::Size(v));
    else if (name == L"trackheight") trackHeight_ = Parse::Int(v);
    else if (name == L"thumbcolor") thumbColor_ = Parse::Color(v);
    else if (name == L"thumbbordercolor") thumbBorderColor_ = Parse::Color(v);
    else if (name == L"thumbimage") thumbImage_ = value;
    else if (name == L"thumbhotimage") thumbHotImage_ = value;
    else CProgressUI::SetAttribute(name, value);
} catch (...) {
    LogCurrentException(L"CSliderUI::SetAttribute");
}

void CSliderUI::DoEvent(TEventUI& event) noexcept {
    // A disabled slider passes only the wheel on to CProgressUI.
    if (!IsEnabled()) {
        if (event.Type == UIEVENT_SCROLLWHEEL) CProgressUI::DoEvent(event);
        return;
    }
    if (Hover::Track(*this, event, thumbHot_)) return;
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        // A press jumps the value to the pointer and starts the drag that mouse moves follow.
        dragging_ = true;
        SetValue(ValueAt(event.ptMouse.x), true);
        return;
    case UIEVENT_MOUSEMOVE:
        if (dragging_) SetValue(ValueAt(event.ptMouse.x), true);
        return;
    case UIEVENT_BUTTONUP:
        if (dragging_) {
            dragging_ = false;
            // The release sets the value once more at its own point.
            SetValue(ValueAt(event.ptMouse.x), true);
        }
        return;
    case UIEVENT_KEYDOWN:
        // Left and down step one lower, and right and up step one higher; other keys fall through
        // to CProgressUI.
        if (event.chKey == VK_LEFT || event.chKey == VK_DOWN) return SetValue(value_ - 1, true);
        if (event.chKey == VK_RIGHT || event.chKey == VK_UP) return SetValue(value_ + 1, true);
        break;
    default:
        break;
    }
    CProgressUI::DoEvent(event);
}

void CSliderUI::PaintBkColor(HDC dc) noexcept {
    // The background colour paints the track, not the whole control.
    const RECT track = TrackRect();
    const int h = track.bottom - track.top;
    // The track is widened by half its height at each end, with corners of its height, so its ends
    // are round caps.
    Render::FillColor(dc, {track.left - h / 2, track.top, track.right + h / 2, track.bottom}, GetBkColor(), {h, h});
}

void CSliderUI::PaintStatusImage(HDC dc) noexcept {
    const RECT track = TrackRect();
    const RECT filled = FilledRect(track);
    const int h = track.bottom - track.top;
    if (filled.right > filled.left) {
        // The fill starts at the same left cap, so its rounded end lines up with the background's.
        Render::FillColor(dc, {filled.left - h / 2, filled.top, filled.right, filled.bottom}, foreColor_, {h, h});
    }
    const RECT thumb = GetThumbRect();
    // The hot image is used only when set; otherwise thumbImage_ serves in every state.
    const std::wstring& image = (thumbHot_ || dragging_) && !thumbHotImage_.empty() ? thumbHotImage_ : thumbImage_;
    if (!image.empty()) {
        (void)Render::DrawImage(dc, manager_, thumb, rcPaint_, image);
        return;
    }
    const int d = thumb.right - thumb.left;
    Render::FillColor(dc, thumb, thumbColor_, {d, d});
    // The border takes the fore colour while the thumb is hot or dragged, unless that colour is 0.
    Render::DrawBorder(dc, thumb, {Scale(1), Scale(1), Scale(1), Scale(1)},
                       (thumbHot_ || dragging_) && foreColor_ ? foreColor_ : thumbBorderColor_, {d, d});
}

}  // namespace DuiLib
