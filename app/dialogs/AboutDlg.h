// CAboutDlg: the product name, the program's version and the partner's
// branding from oem.ini (logo, official site, company name, background).
// The site button opens the address it shows.
//
// Shown with RunSelfDeletingDialog over the main window: it deletes itself
// when its window is gone (WindowOwner::kWindow).
#pragma once

#include "app/ui/MyBaseWindow.h"

class CAboutDlg : public MyBaseWindow {
public:
    CAboutDlg();
    ~CAboutDlg() override;
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_about.xml"; }

protected:
    void OnClickControl(DuiLib::TNotifyUI& msg) override;
    void InitWindow(DuiLib::TNotifyUI& msg) override;
};
