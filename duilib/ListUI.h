// CListUI: a scrolling column of rows with one selected row. Rows are
// CListElementUI (a control that draws itself, for rows made in code) or
// CListContainerElementUI (a row holding other controls, for rows built
// from a skin). Pressing a row selects it ("itemselect" when the selection
// changed); releasing the mouse over it raises "itemclick". The list's
// item colours paint rows that have no background of their own.
#pragma once

#include "duilib/ContainerUI.h"

namespace DuiLib {

class CListUI;

class DUILIB_API IListItemUI {
public:
    virtual CListUI* GetOwner() const noexcept = 0;
    virtual void SetOwner(CListUI* owner) noexcept = 0;
    virtual bool IsSelected() const noexcept = 0;
    // Marks the row; the list keeps its own selection in step.
    virtual void SetSelectedState(bool selected) noexcept = 0;

protected:
    ~IListItemUI() = default;
};

class DUILIB_API CListUI : public CVerticalLayoutUI {
public:
    CListUI() noexcept;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    // Only rows (controls with a "ListItem" interface) are accepted; on
    // false the caller still owns `control`.
    [[nodiscard]] bool AddAt(CControlUI* control, int index) noexcept override;
    [[nodiscard]] bool Remove(CControlUI* control) noexcept override;
    void RemoveAll() noexcept override;

    int GetCurSel() const noexcept { return curSel_; }
    // -1 selects nothing; false when there is no such row.
    [[nodiscard]] bool SelectItem(int index, bool notify = false) noexcept;
    void UnSelect() noexcept { (void)SelectItem(-1); }

    DWORD GetItemBkColor() const noexcept { return itemBkColor_; }
    DWORD GetItemHotBkColor() const noexcept { return itemHotBkColor_; }
    DWORD GetItemSelectedBkColor() const noexcept { return itemSelectedBkColor_; }

    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;

private:
    int curSel_ = -1;
    DWORD itemBkColor_ = 0;
    DWORD itemHotBkColor_ = 0;
    DWORD itemSelectedBkColor_ = 0;
};

// The half both row kinds share, on top of their control class `Base`: the
// owning list, the selection mark, pressing (selects the row; "itemclick"
// when released over it), repainting on hover, and the background from the
// list's item colours unless the row has a colour of its own.
template <typename Base>
class CListItemBaseUI : public Base, public IListItemUI {
public:
    void* GetInterface(const wchar_t* name) noexcept override;

    // Out of line, as every member here: other modules use the two
    // instances that the DLL exports (declared extern below), and MinGW's
    // compiler neither imports nor emits inline members of those.
    CListUI* GetOwner() const noexcept override;
    void SetOwner(CListUI* owner) noexcept override;
    bool IsSelected() const noexcept override;
    void SetSelectedState(bool selected) noexcept override;
    // True while the mouse is over the row or one of its children.
    bool IsHot() const noexcept;
    int GetIndex() const noexcept;

    void DoEvent(TEventUI& event) noexcept override;

protected:
    void PaintBkColor(HDC dc) noexcept override;

private:
    CListUI* owner_ = nullptr;  // not owned
    bool selected_ = false;
    bool captured_ = false;
};

extern template class DUILIB_API CListItemBaseUI<CControlUI>;
extern template class DUILIB_API CListItemBaseUI<CHorizontalLayoutUI>;

// A row that draws itself, for rows made in code.
class DUILIB_API CListElementUI : public CListItemBaseUI<CControlUI> {
public:
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;
};

// A row holding other controls, for rows built from a skin.
class DUILIB_API CListContainerElementUI : public CListItemBaseUI<CHorizontalLayoutUI> {
public:
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;
};

}  // namespace DuiLib
