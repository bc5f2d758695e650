/*
 * Keeps a scroll position between 0 and the range and draws a thumb sized by the page's share of
 * range plus page. Clicks on the track step a page, and drags of the thumb map to positions.
 * Position changes ask the owning container for NeedUpdate; SetScrollRange only clamps and tells
 * nobody.
 */
#include "duilib/ScrollBarUI.h"

#include "duilib/ContainerUI.h"
#include "duilib/Parse.h"
#include "duilib/Render.h"

#include "core/base/Log.h"

#include <algorithm>

namespace DuiLib {

CScrollBarUI::CScrollBarUI(CContainerUI* owner) noexcept : owner_(owner) {
    SetFixedWidth(8);
    SetKeyboardEnabled(false);
}

const wchar_t* CScrollBarUI::GetClass() const noexcept { return L"ScrollBar"; }

void* CScrollBarUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"ScrollBar") == 0 ? this : CControlUI::GetInterface(name);
}

void CScrollBarUI::SetScrollRange(int range, int page) noexcept {
    range_ = std::max(range, 0);
    page_ = std::max(page, 0);
    // A shrinking range pulls the position back: pos 120 with a new range of 80 becomes 80.
    pos_ = std::clamp(pos_, 0, range_);
}

void CScrollBarUI::SetScrollPos(int pos) noexcept {
    pos = std::clamp(pos, 0, range_);
    // An unchanged position skips the container's update; owner_ must not be null here.
    if (pos == pos_) return;
    pos_ = pos;
    owner_->NeedUpdate();
}

RECT CScrollBarUI::ThumbRect() const noexcept {
    const int track = rcItem_.bottom - rcItem_.top;
    if (range_ <= 0 || track <= 0) return rcItem_;
    const int total = range_ + page_;
    // The thumb's length is the page's share of the track, but at least Scale(24) or the whole
    // track: track 200, range 300 and page 100 give 200*100/400 = 50.
    const int length = std::max(track * page_ / std::max(total, 1), std::min(track, Scale(24)));
    // Position 150 of 300 then puts the thumb (200-50)*150/300 = 75 below the top.
    const int top = rcItem_.top + (track - length) * pos_ / range_;
    return {rcItem_.left, top, rcItem_.right, top + length};
}

void CScrollBarUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept try {
    if (name == L"thumbcolor") thumbColor_ = Parse::Color(value.c_str());
    else if (name == L"thumbhotcolor") thumbHotColor_ = Parse::Color(value.c_str());
    else if (name == L"thumbimage") thumbImage_ = value;
    else CControlUI::SetAttribute(name, value);
} catch (...) {
    LogCurrentException(L"CScrollBarUI::SetAttribute");
}

void CScrollBarUI::DoEvent(TEventUI& event) noexcept {
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN: {
        const RECT thumb = ThumbRect();
        if (event.ptMouse.y < thumb.top) SetScrollPos(pos_ - page_);
        else if (event.ptMouse.y >= thumb.bottom) SetScrollPos(pos_ + page_);
        else {
            dragging_ = true;
            dragStartY_ = event.ptMouse.y;
            dragStartPos_ = pos_;
        }
        return;
    }
    case UIEVENT_MOUSEMOVE:
        if (dragging_) {
            const RECT thumb = ThumbRect();
            const int free = (rcItem_.bottom - rcItem_.top) - (thumb.bottom - thumb.top);
            // The drag is measured from where it began, at range/free positions per pixel: with
            // free 150 and range 300, a 10-pixel drag moves 20.
            if (free > 0) SetScrollPos(dragStartPos_ + (event.ptMouse.y - dragStartY_) * range_ / free);
        }
        return;
    case UIEVENT_BUTTONUP:
        dragging_ = false;
        return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
        hot_ = event.Type == UIEVENT_MOUSEENTER;
        Invalidate();
        return;
    default:
        CControlUI::DoEvent(event);
    }
}

void CScrollBarUI::PaintStatusImage(HDC dc) noexcept {
    // With nothing to scroll, no thumb is drawn.
    if (range_ <= 0) return;
    RECT thumb = ThumbRect();
    if (!thumbImage_.empty()) {
        (void)Render::DrawImage(dc, manager_, thumb, rcPaint_, thumbImage_);
        return;
    }
    InflateRect(&thumb, -Scale(1), 0);
    const int r = thumb.right - thumb.left;
    // A corner size equal to the narrowed width gives the thumb round ends.
    Render::FillColor(dc, thumb, (hot_ || dragging_) ? thumbHotColor_ : thumbColor_, {r, r});
}

}  // namespace DuiLib
