/*
 * Containers own a list of child controls kept in paint order. They pass the paint manager and
 * visibility down to the children and may carry a vertical scroll bar. The plain container stacks
 * every child at its inner corner. The vertical and horizontal layouts share LayOut, which splits
 * one axis between fixed and stretching children, and the vertical layout runs it again when its
 * scroll bar appears or disappears. The tab layout shows only the selected child, filling the
 * inner rectangle with it. Hit tests ask the scroll bar first, then the children from the top
 * down, and the container itself last.
 */
#include "duilib/ContainerUI.h"

#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"

#include "core/base/GdiHandles.h"
#include "core/base/Log.h"

#include <algorithm>

namespace DuiLib {
namespace {

// The window's "ScrollBar" defaults on a container's bar.
void ApplyScrollBarDefaults(CScrollBarUI& bar, CPaintManagerUI& manager) noexcept {
    // Nothing is applied when the window defines no ScrollBar default.
    if (const AttributeList* defaults = manager.GetDefaultAttributeList(L"ScrollBar"))
        manager.ApplyAttributeList(bar, *defaults);
}

}  // namespace

CContainerUI::CContainerUI() noexcept = default;

// The container owns its children and deletes those it still holds.
CContainerUI::~CContainerUI() {
    for (CControlUI* item : items_) delete item;
}

const wchar_t* CContainerUI::GetClass() const noexcept { return L"Container"; }

void* CContainerUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"Container") == 0 ? this : CControlUI::GetInterface(name);
}

bool CContainerUI::Add(CControlUI* control) noexcept { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) noexcept try {
    // An index equal to the count appends. A null control or an index out of range is refused, and
    // the control is not stored.
    if (!control || index < 0 || index > GetCount()) return false;
    items_.insert(items_.begin() + index, control);
    // The last argument, init, is true only when the container is already attached to a manager.
    control->SetManager(manager_, this, manager_ != nullptr);
    // A child added to a hidden container is hidden internally as well, so it does not show while
    // its container is hidden.
    if (!IsVisible()) control->SetInternVisible(false);
    NeedUpdate();
    return true;
} catch (...) {
    LogCurrentException(L"CContainerUI::AddAt");
    return false;
}

bool CContainerUI::Remove(CControlUI* control) noexcept {
    const auto it = std::find(items_.begin(), items_.end(), control);
    if (it == items_.end()) return false;
    items_.erase(it);
    // With a manager, the control goes through ReapObjects and is left to DeleteWhenIdle instead
    // of being deleted here; without one it is deleted at once.
    if (manager_) {
        manager_->ReapObjects(control);
        manager_->DeleteWhenIdle(control);
        NeedUpdate();
    } else {
        delete control;
    }
    return true;
}

bool CContainerUI::RemoveAt(int index) noexcept {
    CControlUI* control = GetItemAt(index);
    return control && Remove(control);
}

void CContainerUI::RemoveAll() noexcept {
    while (!items_.empty()) (void)Remove(items_.back());  // a child is always removed
    if (scrollBar_) scrollBar_->SetScrollRange(0, 0);
}

