// The pages of the main window and the tool panels on them. "skin.xml"
// names each as a control; the builder asks the main window (pages) or the
// page being built (panels) to make it, and the control builds its own skin
// file, named after it, into itself. The controls keep no state: what they
// do comes from their skins and from CMainFrame.
//
//   HomeCtrl             HomeCtrl.xml             the home page
//   ConverCtrl           ConverCtrl.xml           the single-picture page, with panels
//   BatchConverCtrl      BatchConverCtrl.xml      the batch page, with panels
//   ImgEditCtrl          ImgEditCtrl.xml          the edit page (no skin: stays empty)
//   ToolSnipveraCtrl     ToolSnipveraCtrl.xml     brush panel
//   ToolShadowBorderCtrl ToolShadowBorderCtrl.xml shadow and border panel
//   ToolFilterToningCtrl ToolFilterToningCtrl.xml filter and toning panel
//   ToolChangeBgCtrl     ToolChangeBgCtrl.xml     background panel
//   ToolChangeSizeCtrl   ToolChangeSizeCtrl.xml   size panel
#pragma once

#include "app/ui/GuardedBuilderCallback.h"

// A page for one of the four page names (compared exactly), built on
// `manager`; null for any other name.
[[nodiscard]] DuiLib::CControlUI* CreatePageControl(const wchar_t* className, DuiLib::CPaintManagerUI* manager);

class CHomeCtrlUI : public DuiLib::CContainerUI {
public:
    CHomeCtrlUI(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);
};

class CImgEditCtrlUI : public DuiLib::CContainerUI {
public:
    CImgEditCtrlUI(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);
};

// Makes the five tool panels for the page whose skin is being built.
class CConverCtrlBuilderCallbackEx : public CGuardedBuilderCallback {
public:
    CConverCtrlBuilderCallbackEx(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);

protected:
    DuiLib::CControlUI* MakeControl(const wchar_t* className) override;

private:
    DuiLib::CPaintManagerUI* manager_;  // not owned
    DuiLib::CControlUI* parent_;        // the page; not owned
};

class CBatchConverCtrlBuilderCallbackEx : public CGuardedBuilderCallback {
public:
    CBatchConverCtrlBuilderCallbackEx(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);

protected:
    DuiLib::CControlUI* MakeControl(const wchar_t* className) override;

private:
    DuiLib::CPaintManagerUI* manager_;  // not owned
    DuiLib::CControlUI* parent_;        // the page; not owned
};

class CConverCtrlUI : public DuiLib::CContainerUI {
public:
    CConverCtrlUI(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);
};

class CBatchConverCtrlUI : public DuiLib::CContainerUI {
public:
    CBatchConverCtrlUI(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);
};

class CToolSnipveraCtrlUI : public DuiLib::CContainerUI {
public:
    CToolSnipveraCtrlUI(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);
};

class CToolShadowBorderCtrlUI : public DuiLib::CContainerUI {
public:
    CToolShadowBorderCtrlUI(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);
};

class CToolFilterToningCtrlUI : public DuiLib::CContainerUI {
public:
    CToolFilterToningCtrlUI(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);
};

class CToolChangeBgCtrlUI : public DuiLib::CContainerUI {
public:
    CToolChangeBgCtrlUI(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);
};

class CToolChangeSizeCtrlUI : public DuiLib::CContainerUI {
public:
    CToolChangeSizeCtrlUI(DuiLib::CPaintManagerUI* manager, DuiLib::CControlUI* parent);
};
