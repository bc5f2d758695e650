// CDrawPanelTool: the small floating bar of page 0 over the canvas's bottom
// right: pan mode (optMover), zoom in and out, and fit (btnRatioOne). The
// canvas creates it on demand, owns it and places it (CDrawPanel::
// ShowToolWindow); every button acts on page 0 only.
#pragma once

#include "duilib/UIlib.h"

#include <string>

class CDrawPanel;

class CDrawPanelTool : public DuiLib::WindowImplBase {
public:
    explicit CDrawPanelTool(CDrawPanel& canvas) noexcept : canvas_(&canvas) {}

    const wchar_t* GetWindowClassName() const noexcept override { return L"SnipveraDlg"; }
    UINT GetClassStyle() const noexcept override;  // CS_SAVEBITS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW
    std::wstring GetSkinFile() noexcept override;
    // Escape is consumed, so that it does not close the bar.
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) noexcept override;
    void OnClick(DuiLib::TNotifyUI& msg) noexcept override;
    // WM_ACTIVATE restacks the window (CDrawPanel::StackToolWindow).
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept override;

private:
    CDrawPanel* canvas_;  // not owned; it owns this window
};