CControlUI* CContainerUI::GetItemAt(int index) const noexcept {
    // Out-of-range indexes, including negative ones, give null.
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* control) const noexcept {
    const auto it = std::find(items_.begin(), items_.end(), control);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void CContainerUI::SetInset(const RECT& rc) noexcept {
    inset_ = rc;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) noexcept {
    childPadding_ = padding;
    NeedUpdate();
}

void CContainerUI::EnableScrollBar(bool enable) noexcept try {
    // Does nothing when the bar is already in the requested state.
    if (enable == (scrollBar_ != nullptr)) return;
    if (enable) {
        scrollBar_ = std::make_unique<CScrollBarUI>(this);
        // The bar starts hidden; UpdateScrollBar shows it only once the content is taller than the
        // page.
        scrollBar_->SetVisible(false);
        if (manager_) {
            // The defaults are applied here only when the container is already attached. Otherwise
            // SetManager applies them on the first attach.
            ApplyScrollBarDefaults(*scrollBar_, *manager_);
            scrollBar_->SetManager(manager_, this);
        }
    } else {
        if (manager_) manager_->ReapObjects(scrollBar_.get());
        scrollBar_.reset();
    }
    NeedUpdate();
} catch (...) {
    LogCurrentException(L"CContainerUI::EnableScrollBar");
}

int CContainerUI::GetScrollPos() const noexcept { return scrollBar_ ? scrollBar_->GetScrollPos() : 0; }
int CContainerUI::GetScrollRange() const noexcept { return scrollBar_ ? scrollBar_->GetScrollRange() : 0; }

void CContainerUI::SetScrollPos(int pos) noexcept {
    if (!scrollBar_) return;
    // Re-running the virtual SetPos on the same rectangle moves the children to the new offset.
    scrollBar_->SetScrollPos(pos);
    SetPos(rcItem_);
    Invalidate();
}

void CContainerUI::EnsureVisible(CControlUI* control) noexcept {
    if (!scrollBar_ || !control) return;
    const RECT inner = InnerRect();
    const RECT& rc = control->GetPos();
    // Scrolls by exactly the overhang. With an inner top of 100 and a child top of 80, the
    // position goes back by 20. A child sticking out at the top wins over one sticking out at the
    // bottom.
    if (rc.top < inner.top) SetScrollPos(GetScrollPos() - (inner.top - rc.top));
    else if (rc.bottom > inner.bottom) SetScrollPos(GetScrollPos() + (rc.bottom - inner.bottom));
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) noexcept {
    for (CControlUI* item : items_) item->SetManager(manager, this, init);
    if (scrollBar_) {
        // The base SetManager runs last, so manager_ still holds the old value here. The defaults
        // are therefore applied only when a manager is first attached, never again on a re-attach.
        if (manager && !manager_) ApplyScrollBarDefaults(*scrollBar_, *manager);
        scrollBar_->SetManager(manager, this, init);
    }
    CControlUI::SetManager(manager, parent, init);
}

CControlUI* CContainerUI::FindControl(FindProc proc, void* data, UINT flags) noexcept {
    // A hidden container hides its whole subtree from visible searches.
    if ((flags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if (flags & UIFIND_HITTEST) {
        if (!PtInRect(&rcItem_, *static_cast<POINT*>(data))) return nullptr;
        // With mousechild off, a hit inside the container lands on the container itself and never
        // on a child.
        if (!mouseChild_) return CControlUI::FindControl(proc, data, flags);
    }
    // The scroll bar is asked before the children, because it lies over them.
    if (scrollBar_ && scrollBar_->IsVisible()) {
        if (CControlUI* found = scrollBar_->FindControl(proc, data, flags)) return found;
    }
    if (flags & UIFIND_HITTEST) {
        const RECT inner = InnerRect();
        const bool inside = PtInRect(&inner, *static_cast<POINT*>(data));
        // Children painted last lie on top: ask them first.
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
            // Points outside the inner rectangle, in the inset or over the bar, can reach only
            // floating children.
            if (!inside && !(*it)->IsFloat()) continue;
            if (CControlUI* found = (*it)->FindControl(proc, data, flags)) return found;
        }
    } else {
        for (CControlUI* item : items_) {
            if (CControlUI* found = item->FindControl(proc, data, flags)) return found;
        }
    }
    // The container itself answers last, when no child matched.
    return CControlUI::FindControl(proc, data, flags);
}

void CContainerUI::SetVisible(bool visible) noexcept {
    const bool was = IsVisible();
    CControlUI::SetVisible(visible);
    // Children are told only when the container's own visibility actually changed.
    if (was == IsVisible()) return;
    for (CControlUI* item : items_) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) noexcept {
    CControlUI::SetInternVisible(visible);
    for (CControlUI* item : items_) item->SetInternVisible(IsVisible());
}

RECT CContainerUI::InnerRect() const noexcept {
    // The inset is DPI-scaled, and a visible bar's width is taken off the right. Width and height
    // are clamped at zero: a container 100 wide with left and right insets of 60 gets right equal
    // to left.
    const RECT inset = Scale(inset_);
    RECT rc{rcItem_.left + inset.left, rcItem_.top + inset.top, rcItem_.right - inset.right,
            rcItem_.bottom - inset.bottom};
    if (scrollBar_ && scrollBar_->IsVisible()) rc.right -= Scale(scrollBar_->GetFixedWidth());
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

void CContainerUI::PlaceFloat(CControlUI* child) noexcept {
    const RECT pos = Scale(child->GetFloatPos());
    // A floating position is relative to the container's top-left corner. At scale 1, {10,5,50,25}
    // in a container at (200,100) gives {210,105,250,125}.
    child->SetPos({rcItem_.left + pos.left, rcItem_.top + pos.top, rcItem_.left + pos.right,
                   rcItem_.top + pos.bottom});
}

bool CContainerUI::UpdateScrollBar(int contentHeight) noexcept {
    if (!scrollBar_) return false;
    const RECT inner = InnerRect();
    const int page = inner.bottom - inner.top;
    // Returns whether the bar's visibility flipped, because that changes the inner width and calls
    // for another layout.
    const bool need = contentHeight > page;
    const bool changed = need != scrollBar_->IsVisible();
    scrollBar_->SetVisible(need);
    // The range is the overhang: content 500 on a page of 300 gives a range of 200.
    scrollBar_->SetScrollRange(need ? contentHeight - page : 0, page);
    if (need) {
        const RECT inset = Scale(GetInset());
        const int width = Scale(scrollBar_->GetFixedWidth());
        // The bar sits at the right edge inside the inset and spans the full height between the
        // top and bottom insets.
        scrollBar_->SetPos({rcItem_.right - inset.right - width, rcItem_.top + inset.top, rcItem_.right - inset.right,
                            rcItem_.bottom - inset.bottom});
    }
    return changed;
}

void CContainerUI::SetPos(RECT rc) noexcept {
    CControlUI::SetPos(rc);
    const RECT inner = InnerRect();
    const SIZE available{inner.right - inner.left, inner.bottom - inner.top};
    for (CControlUI* child : items_) {
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            PlaceFloat(child);
            continue;
        }
        const RECT pad = Scale(child->GetPadding());
        const SIZE size = child->EstimateSize(available);
        // An estimate of 0 on an axis means the child fills what its padding leaves. Every child
        // starts at the inner corner, so children overlap.
        const int w = size.cx ? size.cx : available.cx - pad.left - pad.right;
        const int h = size.cy ? size.cy : available.cy - pad.top - pad.bottom;
        child->SetPos({inner.left + pad.left, inner.top + pad.top, inner.left + pad.left + w, inner.top + pad.top + h});
    }
}

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept {
    if (name == L"inset") SetInset(Parse::Rect(value.c_str()));
    else if (name == L"childpadding") SetChildPadding(Parse::Int(value.c_str()));
    else if (name == L"mousechild") SetMouseChildEnabled(Parse::Bool(value.c_str()));
    else if (name == L"vscrollbar") EnableScrollBar(Parse::Bool(value.c_str()));
    else CControlUI::SetAttribute(name, value);
}

void CContainerUI::DoPaint(HDC dc, const RECT& rcPaint) noexcept {
    RECT rcTemp;
    // Nothing is painted when the dirty area misses the container; rcTemp is the part that
    // overlaps.
    if (!IntersectRect(&rcTemp, &rcPaint, &rcItem_)) return;
    CControlUI::DoPaint(dc, rcPaint);
    const RECT inner = InnerRect();
    RECT clip;
    if (IntersectRect(&clip, &rcTemp, &inner)) {
        const core::SavedDcState saved(dc);
        // Children that are not floating are clipped to the overlap of the dirty area and the
        // inner rectangle, so they never paint over the inset or the bar.
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        for (CControlUI* child : items_) {
            if (!child->IsVisible() || child->IsFloat()) continue;
            child->DoPaint(dc, clip);
        }
    }
    // Floating children may lie anywhere inside the container.
    for (CControlUI* child : items_) {
        if (child->IsVisible() && child->IsFloat()) child->DoPaint(dc, rcTemp);
    }
    // The scroll bar is painted last, on top of the children.
    if (scrollBar_ && scrollBar_->IsVisible()) scrollBar_->DoPaint(dc, rcTemp);
}

void CContainerUI::DoEvent(TEventUI& event) noexcept {
    if (event.Type == UIEVENT_SCROLLWHEEL && scrollBar_ && scrollBar_->IsVisible()) {
        // The high word of wParam is the signed wheel delta. One forward notch (WHEEL_DELTA) moves
        // the view up 48 pixels at 100% scale.
        const int delta = static_cast<short>(HIWORD(event.wParam));
        SetScrollPos(GetScrollPos() - Scale(48) * delta / WHEEL_DELTA);
        return;
    }
    CControlUI::DoEvent(event);
}

// --- vertical layout -------------------------------------------------------

const wchar_t* CVerticalLayoutUI::GetClass() const noexcept { return L"VerticalLayout"; }

void* CVerticalLayoutUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"VerticalLayout") == 0 ? this : CContainerUI::GetInterface(name);
}

