// COptionUI: a button with a selected state. Options of one group (the
// "group" attribute, per window) select one at a time; an option without a
// group toggles, which is the check box (CCheckBoxUI). A user click raises
// "click" and then "selectchanged"; a change from code notifies only when
// asked to.
#pragma once

#include "duilib/ButtonUI.h"

namespace DuiLib {

class DUILIB_API COptionUI : public CButtonUI {
public:
    ~COptionUI() override;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    const std::wstring& GetGroup() const noexcept { return group_; }
    void SetGroup(const std::wstring& group) noexcept;
    bool IsSelected() const noexcept { return selected_; }
    void Selected(bool selected, bool notify = false) noexcept;

    void SetSelectedImage(const std::wstring& attr) noexcept;
    void SetSelectedBkColor(DWORD argb) noexcept { selectedBkColor_ = argb; }

    bool Activate() noexcept override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) noexcept override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;

protected:
    void PaintBkColor(HDC dc) noexcept override;
    void PaintStatusImage(HDC dc) noexcept override;
    void PaintText(HDC dc) noexcept override;

private:
    std::wstring group_;
    bool selected_ = false;
    std::wstring selectedImage_, selectedHotImage_;
    DWORD selectedBkColor_ = 0, selectedHotBkColor_ = 0, selectedTextColor_ = 0;
};

class DUILIB_API CCheckBoxUI : public COptionUI {
public:
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;
    bool IsChecked() const noexcept { return IsSelected(); }
    void SetCheck(bool check, bool notify = false) noexcept { Selected(check, notify); }
};

}  // namespace DuiLib
