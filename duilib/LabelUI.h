// CLabelUI: text in a font of the window's font table, plain or with the
// markup tags of Render.h ("showhtml").
#pragma once

#include "duilib/ControlUI.h"

namespace DuiLib {

class DUILIB_API CLabelUI : public CControlUI {
public:
    CLabelUI();
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    void SetText(const std::wstring& text) override;
    void SetTextColor(DWORD argb);
    DWORD GetTextColor() const { return textColor_; }
    void SetDisabledTextColor(DWORD argb) { disabledTextColor_ = argb; }
    void SetFont(int index);
    int GetFont() const { return font_; }
    // DT_* flags for the text's alignment.
    void SetTextStyle(UINT style);
    UINT GetTextStyle() const { return textStyle_; }
    void SetTextPadding(const RECT& rc);
    const RECT& GetTextPadding() const { return textPadding_; }
    void SetShowHtml(bool show = true);
    bool IsShowHtml() const { return showHtml_; }
    // Width and height of the text in device pixels when laid out in `width`.
    SIZE MeasureText(int width);

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    SIZE EstimateSize(SIZE available) override;
    void SetPos(RECT rc) override;

protected:
    void PaintText(HDC dc) override;
    void PaintTextIn(HDC dc, DWORD color, const std::wstring& text);

private:
    DWORD textColor_ = 0;
    DWORD disabledTextColor_ = 0;
    int font_ = -1;
    UINT textStyle_ = DT_VCENTER | DT_SINGLELINE;
    RECT textPadding_{};
    bool showHtml_ = false;
    bool autoHeight_ = false;
    int measuredWidth_ = -1;  // width the automatic height was measured for
};

// Multi-line text that grows to the height of its content.
class DUILIB_API CTextUI : public CLabelUI {
public:
    CTextUI();
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
};

}  // namespace DuiLib