namespace {

// Splits `length` along one axis among children; `vertical` picks the axis.
// Returns the content length (0 when the children could not be laid out).
int LayOut(std::vector<CControlUI*>& items, const RECT& inner, int childPadding, int scroll, bool vertical,
           CPaintManagerUI* manager) noexcept try {
    // The first pass totals what is fixed: paddings, fixed sizes, the minimums of stretching
    // children and the gaps between children. The second pass shares what is left among the
    // stretching children.
    const CDPI* dpi = manager ? manager->GetDPIObj() : nullptr;
    auto S = [dpi](int v) { return dpi ? dpi->Scale(v) : v; };
    const SIZE available{inner.right - inner.left, inner.bottom - inner.top};
    const int length = vertical ? available.cy : available.cx;
    int fixed = 0, stretch = 0, count = 0;
    std::vector<SIZE> sizes(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        CControlUI* c = items[i];
        if (!c->IsVisible() || c->IsFloat()) continue;
        sizes[i] = c->EstimateSize(available);
        const RECT pad = dpi ? dpi->Scale(c->GetPadding()) : c->GetPadding();
        fixed += vertical ? pad.top + pad.bottom : pad.left + pad.right;
        const int own = vertical ? sizes[i].cy : sizes[i].cx;
        if (own == 0) {
            ++stretch;
            fixed += S(vertical ? c->GetMinHeight() : c->GetMinWidth());
        } else {
            fixed += own;
        }
        ++count;
    }
    if (count > 1) fixed += S(childPadding) * (count - 1);
    int spare = std::max(length - fixed, 0);
    // Starting at the inner edge minus the scroll offset shifts the whole content up as it
    // scrolls.
    int position = (vertical ? inner.top : inner.left) - scroll;
    int remaining = stretch;
    for (size_t i = 0; i < items.size(); ++i) {
        CControlUI* c = items[i];
        if (!c->IsVisible() || c->IsFloat()) continue;
        const RECT pad = dpi ? dpi->Scale(c->GetPadding()) : c->GetPadding();
        int own = vertical ? sizes[i].cy : sizes[i].cx;
        const int minimum = S(vertical ? c->GetMinHeight() : c->GetMinWidth());
        const int maximum = S(vertical ? c->GetMaxHeight() : c->GetMaxWidth());
        if (own == 0) {
            // Each stretching child gets an even share of what is left, plus its minimum, capped
            // at its maximum; only the part above the minimum leaves the pool. With 200 spare and
            // two stretching children whose minimum is 0, and the first capped at 50, the first
            // gets 50 and the second 150.
            int share = remaining > 0 ? spare / remaining : 0;
            share = std::min(share + minimum, maximum);
            own = share;
            spare -= share - minimum;
            --remaining;
        }
        int across = vertical ? sizes[i].cx : sizes[i].cy;
        const int room = vertical ? available.cx - pad.left - pad.right : available.cy - pad.top - pad.bottom;
        // An estimate of 0 across the axis fills the room the child's padding leaves.
        if (across == 0) across = room;
        if (vertical) {
            const int top = position + pad.top;
            c->SetPos({inner.left + pad.left, top, inner.left + pad.left + across, top + own});
            position = top + own + pad.bottom + S(childPadding);
        } else {
            const int left = position + pad.left;
            c->SetPos({left, inner.top + pad.top, left + own, inner.top + pad.top + across});
            position = left + own + pad.right + S(childPadding);
        }
    }
    // Takes back the scroll offset and the trailing gap. Two children 40 high with a gap of 10 end
    // at position 100, which gives 90.
    return count ? position + scroll - S(childPadding) - (vertical ? inner.top : inner.left) : 0;
} catch (...) {
    LogCurrentException(L"LayOut");
    // A failed allocation gives 0, as if the content were empty.
    return 0;
}

}  // namespace

