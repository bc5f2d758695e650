/*
 * Lays a native Win32 EDIT window over the label while the field is being edited, and keeps the
 * label's text in step with it. BeginEdit creates that window, tags it with a window property
 * naming this control and subclasses it with NativeProc. EndEdit detaches the window, copies its
 * last text into the label and destroys it. While the native window exists the label draws no
 * text, and SetText pushes new text to the window under the settingText_ guard, so
 * OnNativeTextChanged does not report it. Losing focus is posted to the parent as WM_DUI_ENDEDIT
 * rather than handled in place.
 */
#include "duilib/EditUI.h"

#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"

#include "core/base/Log.h"

namespace DuiLib {
namespace {

// Window property holding the owning CEditUI. NativeProc finds its control through it, and the
// destructor compares it before destroying the window.
constexpr wchar_t kOwnerProp[] = L"DuiLib.EditOwner";

// The window's text; false (and `text` untouched) when it cannot be copied.
bool ReadWindowText(HWND wnd, std::wstring& text) noexcept try {
    const int length = GetWindowTextLengthW(wnd);
    // One extra character leaves room for the terminator GetWindowTextW writes. For example,
    // length 5 gives a buffer of 6, and a copy of 5 resizes the text to 5.
    std::wstring read(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(wnd, read.data(), length + 1);
    // A zero or negative copy count gives empty text.
    read.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    text = std::move(read);
    return true;
} catch (...) {
    LogCurrentException(L"CEditUI: reading the native text");
    return false;
}

}  // namespace

// Side padding of 6 and one vertically centred line; NativeRect reads the same padding, so the
// EDIT sits where the label draws.
CEditUI::CEditUI() noexcept {
    SetTextPadding({6, 0, 6, 0});
    SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

CEditUI::~CEditUI() {
    // Only destroys a window still owned by this control. After EndEdit or WM_NCDESTROY, native_
    // is already null.
    if (native_ && GetPropW(native_, kOwnerProp) == this) {
        RemovePropW(native_, kOwnerProp);
        DestroyWindow(native_);
    }
}

const wchar_t* CEditUI::GetClass() const noexcept { return L"Edit"; }

void* CEditUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"Edit") == 0 ? this : CLabelUI::GetInterface(name);
}

void CEditUI::SetText(const std::wstring& text) noexcept {
    CLabelUI::SetText(text);
    if (native_) {
        // Marks the change as coming from code, so OnNativeTextChanged ignores the change notice
        // and no "textchanged" is raised.
        settingText_ = true;
        SetWindowTextW(native_, text.c_str());
        settingText_ = false;
    }
}

void CEditUI::SetMaxChar(int count) noexcept {
    // Stored for the next BeginEdit and forwarded at once if editing. Password and number-only are
    // only read as window styles in BeginEdit, so they take effect on the next edit.
    maxChar_ = count;
    if (native_) SendMessageW(native_, EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
}

void CEditUI::SetReadOnly(bool readOnly) noexcept {
    readOnly_ = readOnly;
    if (native_) SendMessageW(native_, EM_SETREADONLY, readOnly, 0);
}

void CEditUI::SetEnabled(bool enabled) noexcept {
    // The native window is removed first, so it never stays over a field that no longer takes
    // input.
    if (!enabled) EndEdit();
    CLabelUI::SetEnabled(enabled);
}

void CEditUI::SetVisible(bool visible) noexcept {
    if (!visible) EndEdit();
    CLabelUI::SetVisible(visible);
}

void CEditUI::SetInternVisible(bool visible) noexcept {
    if (!visible) EndEdit();
    CLabelUI::SetInternVisible(visible);
}

// For example, a 30-pixel-high item with no padding and a 16-pixel font gives height 18. Top moves
// down by (30-18)/2 = 6, and bottom becomes top+18. A box no taller than the line keeps the padded
// rectangle.
RECT CEditUI::NativeRect() const noexcept {
    const RECT pad = Scale(GetTextPadding());
    RECT rc{rcItem_.left + pad.left, rcItem_.top + pad.top, rcItem_.right - pad.right, rcItem_.bottom - pad.bottom};
    // Centre the single line vertically as the label draws it.
    TEXTMETRICW tm{};
    {
        HDC dc = manager_->GetPaintDC();
        const core::SelectedObject selected(dc, manager_->GetFont(GetFont()));
        GetTextMetricsW(dc, &tm);
    }
    const int height = tm.tmHeight + 2;
    if (rc.bottom - rc.top > height) {
        rc.top += (rc.bottom - rc.top - height) / 2;
        rc.bottom = rc.top + height;
    }
    return rc;
}

void CEditUI::SetPos(RECT rc) noexcept {
    // Keeps the native window over the field when layout moves it.
    CLabelUI::SetPos(rc);
    if (native_) {
        const RECT n = NativeRect();
        SetWindowPos(native_, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CEditUI::BeginEdit() noexcept {
    // Returns when already editing, unattached, disabled or hidden.
    if (native_ || !manager_ || !IsEnabled() || !IsVisible()) return;
    const RECT rc = NativeRect();
    DWORD style = WS_CHILD | ES_AUTOHSCROLL | WS_VISIBLE;
    if (password_) style |= ES_PASSWORD;
    if (numberOnly_) style |= ES_NUMBER;
    if (readOnly_) style |= ES_READONLY;
    // The native window starts with the label's text, all of it selected by EM_SETSEL 0..-1.
    const std::wstring text = GetText();
    native_ = CreateWindowExW(0, L"EDIT", text.c_str(), style, rc.left, rc.top, rc.right - rc.left,
                              rc.bottom - rc.top, manager_->GetPaintWindow(), nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(manager_->GetPaintWindow(), GWLP_HINSTANCE)),
                              nullptr);
    if (!native_) return;
    // Property set before subclassing, so the first message NativeProc sees already finds its
    // owner.
    SetPropW(native_, kOwnerProp, this);
    nativeProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(native_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CEditUI::NativeProc)));
    SendMessageW(native_, WM_SETFONT, reinterpret_cast<WPARAM>(manager_->GetFont(GetFont())), TRUE);
    SendMessageW(native_, EM_LIMITTEXT, static_cast<WPARAM>(maxChar_), 0);
    SendMessageW(native_, EM_SETSEL, 0, -1);
    ::SetFocus(native_);
    // Repaints so the label's own text disappears under the native window.
    Invalidate();
}

void CEditUI::EndEdit() noexcept {
    if (!native_) return;
    HWND native = native_;
    // Cleared, and the property removed, before destruction. Any WM_KILLFOCUS that DestroyWindow
    // sends then reaches only the class procedure and posts no second end of editing.
    native_ = nullptr;
    RemovePropW(native, kOwnerProp);
    // Keep what was typed last; the label shows it from now on.
    std::wstring text;
    const bool read = ReadWindowText(native, text);
    // Focus is checked before destroying, and returned to the paint window only if the EDIT held
    // it.
    const bool hadFocus = GetFocus() == native;
    DestroyWindow(native);
    if (hadFocus && manager_) ::SetFocus(manager_->GetPaintWindow());
    // A failed read keeps the label's previous text.
    if (read) CLabelUI::SetText(text);
    Invalidate();
    Notify(DUI_MSGTYPE_KILLFOCUS);
}

void CEditUI::OnNativeTextChanged() noexcept {
    // Ignores changes outside editing and those made by SetText. CLabelUI::SetText updates the
    // label without writing back to the window.
    if (!native_ || settingText_) return;
    std::wstring text;
    if (!ReadWindowText(native_, text)) return;
    CLabelUI::SetText(text);
    Notify(DUI_MSGTYPE_TEXTCHANGED);
}

LRESULT CEditUI::OnNativeColor(HDC dc) noexcept {
    // ARGB keeps red in bits 16-23, and RGB wants it lowest. For example, 0xFF336699 becomes
    // RGB(0x33, 0x66, 0x99).
    const DWORD text = GetTextColor() ? GetTextColor() : manager_->GetDefaultTextColor();
    ::SetTextColor(dc, RGB((text >> 16) & 0xFF, (text >> 8) & 0xFF, text & 0xFF));
    const COLORREF bk = RGB((nativeBkColor_ >> 16) & 0xFF, (nativeBkColor_ >> 8) & 0xFF, nativeBkColor_ & 0xFF);
    ::SetBkColor(dc, bk);
    // The brush is created on the first call and then reused. Its handle is returned for painting
    // the edit's background.
    if (!nativeBrush_) nativeBrush_.reset(CreateSolidBrush(bk));
    return reinterpret_cast<LRESULT>(nativeBrush_.get());
}

LRESULT CALLBACK CEditUI::NativeProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = static_cast<CEditUI*>(GetPropW(wnd, kOwnerProp));
    // After EndEdit removed the property only the class procedure is left.
    WNDPROC proc = self ? self->nativeProc_ : reinterpret_cast<WNDPROC>(GetClassLongPtrW(wnd, GCLP_WNDPROC));
    if (self) {
        // Return raises "return" and is consumed before the EDIT sees it. Carriage return and tab
        // characters are dropped too.
        if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
            self->Notify(DUI_MSGTYPE_RETURN);
            return 0;
        }
        if (msg == WM_CHAR && (wParam == L'\r' || wParam == L'\t')) return 0;
        // The message still goes on to the original procedure after the post.
        if (msg == WM_KILLFOCUS) {
            // The window must not be destroyed inside its own focus change.
            PostMessageW(::GetParent(wnd), WM_DUI_ENDEDIT, reinterpret_cast<WPARAM>(wnd), 0);
        }
        if (msg == WM_NCDESTROY) {
            // Gone with its parent window: the field shows its text again.
            RemovePropW(wnd, kOwnerProp);
            // Clearing native_ keeps EndEdit and the destructor off a handle that is being
            // destroyed.
            self->native_ = nullptr;
        }
    }
    return CallWindowProcW(proc, wnd, msg, wParam, lParam);
}

