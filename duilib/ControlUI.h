// CControlUI: the windowless control every element of a skin derives from.
// A control has a name, a position inside its window, a look (colours,
// border, images, text) and reacts to events that its paint manager decodes
// from the window's messages. Sizes, paddings and borders are given for 96
// DPI; positions (GetPos) are device pixels.
#pragma once

#include "duilib/UIDefs.h"

#include <functional>
#include <string>
#include <vector>

namespace DuiLib {

// FindControl flags.
inline constexpr UINT UIFIND_ALL = 0x0;
inline constexpr UINT UIFIND_VISIBLE = 0x1;
inline constexpr UINT UIFIND_HITTEST = 0x2;  // only controls that take the mouse

class DUILIB_API CControlUI {
public:
    using FindProc = CControlUI* (*)(CControlUI* control, void* data);
    using NotifyHandler = std::function<void(TNotifyUI&)>;

    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Class name as written in skins ("Button"), and a checked cast by it.
    virtual std::wstring GetClass() const;
    virtual void* GetInterface(const wchar_t* name);

    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }
    virtual std::wstring GetText() const { return text_; }
    virtual void SetText(const std::wstring& text);
    const std::wstring& GetUserData() const { return userData_; }
    void SetUserData(const std::wstring& data) { userData_ = data; }
    UINT_PTR GetTag() const { return tag_; }
    void SetTag(UINT_PTR tag) { tag_ = tag; }

    // Tree.
    CPaintManagerUI* GetManager() const { return manager_; }
    CControlUI* GetParent() const { return parent_; }
    // Attaches the control (and its children) to a manager; `init` runs
    // DoInit once the whole subtree is attached.
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
    virtual CControlUI* FindControl(FindProc proc, void* data, UINT flags);

    // State.
    virtual bool IsVisible() const { return visible_ && internVisible_; }
    virtual void SetVisible(bool visible = true);
    // Visibility set by a parent (a tab layout hides its other pages).
    virtual void SetInternVisible(bool visible = true);
    virtual bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return mouseEnabled_; }
    void SetMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
    bool IsKeyboardEnabled() const { return keyboardEnabled_; }
    void SetKeyboardEnabled(bool enabled) { keyboardEnabled_ = enabled; }
    bool IsFocused() const { return focused_; }
    virtual void SetFocus();

    // Geometry.
    const RECT& GetPos() const { return rcItem_; }
    virtual void SetPos(RECT rc);
    bool IsFloat() const { return float_; }
    void SetFloat(bool floating) { float_ = floating; }
    // Position of a floating control relative to its parent's top left (96 DPI).
    const RECT& GetFloatPos() const { return floatPos_; }
    void SetFloatPos(const RECT& rc);
    int GetFixedWidth() const { return fixed_.cx; }
    int GetFixedHeight() const { return fixed_.cy; }
    void SetFixedWidth(int cx);
    void SetFixedHeight(int cy);
    int GetMinWidth() const { return min_.cx; }
    int GetMaxWidth() const { return max_.cx; }
    int GetMinHeight() const { return min_.cy; }
    int GetMaxHeight() const { return max_.cy; }
    void SetMinWidth(int cx) { min_.cx = cx; }
    void SetMaxWidth(int cx) { max_.cx = cx; }
    void SetMinHeight(int cy) { min_.cy = cy; }
    void SetMaxHeight(int cy) { max_.cy = cy; }
    // Space outside the control, kept free by its layout (96 DPI).
    const RECT& GetPadding() const { return padding_; }
    void SetPadding(const RECT& rc);
    // Device-pixel size the layout should give the control (0: stretch).
    virtual SIZE EstimateSize(SIZE available);

    // Look.
    DWORD GetBkColor() const { return bkColor_; }
    void SetBkColor(DWORD argb);
    const std::wstring& GetBkImage() const { return bkImage_; }
    void SetBkImage(const std::wstring& attr);
    DWORD GetBorderColor() const { return borderColor_; }
    void SetBorderColor(DWORD argb);
    void SetFocusBorderColor(DWORD argb) { focusBorderColor_ = argb; }
    const RECT& GetBorderSize() const { return borderSize_; }
    void SetBorderSize(const RECT& rc);
    void SetBorderSize(int size) { SetBorderSize(RECT{size, size, size, size}); }
    SIZE GetBorderRound() const { return borderRound_; }
    void SetBorderRound(SIZE round);

    // Skin attributes ("name", "value"); unknown names are ignored.
    virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
    // A list such as: bkcolor="#FFFFFFFF" padding="4,0,4,0"
    void ApplyAttributeList(const std::wstring& list);

    // Painting and events.
    void Invalidate();
    void NeedUpdate();        // this control's layout changed
    void NeedParentUpdate();  // its size changed: the parent lays out again
    virtual void DoPaint(HDC dc, const RECT& rcPaint);
    virtual void DoEvent(TEventUI& event);
    virtual bool Activate();  // a click or its keyboard form; false when disabled
    virtual void DoInit() {}

    // Handlers that see this control's notifications before the window does.
    void AddNotifyHandler(NotifyHandler handler) { notifyHandlers_.push_back(std::move(handler)); }
    void RunNotifyHandlers(TNotifyUI& msg);

protected:
    virtual void PaintBkColor(HDC dc);
    virtual void PaintBkImage(HDC dc);
    virtual void PaintStatusImage(HDC dc) { (void)dc; }
    virtual void PaintText(HDC dc) { (void)dc; }
    virtual void PaintBorder(HDC dc);
    bool DrawImage(HDC dc, const std::wstring& attr);
    int Scale(int value) const;
    RECT Scale(const RECT& rc) const;
    void Notify(const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0);

    CPaintManagerUI* manager_ = nullptr;  // not owned
    CControlUI* parent_ = nullptr;        // not owned
    RECT rcItem_{};
    RECT rcPaint_{};  // the part being painted during DoPaint

private:
    std::wstring name_;
    std::wstring text_;
    std::wstring userData_;
    UINT_PTR tag_ = 0;
    bool visible_ = true;
    bool internVisible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool keyboardEnabled_ = true;
    bool focused_ = false;
    bool float_ = false;
    RECT floatPos_{};
    SIZE fixed_{};
    SIZE min_{};
    SIZE max_{9999, 9999};
    RECT padding_{};
    DWORD bkColor_ = 0;
    std::wstring bkImage_;
    DWORD borderColor_ = 0;
    DWORD focusBorderColor_ = 0;
    RECT borderSize_{};
    SIZE borderRound_{};
    std::vector<NotifyHandler> notifyHandlers_;

    friend class CPaintManagerUI;
};

}  // namespace DuiLib
