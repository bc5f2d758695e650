#include "duilib/ListUI.h"

#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/Render.h"

namespace DuiLib {
namespace {

IListItemUI* AsItem(CControlUI* control) {
    return control ? static_cast<IListItemUI*>(control->GetInterface(L"ListItem")) : nullptr;
}

// Shared behaviour of both row kinds. Returns true when the event was used.
bool RowEvent(CControlUI* row, IListItemUI* item, bool& captured, TEventUI& event, CPaintManagerUI* manager) {
    if (!row->IsEnabled()) return false;
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN: {
        captured = true;
        CListUI* owner = item->GetOwner();
        // Always true: a row of its owner has an index there.
        if (owner) (void)owner->SelectItem(owner->GetItemIndex(row), true);
        return true;
    }
    case UIEVENT_BUTTONUP:
        if (captured) {
            captured = false;
            if (PtInRect(&row->GetPos(), event.ptMouse) && manager) {
                manager->SendNotify(row, DUI_MSGTYPE_ITEMCLICK);
            }
        }
        return true;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
        row->Invalidate();
        return true;
    default:
        return false;
    }
}

bool RowIsHot(const CControlUI* row, CPaintManagerUI* manager) {
    if (!manager) return false;
    for (CControlUI* c = manager->GetHotControl(); c; c = c->GetParent()) {
        if (c == row) return true;
    }
    return false;
}

DWORD RowColor(const CControlUI* row, const IListItemUI* item, CPaintManagerUI* manager) {
    if (row->GetBkColor()) return row->GetBkColor();
    const CListUI* owner = item->GetOwner();
    if (!owner) return 0;
    if (item->IsSelected() && owner->GetItemSelectedBkColor()) return owner->GetItemSelectedBkColor();
    if (RowIsHot(row, manager) && owner->GetItemHotBkColor()) return owner->GetItemHotBkColor();
    return owner->GetItemBkColor();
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
    if (!CVerticalLayoutUI::AddAt(control, index)) return false;
    item->SetOwner(this);
    if (curSel_ >= index) ++curSel_;
    return true;
}

bool CListUI::Remove(CControlUI* control) noexcept {
    const int index = GetItemIndex(control);
    if (index < 0) return false;
    if (index == curSel_) curSel_ = -1;
    else if (index < curSel_) --curSel_;
    if (IListItemUI* item = AsItem(control)) item->SetOwner(nullptr);
    return CVerticalLayoutUI::Remove(control);
}

void CListUI::RemoveAll() noexcept {
    curSel_ = -1;
    CVerticalLayoutUI::RemoveAll();
}

bool CListUI::SelectItem(int index, bool notify) noexcept {
    if (index >= GetCount()) return false;
    if (index == curSel_) return true;
    const int old = curSel_;
    if (IListItemUI* item = AsItem(GetItemAt(curSel_))) item->SetSelectedState(false);
    curSel_ = index;
    if (index >= 0) {
        CControlUI* row = GetItemAt(index);
        AsItem(row)->SetSelectedState(true);
        EnsureVisible(row);
        if (notify) Notify(DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(index), static_cast<LPARAM>(old));
    }
    return true;
}

void CListUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept {
    const wchar_t* v = value.c_str();
    if (name == L"itembkcolor") itemBkColor_ = Parse::Color(v);
    else if (name == L"itemhotbkcolor") itemHotBkColor_ = Parse::Color(v);
    else if (name == L"itemselectedbkcolor") itemSelectedBkColor_ = Parse::Color(v);
    else CVerticalLayoutUI::SetAttribute(name, value);
}

// --- CListElementUI --------------------------------------------------------

const wchar_t* CListElementUI::GetClass() const noexcept { return L"ListElement"; }

void* CListElementUI::GetInterface(const wchar_t* name) noexcept {
    if (wcscmp(name, L"ListItem") == 0) return static_cast<IListItemUI*>(this);
    return wcscmp(name, L"ListElement") == 0 ? this : CControlUI::GetInterface(name);
}

void CListElementUI::SetSelectedState(bool selected) noexcept {
    selected_ = selected;
    Invalidate();
}

bool CListElementUI::IsHot() const noexcept { return RowIsHot(this, manager_); }

int CListElementUI::GetIndex() const noexcept {
    return owner_ ? owner_->GetItemIndex(const_cast<CListElementUI*>(this)) : -1;
}

void CListElementUI::DoEvent(TEventUI& event) noexcept {
    if (!RowEvent(this, this, captured_, event, manager_)) CControlUI::DoEvent(event);
}

void CListElementUI::PaintBkColor(HDC dc) noexcept {
    const SIZE round = GetBorderRound();
    Render::FillColor(dc, rcItem_, RowColor(this, this, manager_), {Scale(round.cx), Scale(round.cy)});
}

// --- CListContainerElementUI -----------------------------------------------

const wchar_t* CListContainerElementUI::GetClass() const noexcept { return L"ListContainerElement"; }

void* CListContainerElementUI::GetInterface(const wchar_t* name) noexcept {
    if (wcscmp(name, L"ListItem") == 0) return static_cast<IListItemUI*>(this);
    return wcscmp(name, L"ListContainerElement") == 0 ? this : CHorizontalLayoutUI::GetInterface(name);
}

void CListContainerElementUI::SetSelectedState(bool selected) noexcept {
    selected_ = selected;
    Invalidate();
}

bool CListContainerElementUI::IsHot() const noexcept { return RowIsHot(this, manager_); }

int CListContainerElementUI::GetIndex() const noexcept {
    return owner_ ? owner_->GetItemIndex(const_cast<CListContainerElementUI*>(this)) : -1;
}

void CListContainerElementUI::DoEvent(TEventUI& event) noexcept {
    if (!RowEvent(this, this, captured_, event, manager_)) CHorizontalLayoutUI::DoEvent(event);
}

void CListContainerElementUI::PaintBkColor(HDC dc) noexcept {
    const SIZE round = GetBorderRound();
    Render::FillColor(dc, rcItem_, RowColor(this, this, manager_), {Scale(round.cx), Scale(round.cy)});
}

}  // namespace DuiLib