void CVerticalLayoutUI::SetPos(RECT rc) noexcept {
    CControlUI::SetPos(rc);
    int content = LayOut(items_, InnerRect(), GetChildPadding(), GetScrollPos(), true, manager_);
    // Showing or hiding the bar changes the inner width, so the children are laid out once more
    // with the new rectangle.
    if (UpdateScrollBar(content)) {
        content = LayOut(items_, InnerRect(), GetChildPadding(), GetScrollPos(), true, manager_);
        UpdateScrollBar(content);
    }
    // Pulls the view back when the content shrank below the current offset; SetScrollPos lays out
    // again at that offset.
    if (GetVerticalScrollBar() && GetScrollPos() > GetScrollRange()) SetScrollPos(GetScrollRange());
    for (CControlUI* child : items_) {
        // Floating children are placed after the flow, over it.
        if (child->IsVisible() && child->IsFloat()) PlaceFloat(child);
    }
}

// --- horizontal layout -----------------------------------------------------

const wchar_t* CHorizontalLayoutUI::GetClass() const noexcept { return L"HorizontalLayout"; }

void* CHorizontalLayoutUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"HorizontalLayout") == 0 ? this : CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(RECT rc) noexcept {
    CControlUI::SetPos(rc);
    // The horizontal layout never scrolls: the offset is 0 and no scroll bar is updated.
    LayOut(items_, InnerRect(), GetChildPadding(), 0, false, manager_);
    for (CControlUI* child : items_) {
        if (child->IsVisible() && child->IsFloat()) PlaceFloat(child);
    }
}

