// CControlUI: the windowless control every element of a skin derives from.
// A control has a name, a position inside its window, a look (colours,
// border, images, text) and reacts to events that its paint manager decodes
// from the window's messages. Sizes, paddings and borders are given for 96
// DPI; positions (GetPos) are device pixels.
//
// Every function is noexcept: a control made in another module overrides the
// virtuals, and the library never lets an exception of its own leave it
// (an allocation that fails is written to the log and the call does nothing).
#pragma once

#include "core/base/GdiHandles.h"
#include "duilib/AttributeList.h"
#include "duilib/UIDefs.h"

#include <string>
#include <vector>

namespace DuiLib {

// FindControl flags.
inline constexpr UINT UIFIND_ALL = 0x0;
inline constexpr UINT UIFIND_VISIBLE = 0x1;
inline constexpr UINT UIFIND_HITTEST = 0x2;  // only controls that take the mouse

class DUILIB_API CControlUI {
public:
    // A search callback: the control it accepts, or null to go on.
    using FindProc = CControlUI* (*)(CControlUI* control, void* data) noexcept;
    // A handler of this control's notifications; `context` is the value
    // given with it to AddNotifyHandler.
    using NotifyHandler = void (*)(void* context, TNotifyUI& msg) noexcept;

    CControlUI() noexcept;
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Class name as written in skins ("Button"), and a checked cast by it.
    virtual const wchar_t* GetClass() const noexcept;
    virtual void* GetInterface(const wchar_t* name) noexcept;

    const std::wstring& GetName() const noexcept { return name_; }
    void SetName(const std::wstring& name) noexcept;
    // Empty when the copy cannot be made.
    virtual std::wstring GetText() const noexcept;
    virtual void SetText(const std::wstring& text) noexcept;
    const std::wstring& GetUserData() const noexcept { return userData_; }
    void SetUserData(const std::wstring& data) noexcept;
    UINT_PTR GetTag() const noexcept { return tag_; }
    void SetTag(UINT_PTR tag) noexcept { tag_ = tag; }

    // Tree.
    CPaintManagerUI* GetManager() const noexcept { return manager_; }
    CControlUI* GetParent() const noexcept { return parent_; }
    // Attaches the control (and its children) to a manager; `init` runs
    // DoInit once the whole subtree is attached.
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) noexcept;
    virtual CControlUI* FindControl(FindProc proc, void* data, UINT flags) noexcept;

    // State.
    virtual bool IsVisible() const noexcept { return visible_ && internVisible_; }
    virtual void SetVisible(bool visible = true) noexcept;
    // Visibility set by a parent (a tab layout hides its other pages).
    virtual void SetInternVisible(bool visible = true) noexcept;
    virtual bool IsEnabled() const noexcept { return enabled_; }
    virtual void SetEnabled(bool enabled = true) noexcept;
    bool IsMouseEnabled() const noexcept { return mouseEnabled_; }
    void SetMouseEnabled(bool enabled) noexcept { mouseEnabled_ = enabled; }
    bool IsKeyboardEnabled() const noexcept { return keyboardEnabled_; }
    void SetKeyboardEnabled(bool enabled) noexcept { keyboardEnabled_ = enabled; }
    bool IsFocused() const noexcept { return focused_; }
    virtual void SetFocus() noexcept;

    // Geometry.
    const RECT& GetPos() const noexcept { return rcItem_; }
    virtual void SetPos(RECT rc) noexcept;
    bool IsFloat() const noexcept { return float_; }
    void SetFloat(bool floating) noexcept { float_ = floating; }
    // Position of a floating control relative to its parent's top left (96 DPI).
    const RECT& GetFloatPos() const noexcept { return floatPos_; }
    void SetFloatPos(const RECT& rc) noexcept;
    int GetFixedWidth() const noexcept { return fixed_.cx; }
    int GetFixedHeight() const noexcept { return fixed_.cy; }
    void SetFixedWidth(int cx) noexcept;
    void SetFixedHeight(int cy) noexcept;
    int GetMinWidth() const noexcept { return min_.cx; }
    int GetMaxWidth() const noexcept { return max_.cx; }
    int GetMinHeight() const noexcept { return min_.cy; }
    int GetMaxHeight() const noexcept { return max_.cy; }
    void SetMinWidth(int cx) noexcept { min_.cx = cx; }
    void SetMaxWidth(int cx) noexcept { max_.cx = cx; }
    void SetMinHeight(int cy) noexcept { min_.cy = cy; }
    void SetMaxHeight(int cy) noexcept { max_.cy = cy; }
    // Space outside the control, kept free by its layout (96 DPI).
    const RECT& GetPadding() const noexcept { return padding_; }
    void SetPadding(const RECT& rc) noexcept;
    // Device-pixel size the layout should give the control (0: stretch).
    virtual SIZE EstimateSize(SIZE available) noexcept;

