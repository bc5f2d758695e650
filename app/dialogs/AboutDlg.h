// CAboutDlg: the product name, the program's version and the partner's
// branding from oem.ini (logo, official site, company name, background).
// The site button opens the address it shows.
//
// Made with new, shown like every dialog (Create over the main window,
// CenterWindow, ShowModal); it deletes itself when its window is gone, so
// its creator must not.
#pragma once

#include "app/ui/MyBaseWindow.h"

#include <string>

class CAboutDlg : public MyBaseWindow {
public:
    CAboutDlg();
    void OnFinalMessage(HWND wnd) noexcept override;
    ~CAboutDlg() override;
    void OnClick(DuiLib::TNotifyUI& msg) noexcept override;
    std::wstring GetSkinFile() noexcept override;
    void InitWindow(DuiLib::TNotifyUI& msg) noexcept override;
    void Notify(DuiLib::TNotifyUI& msg) noexcept override;

private:
    void FillControls();
};
