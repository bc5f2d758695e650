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
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    const std::wstring& GetGroup() const { return group_; }
    void SetGroup(const std::wstring& group);
    bool IsSelected() const { return selected_; }
    void Selected(bool selected, bool notify = false);

    void SetSelectedImage(const std::wstring& attr);
    void SetSelectedBkColor(DWORD argb) { selectedBkColor_ = argb; }

    bool Activate() override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

protected:
    void PaintBkColor(HDC dc) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;

private:
    std::wstring group_;
    bool selected_ = false;
    std::wstring selectedImage_, selectedHotImage_;
    DWORD selectedBkColor_ = 0, selectedHotBkColor_ = 0, selectedTextColor_ = 0;
};

class DUILIB_API CCheckBoxUI : public COptionUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
    bool IsChecked() const { return IsSelected(); }
    void SetCheck(bool check, bool notify = false) { Selected(check, notify); }
};

}  // namespace DuiLib
