/*
 * Keeps a value clamped between a minimum and a maximum and paints the filled part of the bar from
 * the left. That part is drawn with the fore image when one is set, and otherwise with the fore
 * colour and the control's rounded corners. Setting either bound moves the other bound when the
 * two cross, then re-clamps the value through SetValue. Skin text reaches these setters through
 * SetAttribute.
 */
#include "duilib/ProgressUI.h"

#include "duilib/Parse.h"
#include "duilib/Render.h"

#include "core/base/Log.h"

#include <algorithm>

namespace DuiLib {

const wchar_t* CProgressUI::GetClass() const noexcept { return L"Progress"; }

void* CProgressUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"Progress") == 0 ? this : CLabelUI::GetInterface(name);
}

void CProgressUI::SetMinValue(int value) noexcept {
    min_ = value;
    if (max_ < min_) max_ = min_;
    SetValue(value_);
}

void CProgressUI::SetMaxValue(int value) noexcept {
    max_ = value;
    if (min_ > max_) min_ = max_;
    SetValue(value_);
}

void CProgressUI::SetValue(int value) noexcept {
    value = std::clamp(value, min_, max_);
    // An unchanged value skips the repaint.
    if (value == value_) return;
    value_ = value;
    Invalidate();
}

void CProgressUI::SetForeImage(const std::wstring& attr) noexcept try {
    foreImage_ = attr;
    Invalidate();
} catch (...) {
    LogCurrentException(L"CProgressUI::SetForeImage");
}

void CProgressUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept try {
    const wchar_t* v = value.c_str();
    if (name == L"min") SetMinValue(Parse::Int(v));
    else if (name == L"max") SetMaxValue(Parse::Int(v));
    else if (name == L"value") SetValue(Parse::Int(v));
    else if (name == L"forecolor") SetForeColor(Parse::Color(v));
    else if (name == L"foreimage") SetForeImage(value);
    else CLabelUI::SetAttribute(name, value);
} catch (...) {
    LogCurrentException(L"CProgressUI::SetAttribute");
}

RECT CProgressUI::FilledRect(const RECT& track) const noexcept {
    RECT rc = track;
    if (max_ > min_) {
        // The product is taken in 64 bits. For example, a 200-pixel track with range 0..100 and
        // value 25 gives right = left + 200 * 25 / 100 = left + 50.
        rc.right = rc.left + static_cast<LONG>(static_cast<long long>(track.right - track.left) * (value_ - min_) /
                                               (max_ - min_));
    } else {
        // An empty range, where max equals min, fills nothing.
        rc.right = rc.left;
    }
    return rc;
}

void CProgressUI::PaintStatusImage(HDC dc) noexcept {
    const RECT filled = FilledRect(rcItem_);
    if (filled.right <= filled.left) return;
    if (!foreImage_.empty()) {
        (void)Render::DrawImage(dc, manager_, filled, rcPaint_, foreImage_);
        return;
    }
    const SIZE round = GetBorderRound();
    // The corner radius is capped at the filled width, so a nearly empty bar never gets an arc
    // wider than itself.
    const int r = std::min<int>(Scale(round.cx), filled.right - filled.left);
    Render::FillColor(dc, filled, foreColor_, {r, Scale(round.cy)});
}

}  // namespace DuiLib
