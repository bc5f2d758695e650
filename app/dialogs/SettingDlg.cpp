#include "app/dialogs/SettingDlg.h"

#include "app/ui/HandlerGuard.h"
#include "app/ui/MessageBoxes.h"
#include "core/AppConfig.h"

#include <cwchar>
#include <limits>

using DuiLib::TNotifyUI;

namespace {

constexpr int64_t kMaxBitRate = 1000000;

}  // namespace

CSettingDlg::CSettingDlg() = default;

CSettingDlg::~CSettingDlg() = default;

std::wstring CSettingDlg::GetSkinFile() noexcept {
    return RunHandler(L"CSettingDlg::GetSkinFile", std::wstring(),
                      [] { return std::wstring(L"dlg_setting") + L".xml"; });
}

void CSettingDlg::Notify(TNotifyUI& msg) noexcept {
    MyBaseWindow::Notify(msg);
    if (msg.sType == DuiLib::DUI_MSGTYPE_CLICK) OnClick(msg);
}

void CSettingDlg::InitWindow(TNotifyUI&) noexcept {
    (void)CheckDlgButton(L"TimestampFileName", AppConfig.timestamp == 0);
    (void)CheckDlgButton(L"optHeightQualityJPG", AppConfig.heightQualityJPG != 0);
    (void)CheckDlgButton(L"optAlphaMatting", AppConfig.alpha == 0);
}

bool CSettingDlg::IsChecked(const wchar_t* name) { return IsDlgButtonChecked(name); }

void CSettingDlg::OnClick(TNotifyUI& msg) noexcept {
    RunHandler(L"CSettingDlg::OnClick", [&] {
        const std::wstring& name = msg.pSender->GetName();
        if (name == L"btnClose") Close(1);
        else if (name == L"btnYes") Save();
    });
}

void CSettingDlg::Save() {
    const std::wstring text = GetDlgItemTextW(L"edtBitRate");
    if (!text.empty()) {
        // Not a number parses as 0 and is accepted, as is any value below zero.
        const int64_t value = wcstoll(text.c_str(), nullptr, 10);
        if (value > kMaxBitRate) {
            bitRate = 0;
            LangMessageBox(L"BitRateTooLog", GetHWND(), MB_ICONERROR);
            return;
        }
        constexpr int64_t lowest = std::numeric_limits<int64_t>::min() / 1000;
        bitRate = value < lowest ? std::numeric_limits<int64_t>::min() : value * 1000;
    }
    AppConfig.SetTimestamp(IsChecked(L"TimestampFileName") ? 0 : 1);
    AppConfig.SetHeightQualityJPG(IsChecked(L"optHeightQualityJPG") ? 1 : 0);
    AppConfig.SetAlpha(!IsChecked(L"optAlphaMatting"));
    Close(1);
}
