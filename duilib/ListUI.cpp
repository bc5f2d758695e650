/*
 * Implements a vertical list that accepts only rows answering the "ListItem" interface and keeps
 * one selected index, plus the row half shared by both row kinds. The list keeps curSel_ in step
 * with insertions and removals. SelectItem unmarks the old row, marks the new one, scrolls it into
 * view and can send "itemselect". Rows remember their owning list and select themselves through it
 * on a press. They raise "itemclick" when the mouse is released inside them, and paint their
 * background from the owner's item colours when they have none of their own.
 */
#include "duilib/ListUI.h"

#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/Render.h"

namespace DuiLib {
namespace {

// Rows are recognised by an interface query, not by class, so any control that answers "ListItem"
// counts; a null control gives null.
IListItemUI* AsItem(CControlUI* control) {
    return control ? static_cast<IListItemUI*>(control->GetInterface(L"ListItem")) : nullptr;
}

}  // namespace

CListUI::CListUI() noexcept { EnableScrollBar(true); }

const wchar_t* CListUI::GetClass() const noexcept { return L"List"; }

void* CListUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"List") == 0 ? this : CVerticalLayoutUI::GetInterface(name);
}

bool CListUI::AddAt(CControlUI* control, int index) noexcept {
    IListItemUI* item = AsItem(control);
    if (!item) return false;
    // The owner is set only after the base has accepted the control, so a refused row is left as
    // it was for the caller.
    if (!CVerticalLayoutUI::AddAt(control, index)) return false;
    item->SetOwner(this);
    // Inserting at or before the selected row shifts the selection down with it: with curSel_ 2,
    // adding at index 1 makes it 3, so the same row stays selected.
    if (curSel_ >= index) ++curSel_;
    return true;
}

bool CListUI::Remove(CControlUI* control) noexcept {
    const int index = GetItemIndex(control);
    if (index < 0) return false;
    // Removing the selected row leaves no selection; removing a row above it moves the index up by
    // one (curSel_ 4, removed index 1 gives 3).
    if (index == curSel_) curSel_ = -1;
    else if (index < curSel_) --curSel_;
    // The owner link is cleared before the base removes the row, so the row no longer points at
    // this list.
    if (IListItemUI* item = AsItem(control)) item->SetOwner(nullptr);
    return CVerticalLayoutUI::Remove(control);
}

void CListUI::RemoveAll() noexcept {
    // The selection is dropped before the rows, since no index survives.
    curSel_ = -1;
    CVerticalLayoutUI::RemoveAll();
}

bool CListUI::SelectItem(int index, bool notify) noexcept {
    // Indices at or past the count are refused; reselecting the current row returns true without
    // repainting or notifying, so "itemselect" marks a real change.
    if (index >= GetCount()) return false;
    if (index == curSel_) return true;
    const int old = curSel_;
    // The previous row, when AsItem finds one, is unmarked before curSel_ moves.
    if (IListItemUI* item = AsItem(GetItemAt(curSel_))) item->SetSelectedState(false);
    curSel_ = index;
    if (index >= 0) {
        CControlUI* row = GetItemAt(index);
        AsItem(row)->SetSelectedState(true);
        EnsureVisible(row);
        // wParam carries the new index and lParam the previous one, which is -1 when nothing was
        // selected.
        if (notify) Notify(DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(index), static_cast<LPARAM>(old));
    }
    return true;
}

void CListUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept {
    const wchar_t* v = value.c_str();
    // These colours are stored here and read by the rows' PaintBkColor; any other name falls
    // through to the layout's attributes.
    if (name == L"itembkcolor") itemBkColor_ = Parse::Color(v);
    else if (name == L"itemhotbkcolor") itemHotBkColor_ = Parse::Color(v);
    else if (name == L"itemselectedbkcolor") itemSelectedBkColor_ = Parse::Color(v);
    else CVerticalLayoutUI::SetAttribute(name, value);
}

// --- the rows' shared half ----------------------------------------------------