// Edit-only attributes are handled here and the rest go to the label. Parse exceptions are logged
// and the attribute is skipped.
void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept try {
    const wchar_t* v = value.c_str();
    if (name == L"maxchar") SetMaxChar(Parse::Int(v));
    else if (name == L"readonly") SetReadOnly(Parse::Bool(v));
    else if (name == L"password") SetPasswordMode(Parse::Bool(v));
    else if (name == L"numberonly") SetNumberOnly(Parse::Bool(v));
    else if (name == L"nativebkcolor") nativeBkColor_ = Parse::Color(v);
    else if (name == L"prompttext") prompt_ = value;
    else if (name == L"promptcolor") promptColor_ = Parse::Color(v);
    else CLabelUI::SetAttribute(name, value);
} catch (...) {
    LogCurrentException(L"CEditUI::SetAttribute");
}

void CEditUI::DoEvent(TEventUI& event) noexcept {
    switch (event.Type) {
    // I-beam cursor only when enabled; otherwise the label handles the event.
    case UIEVENT_SETCURSOR:
        if (IsEnabled()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
            return;
        }
        break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
    case UIEVENT_SETFOCUS:
        // Press, double-click and focus all open the native window, which BeginEdit does once.
        if (IsEnabled()) BeginEdit();
        return;
    case UIEVENT_KILLFOCUS:
        EndEdit();
        return;
    case UIEVENT_BUTTONUP:
    // Swallowed, so the label does no hover or click handling for them.
    case UIEVENT_MOUSEMOVE:
        return;
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

void CEditUI::PaintText(HDC dc) noexcept try {
    // Nothing to draw while the native window covers the field.
    if (native_) return;
    const std::wstring text = GetText();
    if (text.empty() && !prompt_.empty()) return PaintTextIn(dc, promptColor_, prompt_);
    const DWORD color = GetTextColor() ? GetTextColor() : manager_->GetDefaultTextColor();
    // Password mode draws one bullet per character, for example "abc" as three U+25CF.
    PaintTextIn(dc, color, password_ ? std::wstring(text.size(), L'\x25CF') : text);
} catch (...) {
    LogCurrentException(L"CEditUI::PaintText");
}

}  // namespace DuiLib
