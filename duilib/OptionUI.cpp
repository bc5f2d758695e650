/*
 * Implements the selectable button and its check-box form. Group membership lives in the paint
 * manager's per-window group lists: an option joins when it gets a manager or a group name, and
 * leaves when either changes or it is destroyed. Selected keeps one option selected per group by
 * unselecting the others, reports real changes to the manager and repaints. Activate turns a click
 * into selecting (grouped) or toggling (ungrouped). The paint overrides use the selected colours,
 * images and text colour while selected.
 */
#include "duilib/OptionUI.h"

#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/Render.h"

#include "core/base/Log.h"

namespace DuiLib {

COptionUI::~COptionUI() {
    // Leaving the group keeps the manager's list free of a pointer to the destroyed option.
    if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
}

const wchar_t* COptionUI::GetClass() const noexcept { return L"Option"; }

void* COptionUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"Option") == 0 ? this : CButtonUI::GetInterface(name);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) noexcept {
    // Moving to another manager first leaves the old manager's group. join is worked out before
    // the base call because that call replaces manager_.
    if (manager_ && manager_ != manager && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
    const bool join = manager && manager != manager_;
    CButtonUI::SetManager(manager, parent, init);
    if (join && !group_.empty()) {
        manager->AddOptionGroup(group_, this);
        // An option that was already selected before joining runs Selected again, so the group's
        // other members are unselected.
        if (selected_) Selected(true);
    }
}

void COptionUI::SetGroup(const std::wstring& group) noexcept try {
    if (group == group_) return;
    if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
    group_ = group;
    if (manager_ && !group_.empty()) manager_->AddOptionGroup(group_, this);
    // Reapplying the current state after a group change unselects any other selected member of the
    // new group.
    Selected(selected_);
} catch (...) {
    LogCurrentException(L"COptionUI::SetGroup");
}

void COptionUI::Selected(bool selected, bool notify) noexcept {
    // changed is taken before the assignment. The group sweep runs even when the option was
    // already selected, so a repeated Selected(true) still clears the others.
    const bool changed = selected != selected_;
    selected_ = selected;
    if (selected_ && manager_ && !group_.empty()) {
        for (COptionUI* other : manager_->GetOptionGroup(group_)) {
            // Each other member gets Selected(false), which skips the sweep and, with notify left
            // false, sends no "selectchanged".
            if (other != this && other->IsSelected()) other->Selected(false);
        }
    }
    // Only real changes are reported to the manager.
    if (changed && manager_) manager_->NoteStateChange();
    Invalidate();
    if (changed && notify) Notify(DUI_MSGTYPE_SELECTCHANGED);
}

bool COptionUI::Activate() noexcept {
    if (!CButtonUI::Activate()) return false;
    if (!group_.empty()) {
        // A grouped option only selects on a click, so clicking the selected one changes nothing;
        // an ungrouped one flips and notifies.
        if (!selected_) Selected(true, true);
    } else {
        Selected(!selected_, true);
    }
    return true;
}

void COptionUI::SetSelectedImage(const std::wstring& attr) noexcept try {
    selectedImage_ = attr;
    Invalidate();
} catch (...) {
    LogCurrentException(L"COptionUI::SetSelectedImage");
}

void COptionUI::SetAttribute(const std::wstring& name, const std::wstring& value) noexcept try {
    const wchar_t* v = value.c_str();
    if (name == L"group") SetGroup(value);
    else if (name == L"selected") Selected(Parse::Bool(v));
    else if (name == L"selectedimage") SetSelectedImage(value);
    else if (name == L"selectedhotimage") selectedHotImage_ = value;
    else if (name == L"selectedbkcolor") selectedBkColor_ = Parse::Color(v);
    else if (name == L"selectedhotbkcolor") selectedHotBkColor_ = Parse::Color(v);
    else if (name == L"selectedtextcolor") selectedTextColor_ = Parse::Color(v);
    else CButtonUI::SetAttribute(name, value);
} catch (...) {
    LogCurrentException(L"COptionUI::SetAttribute");
}

void COptionUI::PaintBkColor(HDC dc) noexcept {
    if (selected_ && (selectedBkColor_ || selectedHotBkColor_)) {
        // The selected colours apply only when at least one is set. When hot with a hot colour
        // set, that colour is used; otherwise the plain selected colour is, which may be 0 when
        // only the hot colour was given.
        const DWORD color = (hot_ && selectedHotBkColor_) ? selectedHotBkColor_ : selectedBkColor_;
        const SIZE round = GetBorderRound();
        Render::FillColor(dc, rcItem_, color, {Scale(round.cx), Scale(round.cy)});
        return;
    }
    CButtonUI::PaintBkColor(dc);
}

void COptionUI::PaintStatusImage(HDC dc) noexcept {
    if (selected_) {
        // While selected and hot, the selected hot image wins, then the selected image; with
        // neither set, the button's own images are drawn.
        if (hot_ && !selectedHotImage_.empty()) return (void)DrawImage(dc, selectedHotImage_);
        if (!selectedImage_.empty()) return (void)DrawImage(dc, selectedImage_);
    }
    CButtonUI::PaintStatusImage(dc);
}

void COptionUI::PaintText(HDC dc) noexcept {
    // A disabled selected option keeps the button's text colour.
    if (selected_ && selectedTextColor_ && IsEnabled()) return PaintTextIn(dc, selectedTextColor_, GetText());
    CButtonUI::PaintText(dc);
}

const wchar_t* CCheckBoxUI::GetClass() const noexcept { return L"CheckBox"; }

void* CCheckBoxUI::GetInterface(const wchar_t* name) noexcept {
    return wcscmp(name, L"CheckBox") == 0 ? this : COptionUI::GetInterface(name);
}

}  // namespace DuiLib
