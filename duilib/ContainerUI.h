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
    CContainerUI();
    ~CContainerUI() override;
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    // The container owns added controls.
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    // Removes and deletes the control (deferred while an event is running).
    virtual bool Remove(CControlUI* control);
    virtual bool RemoveAt(int index);
    virtual void RemoveAll();
    CControlUI* GetItemAt(int index) const;
    int GetItemIndex(CControlUI* control) const;
    int GetCount() const { return static_cast<int>(items_.size()); }

    const RECT& GetInset() const { return inset_; }
    void SetInset(const RECT& rc);
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int padding);
    // False: the children are invisible to the mouse, the container takes it.
    void SetMouseChildEnabled(bool enabled) { mouseChild_ = enabled; }

    // Vertical scrolling of content taller than the container.
    void EnableScrollBar(bool enable = true);
    CScrollBarUI* GetVerticalScrollBar() const { return scrollBar_.get(); }
    int GetScrollPos() const;
    int GetScrollRange() const;
    void SetScrollPos(int pos);
    // Scrolls so that the child is fully in view.
    void EnsureVisible(CControlUI* control);

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    CControlUI* FindControl(FindProc proc, void* data, UINT flags) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetPos(RECT rc) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoPaint(HDC dc, const RECT& rcPaint) override;
    void DoEvent(TEventUI& event) override;

protected:
    // Inner rectangle: the item rectangle less inset and the scroll bar.
    RECT InnerRect() const;
    void PlaceFloat(CControlUI* child);
    // Shows the scroll bar when the content is taller than the inner
    // rectangle; true when the bar appeared or went, so the caller lays out again.
    bool UpdateScrollBar(int contentHeight);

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
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
    void SetPos(RECT rc) override;
};

// Children side by side; widths as the vertical layout's heights.
class DUILIB_API CHorizontalLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
    void SetPos(RECT rc) override;
};

// Pages: every child fills the layout, only the selected one is shown.
class DUILIB_API CTabLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    int GetCurSel() const { return curSel_; }
    // Shows page `index`; "tabselect" only when `notify` is set.
    bool SelectItem(int index, bool notify = false);
    bool SelectItem(CControlUI* control, bool notify = false);

    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    void RemoveAll() override;
    void SetPos(RECT rc) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoInit() override;

private:
    void ShowSelected();
    int curSel_ = -1;
    int initialSel_ = 0;
};

}  // namespace DuiLib
