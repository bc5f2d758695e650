/*
 * Makes the main window's pages and their tool panels by class name, and each control builds its
 * own skin file into itself through BuildPage. CreatePageControl makes pages with no parent. The
 * two panel pages give their builder a callback whose MakeControl goes to CreateToolPanel, so each
 * panel named in their skin is made with the page as its parent. The built root becomes the
 * container's only child.
 */
#include "app/mainframe/PageControls.h"

#include <cwchar>

using DuiLib::CControlUI;
using DuiLib::CPaintManagerUI;

namespace {

// Builds `skinFile` on `manager` and `parent` and makes its root the
// page's one child; the page stays empty when nothing could be built.
void BuildPage(DuiLib::CContainerUI& page, const wchar_t* skinFile, DuiLib::IDialogBuilderCallback* callback,
               CPaintManagerUI* manager, CControlUI* parent) noexcept {
    // A fresh builder for each page. When `callback` is not null, the builder asks it for the
    // controls named in the skin.
    DuiLib::CDialogBuilder builder;
    CControlUI* root = builder.Create(skinFile, callback, manager, parent);
    // The root is kept only if the page accepts it. Otherwise it is deleted here and RemoveAll
    // clears the page, so a null root or a failed Add leaves an empty page.
    if (root && page.Add(root)) return;
    delete root;
    page.RemoveAll();
}

// The tool panel of that name, or null.
CControlUI* CreateToolPanel(const wchar_t* className, CPaintManagerUI* manager, CControlUI* parent) {
    // Names are compared exactly, case included. Any name outside these five gives null, and both
    // callbacks return that null as they get it.
    if (wcscmp(className, L"ToolSnipveraCtrl") == 0) return new CToolSnipveraCtrlUI(manager, parent);
    if (wcscmp(className, L"ToolShadowBorderCtrl") == 0) return new CToolShadowBorderCtrlUI(manager, parent);
    if (wcscmp(className, L"ToolFilterToningCtrl") == 0) return new CToolFilterToningCtrlUI(manager, parent);
    if (wcscmp(className, L"ToolChangeBgCtrl") == 0) return new CToolChangeBgCtrlUI(manager, parent);
    if (wcscmp(className, L"ToolChangeSizeCtrl") == 0) return new CToolChangeSizeCtrlUI(manager, parent);
    return nullptr;
}

}  // namespace

// Pages are made with no parent. Panel names are not known here and give null.
CControlUI* CreatePageControl(const wchar_t* className, CPaintManagerUI* manager) {
    if (wcscmp(className, L"HomeCtrl") == 0) return new CHomeCtrlUI(manager, nullptr);
    if (wcscmp(className, L"ConverCtrl") == 0) return new CConverCtrlUI(manager, nullptr);
    if (wcscmp(className, L"BatchConverCtrl") == 0) return new CBatchConverCtrlUI(manager, nullptr);
    if (wcscmp(className, L"ImgEditCtrl") == 0) return new CImgEditCtrlUI(manager, nullptr);
    return nullptr;
}

CHomeCtrlUI::CHomeCtrlUI(CPaintManagerUI* manager, CControlUI* parent) {
    BuildPage(*this, L"HomeCtrl.xml", nullptr, manager, parent);
}

CImgEditCtrlUI::CImgEditCtrlUI(CPaintManagerUI* manager, CControlUI* parent) {
    BuildPage(*this, L"ImgEditCtrl.xml", nullptr, manager, parent);
}

CConverCtrlBuilderCallbackEx::CConverCtrlBuilderCallbackEx(CPaintManagerUI* manager, CControlUI* parent)
    : CGuardedBuilderCallback(L"CConverCtrlBuilderCallbackEx"), manager_(manager), parent_(parent) {}

// Only panel names give a control here, so a page named inside a panel page's skin is not made.
CControlUI* CConverCtrlBuilderCallbackEx::MakeControl(const wchar_t* className) {
    return CreateToolPanel(className, manager_, parent_);
}

CBatchConverCtrlBuilderCallbackEx::CBatchConverCtrlBuilderCallbackEx(CPaintManagerUI* manager, CControlUI* parent)
    : CGuardedBuilderCallback(L"CBatchConverCtrlBuilderCallbackEx"), manager_(manager), parent_(parent) {}

CControlUI* CBatchConverCtrlBuilderCallbackEx::MakeControl(const wchar_t* className) {
    return CreateToolPanel(className, manager_, parent_);
}

CConverCtrlUI::CConverCtrlUI(CPaintManagerUI* manager, CControlUI* parent) {
    // The callback gets this page, not `parent`, so every panel it makes sits under the page. The
    // callback is a local, so it serves only the build on the next line.
    CConverCtrlBuilderCallbackEx callback(manager, this);
    BuildPage(*this, L"ConverCtrl.xml", &callback, manager, parent);
}

CBatchConverCtrlUI::CBatchConverCtrlUI(CPaintManagerUI* manager, CControlUI* parent) {
    CBatchConverCtrlBuilderCallbackEx callback(manager, this);
    BuildPage(*this, L"BatchConverCtrl.xml", &callback, manager, parent);
}

CToolSnipveraCtrlUI::CToolSnipveraCtrlUI(CPaintManagerUI* manager, CControlUI* parent) {
    BuildPage(*this, L"ToolSnipveraCtrl.xml", nullptr, manager, parent);
}

CToolShadowBorderCtrlUI::CToolShadowBorderCtrlUI(CPaintManagerUI* manager, CControlUI* parent) {
    BuildPage(*this, L"ToolShadowBorderCtrl.xml", nullptr, manager, parent);
}

CToolFilterToningCtrlUI::CToolFilterToningCtrlUI(CPaintManagerUI* manager, CControlUI* parent) {
    BuildPage(*this, L"ToolFilterToningCtrl.xml", nullptr, manager, parent);
}

CToolChangeBgCtrlUI::CToolChangeBgCtrlUI(CPaintManagerUI* manager, CControlUI* parent) {
    BuildPage(*this, L"ToolChangeBgCtrl.xml", nullptr, manager, parent);
}

CToolChangeSizeCtrlUI::CToolChangeSizeCtrlUI(CPaintManagerUI* manager, CControlUI* parent) {
    BuildPage(*this, L"ToolChangeSizeCtrl.xml", nullptr, manager, parent);
}
