// CProgressUI: a horizontal bar filled from the left in proportion to its
// value between minimum and maximum.
#pragma once

#include "duilib/LabelUI.h"

namespace DuiLib {

class DUILIB_API CProgressUI : public CLabelUI {
public:
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    int GetMinValue() const noexcept { return min_; }
    int GetMaxValue() const noexcept { return max_; }
    void SetMinValue(int value) noexcept;
    void SetMaxValue(int value) noexcept;
    int GetValue() const noexcept { return value_; }
    // Clamped to the range.
    virtual void SetValue(int value) noexcept;
    void SetForeColor(DWORD argb) noexcept { foreColor_ = argb; }
    void SetForeImage(const std::wstring& attr) noexcept;

    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;

protected:
    void PaintStatusImage(HDC dc) noexcept override;
    // The filled part of `track`.
    RECT FilledRect(const RECT& track) const noexcept;

    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    DWORD foreColor_ = 0;
    std::wstring foreImage_;
};

}  // namespace DuiLib
