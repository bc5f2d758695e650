// CButtonUI: a label that reacts to the mouse and the keyboard and raises
// "click". It has a look per state: normal, hot (under the mouse), pushed
// and disabled, each an image and/or a background and text colour.
#pragma once

#include "duilib/LabelUI.h"

namespace DuiLib {

class DUILIB_API CButtonUI : public CLabelUI {
public:
    CButtonUI() noexcept;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    void SetNormalImage(const std::wstring& attr) noexcept;
    void SetHotImage(const std::wstring& attr) noexcept;
    void SetPushedImage(const std::wstring& attr) noexcept;
    void SetDisabledImage(const std::wstring& attr) noexcept;
    const std::wstring& GetNormalImage() const noexcept { return normalImage_; }
    const std::wstring& GetHotImage() const noexcept { return hotImage_; }
    const std::wstring& GetPushedImage() const noexcept { return pushedImage_; }
    bool IsHot() const noexcept { return hot_; }
    bool IsPushed() const noexcept { return pushed_; }

    bool Activate() noexcept override;
    void SetEnabled(bool enabled = true) noexcept override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;
    void DoEvent(TEventUI& event) noexcept override;

protected:
    void PaintBkColor(HDC dc) noexcept override;
    void PaintStatusImage(HDC dc) noexcept override;
    void PaintText(HDC dc) noexcept override;
    void PaintBorder(HDC dc) noexcept override;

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
