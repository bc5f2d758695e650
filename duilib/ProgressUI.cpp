#include "duilib/ProgressUI.h"

#include "duilib/Parse.h"
#include "duilib/Render.h"

#include <algorithm>

namespace DuiLib {

std::wstring CProgressUI::GetClass() const { return L"Progress"; }

void* CProgressUI::GetInterface(const wchar_t* name) {
    return wcscmp(name, L"Progress") == 0 ? this : CLabelUI::GetInterface(name);
}

void CProgressUI::SetMinValue(int value) {
    min_ = value;
    if (max_ < min_) max_ = min_;
    SetValue(value_);
}

void CProgressUI::SetMaxValue(int value) {
    max_ = value;
    if (min_ > max_) min_ = max_;
    SetValue(value_);
}

void CProgressUI::SetValue(int value) {
    value = std::clamp(value, min_, max_);
    if (value == value_) return;
    value_ = value;
    Invalidate();
}

void CProgressUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    const wchar_t* v = value.c_str();
    if (name == L"min") SetMinValue(Parse::Int(v));
    else if (name == L"max") SetMaxValue(Parse::Int(v));
    else if (name == L"value") SetValue(Parse::Int(v));
    else if (name == L"forecolor") SetForeColor(Parse::Color(v));
    else if (name == L"foreimage") SetForeImage(value);
    else CLabelUI::SetAttribute(name, value);
}

RECT CProgressUI::FilledRect(const RECT& track) const {
    RECT rc = track;
    if (max_ > min_) {
        rc.right = rc.left + static_cast<LONG>(static_cast<long long>(track.right - track.left) * (value_ - min_) /
                                               (max_ - min_));
    } else {
        rc.right = rc.left;
    }
    return rc;
}

void CProgressUI::PaintStatusImage(HDC dc) {
    const RECT filled = FilledRect(rcItem_);
    if (filled.right <= filled.left) return;
    if (!foreImage_.empty()) {
        (void)Render::DrawImage(dc, manager_, filled, rcPaint_, foreImage_);
        return;
    }
    const SIZE round = GetBorderRound();
    const int r = std::min<int>(Scale(round.cx), filled.right - filled.left);
    Render::FillColor(dc, filled, foreColor_, {r, Scale(round.cy)});
}

}  // namespace DuiLib
