// CSliderUI: a progress bar with a thumb the user drags or clicks to. Every
// change made by the user raises "valuechanged" (which the control's notify
// handlers see first); SetValue from code raises it only when asked to.
#pragma once

#include "duilib/ProgressUI.h"

namespace DuiLib {

class DUILIB_API CSliderUI : public CProgressUI {
public:
    CSliderUI();
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    void SetValue(int value) override { SetValue(value, false); }
    void SetValue(int value, bool notify);
    // Thumb size in 96-DPI pixels.
    void SetThumbSize(SIZE size) { thumbSize_ = size; }
    RECT GetThumbRect() const;

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoEvent(TEventUI& event) override;

protected:
    void PaintBkColor(HDC dc) override;
    void PaintStatusImage(HDC dc) override;

private:
    RECT TrackRect() const;
    int ValueAt(int x) const;

    SIZE thumbSize_{14, 14};
    int trackHeight_ = 4;
    DWORD thumbColor_ = 0xFFFFFFFF;
    DWORD thumbBorderColor_ = 0xFF808080;
    std::wstring thumbImage_, thumbHotImage_;
    bool dragging_ = false;
    bool thumbHot_ = false;
};

}  // namespace DuiLib