// --- tab layout ------------------------------------------------------------

const wchar_t* CTabLayoutUI::GetClass() const noexcept { return L"TabLayout"; }

void* CTabLayoutUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"TabLayout") == 0 ? this : CContainerUI::GetInterface(name);
}

bool CTabLayoutUI::Add(CControlUI* control) noexcept { return AddAt(control, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) noexcept {
    if (!CContainerUI::AddAt(control, index)) return false;
    // The first child is selected when nothing is selected and the layout is attached. An insert
    // at or before the selected index shifts the index, so the same child stays selected.
    if (curSel_ == -1 && manager_) curSel_ = 0;
    else if (index <= curSel_) ++curSel_;
    ShowSelected();
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) noexcept {
    // The index must be taken before the base call removes the control.
    const int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control)) return false;
    // Removing a child before the selected one shifts the index down. Removing the selected child
    // selects the next one, or the new last one when it was last: with 3 children and the third
    // selected, the selection becomes 1.
    if (index < curSel_ || curSel_ >= GetCount()) --curSel_;
    // Falls back to the first child when the index went negative but children remain.
    if (curSel_ < 0 && GetCount() > 0) curSel_ = 0;
    ShowSelected();
    return true;
}

void CTabLayoutUI::RemoveAll() noexcept {
    CContainerUI::RemoveAll();
    curSel_ = -1;
}

void CTabLayoutUI::DoInit() noexcept {
    curSel_ = -1;
    // The selectedid value is clamped to the children there are: 5 with 3 children gives 2, and a
    // negative value gives 0.
    if (GetCount() > 0) curSel_ = std::clamp(initialSel_, 0, GetCount() - 1);
    ShowSelected();
}

void CTabLayoutUI::ShowSelected() noexcept {
    // Every child except the selected one is hidden; with -1, all of them are.
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == curSel_);
    NeedUpdate();
}

bool CTabLayoutUI::SelectItem(int index, bool notify) noexcept {
    if (index < 0 || index >= GetCount()) return false;
    // Reselecting the current child succeeds and raises no notification.
    if (index == curSel_) return true;
    const int old = curSel_;
    curSel_ = index;
    ShowSelected();
    // The new index goes in wParam and the old one, which may be -1, in lParam.
    if (notify) Notify(DUI_MSGTYPE_TABSELECT, static_cast<WPARAM>(curSel_), static_cast<LPARAM>(old));
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control, bool notify) noexcept {
    // A control that is not a child gives -1 and so false.
    return SelectItem(GetItemIndex(control), notify);
}

void CTabLayoutUI::SetPos(RECT rc) noexcept {
    CControlUI::SetPos(rc);
    const RECT inner = InnerRect();
    for (CControlUI* child : items_) {
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            PlaceFloat(child);
            continue;
        }
        const RECT pad = Scale(child->GetPadding());
        // Each visible child fills the inner rectangle minus its padding, whatever its estimated
        // size.
        child->SetPos({inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom});
    }
}

void CTabLayoutUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept {
    // The value is only stored here; DoInit turns it into the selection.
    if (name == L"selectedid") initialSel_ = Parse::Int(value.c_str());
    else CContainerUI::SetAttribute(name, value);
}

}  // namespace DuiLib
