/*
 * Passes the floating bar's keys and clicks to the canvas: Escape is swallowed, and each named
 * button calls one canvas action, only while the canvas shows the cut-out page.
 */
#include "app/canvas/DrawPanelTool.h"

#include "app/canvas/DrawPanel.h"

LRESULT CDrawPanelTool::OnDialogKey(WPARAM key) { return key == VK_ESCAPE ? TRUE : FALSE; }

void CDrawPanelTool::OnClickControl(DuiLib::TNotifyUI& msg) {
    // A click with no sender, or one on any other page, does nothing.
    if (!canvas_ || canvas_->GetPage() != canvas::kPageCutout || !msg.pSender) return;
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"optMover") {
        // The click comes before the option toggles: unchecked means pan
        // mode is being turned on.
        auto* option = static_cast<DuiLib::COptionUI*>(msg.pSender->GetInterface(L"Option"));
        canvas_->ApplyPanMode(option && !option->IsSelected());
    } else if (name == L"btnZoomIn") {
        canvas_->ZoomIn();
    } else if (name == L"btnZoomOut") {
        canvas_->ZoomOut();
    } else if (name == L"btnRatioOne") {
        canvas_->ZoomToFit();
    }
}
