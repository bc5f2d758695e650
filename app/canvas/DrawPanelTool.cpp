#include "app/canvas/DrawPanelTool.h"

#include "app/canvas/DrawPanel.h"
#include "app/ui/HandlerGuard.h"

UINT CDrawPanelTool::GetClassStyle() const noexcept {
    return CS_SAVEBITS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
}

std::wstring CDrawPanelTool::GetSkinFile() noexcept {
    return RunHandler(L"CDrawPanelTool::GetSkinFile", std::wstring(), [] { return std::wstring(L"dlg_tool.xml"); });
}

LRESULT CDrawPanelTool::ResponseDefaultKeyEvent(WPARAM wParam) noexcept {
    return wParam == VK_ESCAPE ? TRUE : FALSE;
}

LRESULT CDrawPanelTool::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept {
    handled = false;
    if (msg == WM_ACTIVATE && canvas_) canvas_->StackToolWindow(canvas::ActivationGoesTo(GetHWND(), wParam, lParam));
    return 0;
}

void CDrawPanelTool::OnClick(DuiLib::TNotifyUI& msg) noexcept {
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
