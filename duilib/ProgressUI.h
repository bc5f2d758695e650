// CProgressUI: a horizontal bar filled from the left in proportion to its
// value between minimum and maximum.
#pragma once

#include "duilib/LabelUI.h"

namespace DuiLib {

class DUILIB_API CProgressUI : public CLabelUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    void SetMinValue(int value);
    void SetMaxValue(int value);
    int GetValue() const { return value_; }
    // Clamped to the range.
    virtual void SetValue(int value);
    void SetForeColor(DWORD argb) { foreColor_ = argb; }
    void SetForeImage(const std::wstring& attr) { foreImage_ = attr; }

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

protected:
    void PaintStatusImage(HDC dc) override;
    // The filled part of `track`.
    RECT FilledRect(const RECT& track) const;

    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    DWORD foreColor_ = 0;
    std::wstring foreImage_;
};

}  // namespace DuiLib
