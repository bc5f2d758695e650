#include "duilib/ControlUI.h"

#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/Render.h"

namespace DuiLib {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    if (manager_) manager_->ReapObjects(this);
    CPaintManagerUI::ForgetControl(this);
}

std::wstring CControlUI::GetClass() const { return L"Control"; }

void* CControlUI::GetInterface(const wchar_t* name) { return wcscmp(name, L"Control") == 0 ? this : nullptr; }

void CControlUI::SetText(const std::wstring& text) {
    if (text_ == text) return;
    text_ = text;
    Invalidate();
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    manager_ = manager;
    parent_ = parent;
    if (init && manager_) DoInit();
}

CControlUI* CControlUI::FindControl(FindProc proc, void* data, UINT flags) {
    if ((flags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((flags & UIFIND_HITTEST) && (!mouseEnabled_ || !PtInRect(&rcItem_, *static_cast<POINT*>(data)))) {
        return nullptr;
    }
    return proc(this, data);
}

void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible) return;
    const bool was = IsVisible();
    visible_ = visible;
    if (was != IsVisible()) NeedParentUpdate();
    if (!IsVisible() && manager_) manager_->OnControlHidden(this);
}

void CControlUI::SetInternVisible(bool visible) {
    internVisible_ = visible;
    if (!IsVisible() && manager_) manager_->OnControlHidden(this);
}

void CControlUI::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Invalidate();
}

void CControlUI::SetFocus() {
    if (manager_) manager_->SetFocus(this);
}

void CControlUI::SetPos(RECT rc) {
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    rcItem_ = rc;
}

void CControlUI::SetFloatPos(const RECT& rc) {
    floatPos_ = rc;
    fixed_ = {rc.right - rc.left, rc.bottom - rc.top};
    NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx) {
    if (cx < 0 || fixed_.cx == cx) return;
    fixed_.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0 || fixed_.cy == cy) return;
    fixed_.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetPadding(const RECT& rc) {
    padding_ = rc;
    NeedParentUpdate();
}

SIZE CControlUI::EstimateSize(SIZE) { return {Scale(fixed_.cx), Scale(fixed_.cy)}; }

void CControlUI::SetBkColor(DWORD argb) {
    bkColor_ = argb;
    Invalidate();
}
void CControlUI::SetBkImage(const std::wstring& attr) {
    bkImage_ = attr;
    Invalidate();
}
void CControlUI::SetBorderColor(DWORD argb) {
    borderColor_ = argb;
    Invalidate();
}
void CControlUI::SetBorderSize(const RECT& rc) {
    borderSize_ = rc;
    Invalidate();
}
void CControlUI::SetBorderRound(SIZE round) {
    borderRound_ = round;
    Invalidate();
}

void CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    const wchar_t* v = value.c_str();
    if (name == L"name") SetName(value);
    else if (name == L"text") SetText(value);
    else if (name == L"userdata") SetUserData(value);
    else if (name == L"visible") SetVisible(Parse::Bool(v));
    else if (name == L"enabled") SetEnabled(Parse::Bool(v));
    else if (name == L"mouse") SetMouseEnabled(Parse::Bool(v));
    else if (name == L"keyboard") SetKeyboardEnabled(Parse::Bool(v));
    else if (name == L"float") SetFloat(Parse::Bool(v));
    else if (name == L"pos") SetFloatPos(Parse::Rect(v));
    else if (name == L"width") SetFixedWidth(Parse::Int(v));
    else if (name == L"height") SetFixedHeight(Parse::Int(v));
    else if (name == L"minwidth") SetMinWidth(Parse::Int(v));
    else if (name == L"maxwidth") SetMaxWidth(Parse::Int(v));
    else if (name == L"minheight") SetMinHeight(Parse::Int(v));
    else if (name == L"maxheight") SetMaxHeight(Parse::Int(v));
    else if (name == L"padding") SetPadding(Parse::Rect(v));
    else if (name == L"bkcolor") SetBkColor(Parse::Color(v));
    else if (name == L"bkimage") SetBkImage(value);
    else if (name == L"bordercolor") SetBorderColor(Parse::Color(v));
    else if (name == L"focusbordercolor") SetFocusBorderColor(Parse::Color(v));
    else if (name == L"bordersize") {
        RECT rc = Parse::Rect(v);
        if (value.find(L',') == std::wstring::npos) rc = {rc.left, rc.left, rc.left, rc.left};
        SetBorderSize(rc);
    } else if (name == L"borderround") SetBorderRound(Parse::Size(v));
    else if (name == L"style" && manager_) ApplyAttributeList(manager_->GetStyle(value));
}

void CControlUI::ApplyAttributeList(const std::wstring& list) {
    for (const auto& [key, value] : Parse::Pairs(list)) SetAttribute(key, value);
}

void CControlUI::Invalidate() {
    if (manager_ && IsVisible()) manager_->Invalidate(rcItem_);
}

void CControlUI::NeedUpdate() {
    if (manager_) manager_->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
    if (manager_) manager_->NeedUpdate();
}

void CControlUI::DoPaint(HDC dc, const RECT& rcPaint) {
    if (!IntersectRect(&rcPaint_, &rcPaint, &rcItem_)) return;
    PaintBkColor(dc);
    PaintBkImage(dc);
    PaintStatusImage(dc);
    PaintText(dc);
    PaintBorder(dc);
}

void CControlUI::PaintBkColor(HDC dc) {
    Render::FillColor(dc, rcItem_, bkColor_, {Scale(borderRound_.cx), Scale(borderRound_.cy)});
}

void CControlUI::PaintBkImage(HDC dc) {
    if (!bkImage_.empty()) DrawImage(dc, bkImage_);
}

void CControlUI::PaintBorder(HDC dc) {
    const DWORD color = (focused_ && focusBorderColor_) ? focusBorderColor_ : borderColor_;
    if (!color) return;
    const RECT sizes = Scale(borderSize_);
    if (sizes.left == 0 && sizes.top == 0 && sizes.right == 0 && sizes.bottom == 0) return;
    Render::DrawBorder(dc, rcItem_, sizes, color, {Scale(borderRound_.cx), Scale(borderRound_.cy)});
}

bool CControlUI::DrawImage(HDC dc, const std::wstring& attr) {
    return Render::DrawImage(dc, manager_, rcItem_, rcPaint_, attr);
}

int CControlUI::Scale(int value) const { return manager_ ? manager_->GetDPIObj()->Scale(value) : value; }

RECT CControlUI::Scale(const RECT& rc) const { return manager_ ? manager_->GetDPIObj()->Scale(rc) : rc; }

void CControlUI::Notify(const wchar_t* type, WPARAM wParam, LPARAM lParam) {
    if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

void CControlUI::RunNotifyHandlers(TNotifyUI& msg) {
    // A handler may add handlers; iterate over a copy.
    const auto handlers = notifyHandlers_;
    for (const auto& h : handlers) h(msg);
}

void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return;
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
        Invalidate();
        return;
    case UIEVENT_TIMER:
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
        return;
    default:
        // Input a control does not use travels up to its parent.
        if (parent_) parent_->DoEvent(event);
    }
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

}  // namespace DuiLib
