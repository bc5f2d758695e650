/*
 * Loads the three switches into their check boxes when the window opens. On btnYes it checks and
 * stores the bit rate, then writes the switches back to AppConfig and closes; btnClose closes
 * without saving anything.
 */
#include "app/dialogs/SettingDlg.h"

#include "app/ui/MessageBoxes.h"
#include "core/AppConfig.h"

#include <cwchar>
#include <limits>

using DuiLib::TNotifyUI;

namespace {

// The limit in the field's own units, before the ×1000.
constexpr int64_t kMaxBitRate = 1000000;

}  // namespace

CSettingDlg::CSettingDlg() : MyBaseWindow(L"CSettingDlg") {}

CSettingDlg::~CSettingDlg() = default;

void CSettingDlg::InitWindow(TNotifyUI&) {
    (void)CheckDlgButton(L"TimestampFileName", AppConfig.timestamp == 0);
    (void)CheckDlgButton(L"optHeightQualityJPG", AppConfig.heightQualityJPG != 0);
    (void)CheckDlgButton(L"optAlphaMatting", AppConfig.alpha == 0);
}

bool CSettingDlg::IsChecked(const wchar_t* name) { return IsDlgButtonChecked(name); }

void CSettingDlg::OnClickControl(TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose") Close(1);
    else if (name == L"btnYes") Save();
}

void CSettingDlg::Save() {
    const std::wstring text = GetDlgItemTextW(L"edtBitRate");
    // An empty field leaves bitRate as it was and skips the limit check.
    if (!text.empty()) {
        // Not a number parses as 0 and is accepted, as is any value below zero.
        const int64_t value = wcstoll(text.c_str(), nullptr, 10);
        if (value > kMaxBitRate) {
            bitRate = 0;
            LangMessageBox(L"BitRateTooLog", GetHWND(), MB_ICONERROR);
            // A refusal returns before any switch is written.
            return;
        }
        // Guards the ×1000 against overflow. Values below min / 1000 become min, while -5 gives
        // -5000; the upper side cannot overflow, since the value is at most 1000000.
        constexpr int64_t lowest = std::numeric_limits<int64_t>::min() / 1000;
        bitRate = value < lowest ? std::numeric_limits<int64_t>::min() : value * 1000;
    }
    AppConfig.SetTimestamp(IsChecked(L"TimestampFileName") ? 0 : 1);
    AppConfig.SetHeightQualityJPG(IsChecked(L"optHeightQualityJPG") ? 1 : 0);
    AppConfig.SetAlpha(!IsChecked(L"optAlphaMatting"));
    Close(1);
}
