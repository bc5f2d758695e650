// CSliderUI: a progress bar with a thumb the user drags or clicks to. Every
// change made by the user raises "valuechanged" (which the control's notify
// handlers see first); SetValue from code raises it only when asked to.
#pragma once

#include "duilib/ProgressUI.h"

namespace DuiLib {

class DUILIB_API CSliderUI : public CProgressUI {
public:
    CSliderUI() noexcept;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    void SetValue(int value) noexcept override { SetValue(value, false); }
    void SetValue(int value, bool notify) noexcept;
    // Thumb size in 96-DPI pixels.
    void SetThumbSize(SIZE size) noexcept { thumbSize_ = size; }
    RECT GetThumbRect() const noexcept;

    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;
    void DoEvent(TEventUI& event) noexcept override;

protected:
    void PaintBkColor(HDC dc) noexcept override;
    void PaintStatusImage(HDC dc) noexcept override;

private:
    RECT TrackRect() const noexcept;
    int ValueAt(int x) const noexcept;

    SIZE thumbSize_{14, 14};
    int trackHeight_ = 4;
    DWORD thumbColor_ = 0xFFFFFFFF;
    DWORD thumbBorderColor_ = 0xFF808080;
    std::wstring thumbImage_, thumbHotImage_;
    bool dragging_ = false;
    bool thumbHot_ = false;
};

}  // namespace DuiLib
