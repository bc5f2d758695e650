// CMessageDlg: the program's one message box, a skinned modal dialog
// ("dlg_message.xml") with a caption, an icon chosen by the type flags, a
// text and up to two buttons. `result` tells which button closed it: 6 for
// btnYes or btnOpenPath, 7 otherwise (btnClose, the caption, Escape).
#pragma once

#include "app/ui/MyBaseWindow.h"

#include <cstdint>
#include <string>

class CMessageDlg : public MyBaseWindow {
public:
    CMessageDlg(std::wstring text, std::wstring caption, uint32_t type, bool htmlText);
    ~CMessageDlg() override;
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_message.xml"; }

    // Whether "optNoShowAgain" exists and is checked.
    bool IsNoShowAgain();

    int32_t result = 7;
    std::wstring text;
    std::wstring caption;
    std::wstring closeText;  // btnClose's text when not empty
    uint32_t type;           // MB_ICONINFORMATION 0x40, MB_ICONERROR 0x10, MB_ICONWARNING 0x20, MB_YESNO 0x04
    bool htmlText;
    bool showNoShowAgain = false;
    bool openPathMode = false;  // btnOpenPath in place of btnYes

protected:
    void OnClickControl(DuiLib::TNotifyUI& msg) override;
    void InitWindow(DuiLib::TNotifyUI& msg) override;

private:
    void FitText(DuiLib::CControlUI* context);
};
