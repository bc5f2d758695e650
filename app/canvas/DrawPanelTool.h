// CDrawPanelTool: the small floating bar of page 0 over the canvas's bottom
// right: pan mode (optMover), zoom in and out, and fit (btnRatioOne). The
// canvas creates it on demand as a child window beside itself, owns it and
// places it (CDrawPanel::ShowToolWindow); every button acts on page 0 only.
#pragma once

#include "app/ui/MyBaseWindow.h"

class CDrawPanel;

class CDrawPanelTool : public CGuardedWindow {
public:
    explicit CDrawPanelTool(CDrawPanel& canvas) noexcept : CGuardedWindow(L"CDrawPanelTool"), canvas_(&canvas) {}

    const wchar_t* GetWindowClassName() const noexcept override { return kDialogClassName; }
    UINT GetClassStyle() const noexcept override { return kDialogClassStyle; }
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_tool.xml"; }

protected:
    // Escape is consumed, so that it does not close the bar.
    LRESULT OnDialogKey(WPARAM key) override;
    void OnClickControl(DuiLib::TNotifyUI& msg) override;

private:
    CDrawPanel* canvas_;  // not owned; it owns this window
};
