// CButtonUI: a label that reacts to the mouse and the keyboard and raises
// "click". It has a look per state: normal, hot (under the mouse), pushed
// and disabled, each an image and/or a background and text colour.
#pragma once

#include "duilib/LabelUI.h"

namespace DuiLib {

class DUILIB_API CButtonUI : public CLabelUI {
public:
    CButtonUI();
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    void SetNormalImage(const std::wstring& attr);
    void SetHotImage(const std::wstring& attr);
    void SetPushedImage(const std::wstring& attr);
    void SetDisabledImage(const std::wstring& attr);
    const std::wstring& GetNormalImage() const { return normalImage_; }
    const std::wstring& GetHotImage() const { return hotImage_; }
    const std::wstring& GetPushedImage() const { return pushedImage_; }
    bool IsHot() const { return hot_; }
    bool IsPushed() const { return pushed_; }

    bool Activate() override;
    void SetEnabled(bool enabled = true) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoEvent(TEventUI& event) override;

protected:
    void PaintBkColor(HDC dc) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;
    void PaintBorder(HDC dc) override;

    bool hot_ = false;
    bool pushed_ = false;
    bool captured_ = false;

private:
    std::wstring normalImage_, hotImage_, pushedImage_, disabledImage_, focusedImage_;
    DWORD hotBkColor_ = 0, pushedBkColor_ = 0, disabledBkColor_ = 0;
    DWORD hotTextColor_ = 0, pushedTextColor_ = 0;
    DWORD hotBorderColor_ = 0;
};

}  // namespace DuiLib