template <typename Base>
void* CListItemBaseUI<Base>::GetInterface(const wchar_t* name) noexcept {
    // The cast yields the address of the IListItemUI base, which under multiple inheritance
    // differs from this; AsItem depends on getting that base.
    if (wcscmp(name, L"ListItem") == 0) return static_cast<IListItemUI*>(this);
    return Base::GetInterface(name);
}

template <typename Base>
CListUI* CListItemBaseUI<Base>::GetOwner() const noexcept {
    return owner_;
}

template <typename Base>
void CListItemBaseUI<Base>::SetOwner(CListUI* owner) noexcept {
    owner_ = owner;
}

template <typename Base>
bool CListItemBaseUI<Base>::IsSelected() const noexcept {
    return selected_;
}

template <typename Base>
void CListItemBaseUI<Base>::SetSelectedState(bool selected) noexcept {
    selected_ = selected;
    this->Invalidate();
}

template <typename Base>
bool CListItemBaseUI<Base>::IsHot() const noexcept {
    // A row is hot when the manager's hot control is the row itself or any control inside it,
    // found by walking up the parents; without a manager nothing is hot.
    if (!this->manager_) return false;
    for (CControlUI* c = this->manager_->GetHotControl(); c; c = c->GetParent()) {
        if (c == this) return true;
    }
    return false;
}

template <typename Base>
int CListItemBaseUI<Base>::GetIndex() const noexcept {
    // -1 when the row has no owner.
    return owner_ ? owner_->GetItemIndex(const_cast<CListItemBaseUI*>(this)) : -1;
}

template <typename Base>
void CListItemBaseUI<Base>::DoEvent(TEventUI& event) noexcept {
    // A disabled row skips selecting, clicking and hover repaints and hands every event to its
    // base.
    if (!this->IsEnabled()) return Base::DoEvent(event);
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
        // Both mouse buttons select. The press is remembered so that only a release following a
        // press on this row can click.
        captured_ = true;
        // Always true: a row of its owner has an index there.
        if (owner_) (void)owner_->SelectItem(owner_->GetItemIndex(this), true);
        return;
    case UIEVENT_BUTTONUP:
        if (captured_) {
            captured_ = false;
            // A release outside the row's rectangle only ends the press, with no "itemclick".
            if (PtInRect(&this->GetPos(), event.ptMouse) && this->manager_) {
                this->manager_->SendNotify(this, DUI_MSGTYPE_ITEMCLICK);
            }
        }
        return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
        // Hovering only repaints; the hot colour itself is chosen in PaintBkColor through IsHot.
        this->Invalidate();
        return;
    default:
        Base::DoEvent(event);
    }
}

template <typename Base>
void CListItemBaseUI<Base>::PaintBkColor(HDC dc) noexcept {
    DWORD color = this->GetBkColor();
    // Order of precedence: the row's own colour, then the owner's selected colour while selected,
    // then its hot colour while hovered, then the plain item colour, which may be 0.
    if (!color && owner_) {
        if (selected_ && owner_->GetItemSelectedBkColor()) color = owner_->GetItemSelectedBkColor();
        else if (IsHot() && owner_->GetItemHotBkColor()) color = owner_->GetItemHotBkColor();
        else color = owner_->GetItemBkColor();
    }
    const SIZE round = this->GetBorderRound();
    // The corner radii are scaled by the manager's DPI before filling.
    Render::FillColor(dc, this->rcItem_, color, {this->Scale(round.cx), this->Scale(round.cy)});
}

// These explicit instantiations emit both row bases here, matching the extern declarations in the
// header.
template class CListItemBaseUI<CControlUI>;
template class CListItemBaseUI<CHorizontalLayoutUI>;

// --- the two row kinds --------------------------------------------------------

const wchar_t* CListElementUI::GetClass() const noexcept { return L"ListElement"; }

void* CListElementUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"ListElement") == 0 ? this : CListItemBaseUI::GetInterface(name);
}

const wchar_t* CListContainerElementUI::GetClass() const noexcept { return L"ListContainerElement"; }

void* CListContainerElementUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"ListContainerElement") == 0 ? this : CListItemBaseUI::GetInterface(name);
}

}  // namespace DuiLib
