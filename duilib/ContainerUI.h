// CContainerUI: a control that owns child controls. The plain container
// places each child in its inner rectangle (its own rectangle less the
// inset); the layouts derived from it arrange children in a row, a column or
// as pages. Children removed from a container are deleted; when that happens
// inside one of the window's events, deletion waits until the event is over.
#pragma once

#include "duilib/ControlUI.h"
#include "duilib/ScrollBarUI.h"

#include <memory>
#include <vector>

namespace DuiLib {

class DUILIB_API CContainerUI : public CControlUI {
public:
    CContainerUI() noexcept;
    ~CContainerUI() override;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    // The container owns added controls. On false the caller still owns `control`.
    [[nodiscard]] virtual bool Add(CControlUI* control) noexcept;
    [[nodiscard]] virtual bool AddAt(CControlUI* control, int index) noexcept;
    // Removes and deletes the control (deferred while an event is running);
    // false when it is not a child here, and nothing changes.
    [[nodiscard]] virtual bool Remove(CControlUI* control) noexcept;
    [[nodiscard]] virtual bool RemoveAt(int index) noexcept;
    virtual void RemoveAll() noexcept;
    CControlUI* GetItemAt(int index) const noexcept;
    int GetItemIndex(CControlUI* control) const noexcept;
    int GetCount() const noexcept { return static_cast<int>(items_.size()); }

    const RECT& GetInset() const noexcept { return inset_; }
    void SetInset(const RECT& rc) noexcept;
    int GetChildPadding() const noexcept { return childPadding_; }
    void SetChildPadding(int padding) noexcept;
    // False: the children are invisible to the mouse, the container takes it.
    void SetMouseChildEnabled(bool enabled) noexcept { mouseChild_ = enabled; }

    // Vertical scrolling of content taller than the container.
    void EnableScrollBar(bool enable = true) noexcept;
    CScrollBarUI* GetVerticalScrollBar() const noexcept { return scrollBar_.get(); }
    int GetScrollPos() const noexcept;
    int GetScrollRange() const noexcept;
    void SetScrollPos(int pos) noexcept;
    // Scrolls so that the child is fully in view.
    void EnsureVisible(CControlUI* control) noexcept;

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) noexcept override;
    CControlUI* FindControl(FindProc proc, void* data, UINT flags) noexcept override;
    void SetVisible(bool visible = true) noexcept override;
    void SetInternVisible(bool visible = true) noexcept override;
    void SetPos(RECT rc) noexcept override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;
    void DoPaint(HDC dc, const RECT& rcPaint) noexcept override;
    void DoEvent(TEventUI& event) noexcept override;

protected:
    // Inner rectangle: the item rectangle less inset and the scroll bar.
    RECT InnerRect() const noexcept;
    void PlaceFloat(CControlUI* child) noexcept;
    // Shows the scroll bar when the content is taller than the inner
    // rectangle; true when the bar appeared or went, so the caller lays out again.
    bool UpdateScrollBar(int contentHeight) noexcept;

    std::vector<CControlUI*> items_;  // owned

private:
    RECT inset_{};
    int childPadding_ = 0;
    bool mouseChild_ = true;
    std::unique_ptr<CScrollBarUI> scrollBar_;
};

// Children one below the other: fixed heights as given, the rest of the
// height shared among the children without a height.
class DUILIB_API CVerticalLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;
    void SetPos(RECT rc) noexcept override;
};

// Children side by side; widths as the vertical layout's heights.
class DUILIB_API CHorizontalLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;
    void SetPos(RECT rc) noexcept override;
};

// Pages: every child fills the layout, only the selected one is shown.
class DUILIB_API CTabLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    int GetCurSel() const noexcept { return curSel_; }
    // Shows page `index`; "tabselect" only when `notify` is set. False when
    // there is no such page.
    [[nodiscard]] bool SelectItem(int index, bool notify = false) noexcept;
    [[nodiscard]] bool SelectItem(CControlUI* control, bool notify = false) noexcept;

    // On false the caller still owns `control`.
    [[nodiscard]] bool Add(CControlUI* control) noexcept override;
    [[nodiscard]] bool AddAt(CControlUI* control, int index) noexcept override;
    [[nodiscard]] bool Remove(CControlUI* control) noexcept override;
    void RemoveAll() noexcept override;
    void SetPos(RECT rc) noexcept override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;
    void DoInit() noexcept override;

private:
    void ShowSelected() noexcept;
    int curSel_ = -1;
    int initialSel_ = 0;
};

}  // namespace DuiLib
