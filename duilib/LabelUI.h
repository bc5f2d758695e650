// CLabelUI: text in a font of the window's font table, plain or with the
// markup tags of Render.h ("showhtml").
#pragma once

#include "duilib/ControlUI.h"

namespace DuiLib {

class DUILIB_API CLabelUI : public CControlUI {
public:
    CLabelUI() noexcept;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    void SetText(const std::wstring& text) noexcept override;
    void SetTextColor(DWORD argb) noexcept;
    DWORD GetTextColor() const noexcept { return textColor_; }
    void SetDisabledTextColor(DWORD argb) noexcept { disabledTextColor_ = argb; }
    void SetFont(int index) noexcept;
    int GetFont() const noexcept { return font_; }
    // DT_* flags for the text's alignment.
    void SetTextStyle(UINT style) noexcept;
    UINT GetTextStyle() const noexcept { return textStyle_; }
    void SetTextPadding(const RECT& rc) noexcept;
    const RECT& GetTextPadding() const noexcept { return textPadding_; }
    void SetShowHtml(bool show = true) noexcept;
    bool IsShowHtml() const noexcept { return showHtml_; }
    // Width and height of the text in device pixels when laid out in `width`.
    SIZE MeasureText(int width) noexcept;

    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;
    SIZE EstimateSize(SIZE available) noexcept override;
    void SetPos(RECT rc) noexcept override;

protected:
    void PaintText(HDC dc) noexcept override;
    void PaintTextIn(HDC dc, DWORD color, const std::wstring& text) noexcept;

    bool autoHeight_ = false;  // the height follows the text

private:
    DWORD textColor_ = 0;
    DWORD disabledTextColor_ = 0;
    int font_ = -1;
    UINT textStyle_ = DT_VCENTER | DT_SINGLELINE;
    RECT textPadding_{};
    bool showHtml_ = false;
    int measuredWidth_ = -1;  // width the automatic height was measured for
};

// Multi-line text that grows to the height of its content.
class DUILIB_API CTextUI : public CLabelUI {
public:
    CTextUI() noexcept;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;
};

}  // namespace DuiLib
