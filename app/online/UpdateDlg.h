// CUpdateDlg: offers the newer release found by the update engine with the
// notes of every listed release, and downloads its installer
// "SnipveraSetup.exe" into the user data folder on "Update". ShowUpdateDlg
// runs it modally over the main window; true means the installer is
// complete there.
//
// The download runs on a thread of its own that shares a small context with
// the dialog (the downloader, the cancel flag and the window to post to), so
// a dialog closed during a download never leaves the thread with a freed
// object. A close during a download (Cancel, the close button, Alt+F4)
// cancels the transfer first.
#pragma once

#include "app/ui/MyBaseWindow.h"

#include <memory>
#include <string>

class CUpdateDlg : public MyBaseWindow {
public:
    CUpdateDlg();
    ~CUpdateDlg() override;
    CUpdateDlg(const CUpdateDlg&) = delete;
    CUpdateDlg& operator=(const CUpdateDlg&) = delete;

    const wchar_t* GetSkinFile() noexcept override { return L"dlg_update.xml"; }

    // Put into the "newVersion" label's placeholder; set before Create.
    std::wstring newVersionText;
    // The installer is complete.
    bool downloadFinished = false;

    // The download thread's context (defined in the source file).
    struct Download;

protected:
    void InitWindow(DuiLib::TNotifyUI& msg) override;
    void OnClickControl(DuiLib::TNotifyUI& msg) override;
    LRESULT OnDialogKey(WPARAM key) override;
    LRESULT OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnCloseWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    DuiLib::CControlUI* MakeControl(const wchar_t* className) override;

private:
    void ShowDownloadLayout();
    // Cancels a running download (waits for its thread, bounded), then closes.
    void CancelDownload();

    std::wstring releaseNotesText;
    std::shared_ptr<Download> download_;
    bool closing_ = false;
};

// The release notes of a release list (version.htm): every release above
// 1.0.0.0 with its heading "- version (date)" and its lines; empty when the
// text does not begin with "[" or is no JSON array.
std::wstring BuildReleaseNotes(const std::wstring& listText);

// The percent of a transfer, rounded; 0 when the total is 0.
int DownloadPercent(DWORD received, DWORD total);

// Shows the dialog modally over `owner`; true when the installer is complete.
bool ShowUpdateDlg(HWND owner, const std::wstring& newVersion);