    // Look.
    DWORD GetBkColor() const noexcept { return bkColor_; }
    void SetBkColor(DWORD argb) noexcept;
    const std::wstring& GetBkImage() const noexcept { return bkImage_; }
    void SetBkImage(const std::wstring& attr) noexcept;
    DWORD GetBorderColor() const noexcept { return borderColor_; }
    void SetBorderColor(DWORD argb) noexcept;
    void SetFocusBorderColor(DWORD argb) noexcept { focusBorderColor_ = argb; }
    const RECT& GetBorderSize() const noexcept { return borderSize_; }
    void SetBorderSize(const RECT& rc) noexcept;
    void SetBorderSize(int size) noexcept { SetBorderSize(RECT{size, size, size, size}); }
    SIZE GetBorderRound() const noexcept { return borderRound_; }
    void SetBorderRound(SIZE round) noexcept;
    // A bitmap the control owns and draws over its background image,
    // stretched to `dest` (device pixels from the control's top-left
    // corner; drawn 1:1 when the sizes agree) and without alpha. The bitmap
    // passed in (null: none) replaces the one held, which is deleted; the
    // control deletes its bitmap when it is deleted. It must not be selected
    // into a DC.
    void SetBitmap(HBITMAP bitmap, const RECT& dest) noexcept;
    HBITMAP GetBitmap() const noexcept { return bitmap_.get(); }
    const RECT& GetBitmapRect() const noexcept { return bitmapRect_; }

    // Skin attributes ("name", "value"); unknown names are ignored.
    virtual void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept;
    // Each pair of a list (duilib/AttributeList.h) in its order.
    void ApplyAttributeList(const AttributeList& list) noexcept;

    // Painting and events.
    void Invalidate() noexcept;
    void NeedUpdate() noexcept;        // this control's layout changed
    void NeedParentUpdate() noexcept;  // its size changed: the parent lays out again
    virtual void DoPaint(HDC dc, const RECT& rcPaint) noexcept;
    virtual void DoEvent(TEventUI& event) noexcept;
    virtual bool Activate() noexcept;  // a click or its keyboard form; false when disabled
    virtual void DoInit() noexcept {}

    // Handlers that see this control's notifications before the window does,
    // in the order added. False when the handler could not be kept.
    [[nodiscard]] bool AddNotifyHandler(NotifyHandler handler, void* context) noexcept;
    void RunNotifyHandlers(TNotifyUI& msg) noexcept;

protected:
    virtual void PaintBkColor(HDC dc) noexcept;
    virtual void PaintBkImage(HDC dc) noexcept;
    virtual void PaintStatusImage(HDC dc) noexcept { (void)dc; }
    virtual void PaintText(HDC dc) noexcept { (void)dc; }
    virtual void PaintBorder(HDC dc) noexcept;
    bool DrawImage(HDC dc, const std::wstring& attr) noexcept;
    int Scale(int value) const noexcept;
    RECT Scale(const RECT& rc) const noexcept;
    void Notify(const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0) noexcept;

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
    core::UniqueBitmap bitmap_;
    RECT bitmapRect_{};
    struct Handler {
        NotifyHandler handler;
        void* context;  // not owned
    };
    std::vector<Handler> notifyHandlers_;

    friend class CPaintManagerUI;
};

}  // namespace DuiLib
