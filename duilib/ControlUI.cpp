/*
 * Implements the base control: its state, geometry, skin attributes, painting and events. Setters
 * store the value and then ask the paint manager either to repaint the item rectangle (Invalidate)
 * or to lay out again (NeedParentUpdate); both do nothing until SetManager has attached a manager.
 * Setters that copy strings catch any exception, log it and return. DoPaint clips to the requested
 * area, then draws background colour, background image, bitmap, status image, text and border in
 * that order, each over the one before. Events a control does not handle are passed on to its
 * parent.
 */
#include "duilib/ControlUI.h"

#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/Render.h"

#include "core/base/Log.h"

namespace DuiLib {

CControlUI::CControlUI() noexcept = default;

CControlUI::~CControlUI() {
    // ForgetControl is static, so it runs even for a control that was never attached, when
    // manager_ is still null.
    if (manager_) manager_->ReapObjects(this);
    CPaintManagerUI::ForgetControl(this);
}

const wchar_t* CControlUI::GetClass() const noexcept { return L"Control"; }

void* CControlUI::GetInterface(const wchar_t* name) noexcept {
    // The comparison is exact and case-sensitive, so "control" returns null.
    return wcscmp(name, L"Control") == 0 ? this : nullptr;
}

void CControlUI::SetName(const std::wstring& name) noexcept try {
    name_ = name;
} catch (...) {
    LogCurrentException(L"CControlUI::SetName");
}

void CControlUI::SetUserData(const std::wstring& data) noexcept try {
    userData_ = data;
} catch (...) {
    LogCurrentException(L"CControlUI::SetUserData");
}

std::wstring CControlUI::GetText() const noexcept try {
    return text_;
} catch (...) {
    LogCurrentException(L"CControlUI::GetText");
    // Reached when copying the text fails; the caller gets an empty string instead of an
    // exception.
    return {};
}

void CControlUI::SetText(const std::wstring& text) noexcept try {
    // Equal text returns early, so setting the same text asks for no repaint.
    if (text_ == text) return;
    text_ = text;
    Invalidate();
} catch (...) {
    LogCurrentException(L"CControlUI::SetText");
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) noexcept {
    manager_ = manager;
    parent_ = parent;
    // A null manager detaches the control, and DoInit is skipped then, even with init set.
    if (init && manager_) DoInit();
}

CControlUI* CControlUI::FindControl(FindProc proc, void* data, UINT flags) noexcept {
    if ((flags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    // With UIFIND_HITTEST, data must point to a POINT. For example, point (5,5) against rcItem_
    // {10,10,50,50} returns null without calling proc.
    if ((flags & UIFIND_HITTEST) && (!mouseEnabled_ || !PtInRect(&rcItem_, *static_cast<POINT*>(data)))) {
        return nullptr;
    }
    return proc(this, data);
}

void CControlUI::SetVisible(bool visible) noexcept {
    if (visible_ == visible) return;
    // The parent is told only when the effective visibility changes. A page hidden by its tab
    // layout (internVisible_ false) that gets visible_ true stays invisible, so no layout pass is
    // asked for.
    const bool was = IsVisible();
    visible_ = visible;
    if (was != IsVisible()) NeedParentUpdate();
    if (!IsVisible() && manager_) manager_->OnControlHidden(this);
}

void CControlUI::SetInternVisible(bool visible) noexcept {
    // Stored without the early return or parent update that SetVisible has; the manager still
    // hears whenever the result is invisible.
    internVisible_ = visible;
    if (!IsVisible() && manager_) manager_->OnControlHidden(this);
}

void CControlUI::SetEnabled(bool enabled) noexcept {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (manager_) manager_->NoteStateChange();
    Invalidate();
}

void CControlUI::SetFocus() noexcept {
    if (manager_) manager_->SetFocus(this);
}

void CControlUI::SetPos(RECT rc) noexcept {
    // An inverted rectangle is clamped to zero width or height: {10,10,5,20} becomes
    // {10,10,10,20}.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    rcItem_ = rc;
}

void CControlUI::SetFloatPos(const RECT& rc) noexcept {
    floatPos_ = rc;
    // The float rectangle also fixes the size: pos {10,10,110,40} gives a fixed size of 100 by 30.
    fixed_ = {rc.right - rc.left, rc.bottom - rc.top};
    NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx) noexcept {
    // A negative or unchanged width is ignored, so it causes no layout pass.
    if (cx < 0 || fixed_.cx == cx) return;
    fixed_.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) noexcept {
    if (cy < 0 || fixed_.cy == cy) return;
    fixed_.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetPadding(const RECT& rc) noexcept {
    padding_ = rc;
    NeedParentUpdate();
}

// The available size is ignored. At 144 DPI, a fixed width of 100 gives 150 device pixels, and 0
// stays 0, meaning stretch.
SIZE CControlUI::EstimateSize(SIZE) noexcept { return {Scale(fixed_.cx), Scale(fixed_.cy)}; }

void CControlUI::SetBkColor(DWORD argb) noexcept {
    bkColor_ = argb;
    Invalidate();
}
void CControlUI::SetBkImage(const std::wstring& attr) noexcept try {
    bkImage_ = attr;
    Invalidate();
} catch (...) {
    LogCurrentException(L"CControlUI::SetBkImage");
}
void CControlUI::SetBorderColor(DWORD argb) noexcept {
    borderColor_ = argb;
    Invalidate();
}
void CControlUI::SetBorderSize(const RECT& rc) noexcept {
    borderSize_ = rc;
    Invalidate();
}
void CControlUI::SetBorderRound(SIZE round) noexcept {
    borderRound_ = round;
    Invalidate();
}

void CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept {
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
        // A value without a comma sets all four sides: "2" becomes {2,2,2,2}.
        if (value.find(L',') == std::wstring::npos) rc = {rc.left, rc.left, rc.left, rc.left};
        SetBorderSize(rc);
    } else if (name == L"borderround") SetBorderRound(Parse::Size(v));
    else if (name == L"style" && manager_) {
        // Only applied when a manager is attached, and an unknown style name is ignored. The
        // style's pairs come back here through SetAttribute.
        if (const AttributeList* style = manager_->GetStyle(value)) manager_->ApplyAttributeList(*this, *style);
    }
}

void CControlUI::ApplyAttributeList(const AttributeList& list) noexcept {
    for (const auto& [key, value] : list.pairs) SetAttribute(key, value);
}

void CControlUI::Invalidate() noexcept {
    // Hidden controls ask for no repaint.
    if (manager_ && IsVisible()) manager_->Invalidate(rcItem_);
}

void CControlUI::NeedUpdate() noexcept {
    if (manager_) manager_->NeedUpdate();
}

void CControlUI::NeedParentUpdate() noexcept {
    // Identical to NeedUpdate: both ask the manager for a layout pass.
    if (manager_) manager_->NeedUpdate();
}

void CControlUI::DoPaint(HDC dc, const RECT& rcPaint) noexcept {
    // rcPaint_ keeps the overlap for the later steps (DrawImage clips to it). With no overlap,
    // nothing is drawn.
    if (!IntersectRect(&rcPaint_, &rcPaint, &rcItem_)) return;
    PaintBkColor(dc);
    PaintBkImage(dc);
    if (bitmap_) {
        // bitmapRect_ is offset by the item's top-left corner: an item at (100,50) with
        // {0,0,32,32} draws into {100,50,132,82}.
        const RECT dest{rcItem_.left + bitmapRect_.left, rcItem_.top + bitmapRect_.top, rcItem_.left + bitmapRect_.right,
                        rcItem_.top + bitmapRect_.bottom};
        Render::DrawBitmap(dc, bitmap_.get(), dest, rcPaint_);
    }
    PaintStatusImage(dc);
    PaintText(dc);
    PaintBorder(dc);
}

void CControlUI::PaintBkColor(HDC dc) noexcept {
    // The corner radius is given at 96 DPI and scaled here, the same way PaintBorder scales it.
    Render::FillColor(dc, rcItem_, bkColor_, {Scale(borderRound_.cx), Scale(borderRound_.cy)});
}

void CControlUI::PaintBkImage(HDC dc) noexcept {
    if (!bkImage_.empty()) DrawImage(dc, bkImage_);
}

void CControlUI::SetBitmap(HBITMAP bitmap, const RECT& dest) noexcept {
    // Resetting with the handle already held would free the bitmap still in use, so only a
    // different handle replaces it.
    if (bitmap != bitmap_.get()) bitmap_.reset(bitmap);
    bitmapRect_ = dest;
    Invalidate();
}

void CControlUI::PaintBorder(HDC dc) noexcept {
    // The focus colour is used only while focused and when it is non-zero. A zero colour, or
    // all-zero sizes, draws no border.
    const DWORD color = (focused_ && focusBorderColor_) ? focusBorderColor_ : borderColor_;
    if (!color) return;
    const RECT sizes = Scale(borderSize_);
    if (sizes.left == 0 && sizes.top == 0 && sizes.right == 0 && sizes.bottom == 0) return;
    Render::DrawBorder(dc, rcItem_, sizes, color, {Scale(borderRound_.cx), Scale(borderRound_.cy)});
}

bool CControlUI::DrawImage(HDC dc, const std::wstring& attr) noexcept {
    return Render::DrawImage(dc, manager_, rcItem_, rcPaint_, attr);
}

// Without a manager, values pass through unscaled, as if at 96 DPI.
int CControlUI::Scale(int value) const noexcept { return manager_ ? manager_->GetDPIObj()->Scale(value) : value; }

RECT CControlUI::Scale(const RECT& rc) const noexcept { return manager_ ? manager_->GetDPIObj()->Scale(rc) : rc; }

void CControlUI::Notify(const wchar_t* type, WPARAM wParam, LPARAM lParam) noexcept {
    // Without a manager, the notification is dropped.
    if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

bool CControlUI::AddNotifyHandler(NotifyHandler handler, void* context) noexcept try {
    // A null handler is rejected, so RunNotifyHandlers never calls through a null pointer.
    if (!handler) return false;
    notifyHandlers_.push_back({handler, context});
    return true;
} catch (...) {
    LogCurrentException(L"CControlUI::AddNotifyHandler");
    return false;
}

void CControlUI::RunNotifyHandlers(TNotifyUI& msg) noexcept try {
    // A handler may add handlers; iterate over a copy.
    const auto handlers = notifyHandlers_;
    for (const Handler& h : handlers) h.handler(h.context, msg);
} catch (...) {
    LogCurrentException(L"CControlUI::RunNotifyHandlers");
}

void CControlUI::DoEvent(TEventUI& event) noexcept {
    // Focus changes repaint so the focus border colour can switch. Timer and mouse enter/leave
    // events stop here, and anything else climbs parent by parent up to the root.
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

// Subclasses that override this can check the result before acting on a click.
bool CControlUI::Activate() noexcept { return IsVisible() && IsEnabled(); }

}  // namespace DuiLib
