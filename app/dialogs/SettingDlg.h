// CSettingDlg: the user's three saved switches (Timestamp,
// HeightQualityJPG, Alpha) and a bit rate field. Two check boxes are
// inverted against their settings, and labelled so that checked means what
// the user sees: checked "TimestampFileName" overwrites files of the same
// name (Timestamp 0), checked "optAlphaMatting" turns alpha matting off
// (Alpha 0). "OK" refuses a bit rate above 1000000 with "BitRateTooLog" and
// stays open, saving nothing; otherwise it saves the switches and closes.
//
// Shown like every dialog (Create over the main window, CenterWindow,
// ShowModal) and deleted by its creator.
#pragma once

#include "app/ui/MyBaseWindow.h"

#include <cstdint>

class CSettingDlg : public MyBaseWindow {
public:
    CSettingDlg();
    ~CSettingDlg() override;
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_setting.xml"; }

    // The accepted bit rate x 1000 (read by nothing else); 0 after a refusal.
    int64_t bitRate = 0;

protected:
    void OnClickControl(DuiLib::TNotifyUI& msg) override;
    void InitWindow(DuiLib::TNotifyUI& msg) override;

private:
    void Save();
    [[nodiscard]] bool IsChecked(const wchar_t* name);
};
