/*
 * Shows the update offer and optionally downloads the installer. InitWindow fetches the version
 * list, turns it into release notes in the "Content" column, and fills the labels. Pressing Update
 * switches to the download layout and starts a thread that runs a shared Download object. That
 * thread posts progress, done or failed messages back to the window. Cancelling or closing sets
 * the cancel flags, aborts the transfer, waits for the thread and closes. ShowUpdateDlg runs the
 * dialog modally and reports whether the download completed.
 */
#include "app/online/UpdateDlg.h"

#include "app/OnlineServices.h"
#include "app/ui/GuardedControl.h"
#include "app/ui/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/Handles.h"
#include "core/HttpDownloader.h"
#include "core/HttpText.h"
#include "core/JsonReply.h"
#include "core/LangFile.h"
#include "core/OneShotThreads.h"
#include "core/TextConvert.h"
#include "core/Utilities.h"
#include "services/ServerUrls.h"
#include "services/Update.h"

#include <process.h>

#include <atomic>
#include <cwchar>
#include <vector>

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;

namespace {

// Posted by the download thread to the dialog window and handled in OnOtherMessage.
constexpr UINT kProgressMessage = WM_USER + 1;  // wParam: percent
constexpr UINT kDoneMessage = WM_USER + 2;
constexpr UINT kFailedMessage = WM_USER + 3;
// CancelDownload waits at most this long for the thread, then releases its handle either way.
constexpr DWORD kCancelWaitMs = 30000;
constexpr wchar_t kNotesClass[] = L"UpdateNotes";

// "%s" of a label's own text filled with `value`; the text as it stands
// when it holds no single "%s".
std::wstring FormatOne(const std::wstring& format, const std::wstring& value) {
    // "Version %s" with "2.1" gives "Version 2.1"; "%s of %s" has another '%' after the first
    // "%s", so it is returned unchanged.
    const size_t at = format.find(L"%s");
    if (at == std::wstring::npos || format.find(L'%', at + 2) != std::wstring::npos) return format;
    std::wstring text = format;
    text.replace(at, 2, value);
    return text;
}

// Missing or non-string members give an empty string, so asString is only called on strings.
std::string StringMember(const Json::Value& object, const char* key) {
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string();
}

// "Content": a scrolling column holding one multi-line text, which its
// SetText fills.
class CNotesUI final : public CGuardedControl<DuiLib::CVerticalLayoutUI> {
public:
    CNotesUI() noexcept : CGuardedControl(L"CNotesUI") {}
    const wchar_t* GetClass() const noexcept override { return kNotesClass; }
    void* GetInterface(const wchar_t* name) noexcept override {
        if (name && std::wcscmp(name, kNotesClass) == 0) return this;
        return CVerticalLayoutUI::GetInterface(name);
    }

protected:
    // The text control is created on the first SetText; if Add refuses it, the unique_ptr frees it
    // and text_ stays null, so the next call tries again.
    void OnSetText(const std::wstring& text) override {
        if (!text_) {
            auto created = std::make_unique<DuiLib::CTextUI>();
            if (!Add(created.get())) return;
            text_ = created.release();  // the column's now
            text_->SetAttribute(L"style", L"body");
            text_->SetTextStyle(DT_LEFT | DT_TOP | DT_WORDBREAK);
        }
        text_->SetText(text);
    }
    std::wstring OnGetText() const override { return text_ ? text_->GetText() : std::wstring(); }

private:
    DuiLib::CTextUI* text_ = nullptr;  // owned by the column
};

}  // namespace

// Shared by the dialog and its download thread; the thread keeps it alive
// after the dialog is gone, and posts only while the window exists.
struct CUpdateDlg::Download final : IDownLoadCallBack {
    // Atomic because the thread reads it while the dialog's destructor may clear it.
    std::atomic<HWND> window{nullptr};  // cleared when the dialog goes
    std::atomic<bool> cancelRequested{false};
    HttpDownloader downloader;
    core::UniqueHandle thread;

    int OnStatus(int, INT_PTR) override { return 0; }
    int OnLength(const wchar_t*, DWORD, INT_PTR) override { return 0; }
    int OnProgress(int, int, DWORD received, DWORD total, INT_PTR) override {
        // Once cancel is requested it answers 1 and posts no more progress.
        if (cancelRequested) return 1;
        PostMessageW(window, kProgressMessage, static_cast<WPARAM>(DownloadPercent(received, total)), 0);
        return 0;
    }
    int OnDone(INT_PTR) override { return 0; }

    // Any earlier setup file is deleted first. A download that succeeded after a cancel is deleted
    // too, so a cancelled run leaves no installer. A failure is reported only when not cancelled,
    // because cancelling closes the dialog itself.
    void Run() {
        const std::wstring path = SetupFilePath();
        DeleteFileW(path.c_str());
        downloader.callback = this;
        const bool ok = downloader.DownloadFile(ServerUrls.SetupUrl.c_str(), path.c_str(), CREATE_ALWAYS) == S_OK;
        if (ok && !cancelRequested) {
            OnlineServices().SendActionReport(4, false);
            PostMessageW(window, kDoneMessage, 0, 0);
            return;
        }
        if (ok) DeleteFileW(path.c_str());
        else if (!cancelRequested) PostMessageW(window, kFailedMessage, 0, 0);
    }

    static unsigned __stdcall ThreadProc(void* argument) {
        // Takes ownership of the heap copy of the shared_ptr made in ShowDownloadLayout, so the
        // Download outlives the dialog until this thread returns.
        std::unique_ptr<std::shared_ptr<Download>> self(static_cast<std::shared_ptr<Download>*>(argument));
        try {
            (*self)->Run();
        } catch (...) {
            LogCurrentException(L"CUpdateDlg::DownloadThreadProc");
        }
        return 0;
    }
};

// total 0 gives 0 instead of dividing by zero. Rounds to nearest: 2 of 3 gives 66.67 + 0.5,
// truncated to 67.
int DownloadPercent(DWORD received, DWORD total) {
    if (total == 0) return 0;
    return static_cast<int>(static_cast<float>(received) * 100.0f / static_cast<float>(total) + 0.5f);
}

// Only a JSON array parses into notes; text not starting with '[' gives empty. Non-object entries
// are skipped, as are versions CompareVersions ranks at or below 1.0.0.0.
// [{"version":"2.0","date":"d","content":["a","b"]}] gives "- 2.0 (d)\r\na\r\nb", with a blank
// line between releases.
std::wstring BuildReleaseNotes(const std::wstring& listText) {
    if (listText.empty() || listText[0] != L'[') return {};
    Json::Value root;
    if (!ParseJsonReply(WideToString(listText, CP_UTF8), root) || !root.isArray()) return {};
    std::wstring notes;
    bool kept = false;
    for (const Json::Value& release : root) {
        if (!release.isObject()) continue;
        const std::wstring version = StringToWide(StringMember(release, "version"), CP_ACP);
        if (CompareVersions(version, L"1.0.0.0") <= 0) continue;
        const std::wstring date = StringToWide(StringMember(release, "date"), CP_ACP);
        if (kept) notes += L"\r\n\r\n";
        kept = true;
        notes += L"- " + version + L" (" + date + L")\r\n";
        const Json::Value& content = release["content"];
        if (!content.isArray()) continue;
        bool first = true;
        for (const Json::Value& line : content) {
            if (!first) notes += L"\r\n";
            first = false;
            if (line.isString()) notes += StringToWide(line.asString(), CP_UTF8);
        }
    }
    return notes;
}

CUpdateDlg::CUpdateDlg() : MyBaseWindow(L"CUpdateDlg") {}

CUpdateDlg::~CUpdateDlg() {
    // The download thread may outlive the dialog; a cleared window stops it posting here.
    if (download_) download_->window = nullptr;
}

CControlUI* CUpdateDlg::MakeControl(const wchar_t* className) {
    // Lets the layout's "UpdateNotes" class build the notes column.
    if (className && std::wcscmp(className, kNotesClass) == 0) return new CNotesUI;
    return MyBaseWindow::MakeControl(className);
}

void CUpdateDlg::InitWindow(TNotifyUI&) {
    // The version list is fetched synchronously, before the dialog shows.
    releaseNotesText = BuildReleaseNotes(HttpGetText(ServerUrls.VersionListUrl, true, false));
    (void)SetDlgItemTextW(L"Description", FormatOne(GetDlgItemTextW(L"Description"), g_Update.GetVersion()));
    (void)SetDlgItemTextW(L"Title", GetLangString(L"ProductName", L"UI"));
    (void)SetDlgItemTextW(L"newVersion", FormatOne(GetDlgItemTextW(L"newVersion"), newVersionText));
    if (CControlUI* content = m_pm.FindControl(L"Content")) {
        if (auto* column = static_cast<DuiLib::CContainerUI*>(content->GetInterface(L"Container"))) {
            if (DuiLib::CScrollBarUI* bar = column->GetVerticalScrollBar()) {
                bar->SetFixedWidth(12);
                bar->SetAttribute(L"thumbimage", L"file='bg/scroll.png' source='12,0,24,20' corner='2,2,2,2'");
            }
        }
        // Works through CNotesUI's OnSetText when the layout builds "Content" as that class.
        content->SetText(releaseNotesText);
    }
}

void CUpdateDlg::OnClickControl(TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose" || name == L"Cancel") CancelDownload();
    else if (name == L"Update") ShowDownloadLayout();
    else if (name == L"LaterReminder") Close(1);
}

LRESULT CUpdateDlg::OnDialogKey(WPARAM key) { return key == VK_ESCAPE ? TRUE : FALSE; }

LRESULT CUpdateDlg::OnCloseWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // A close during the download (Alt+F4 among others) cancels it first.
    if (!closing_ && download_ && download_->thread) {
        handled = true;
        CancelDownload();
        return 0;
    }
    return MyBaseWindow::OnCloseWindow(msg, wParam, lParam, handled);
}

LRESULT CUpdateDlg::OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (msg) {
    case kProgressMessage:
        (void)SetProgressValue(L"progress", static_cast<int>(wParam));
        break;
    case kDoneMessage:
        // Resetting the handle lets the following Close pass through OnCloseWindow without
        // cancelling.
        if (download_) download_->thread.reset();
        downloadFinished = true;
        Close(1);
        break;
    case kFailedMessage:
        LangMessageBox(L"DownloadErr", GetHWND(), 64);
        if (download_) download_->thread.reset();
        Close(1);
        break;
    default:
        break;
    }
    return MyBaseWindow::OnOtherMessage(msg, wParam, lParam, handled);
}

void CUpdateDlg::ShowDownloadLayout() {
    (void)ShowWindow(L"layName", false);
    (void)ShowWindow(L"layContent", false);
    (void)ShowWindow(L"LaterReminder", false);
    (void)ShowWindow(L"Update", false);
    (void)ShowWindow(L"Cancel", true);
    (void)ShowWindow(L"layDownload", true);
    RECT rc{};
    GetWindowRect(GetHWND(), &rc);
    // Shrinks the window by 200 DPI-scaled pixels now that the name and content areas are hidden.
    rc.bottom -= m_pm.GetDPIObj()->Scale(200);
    MoveWindow(GetHWND(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);

    auto job = std::make_shared<Download>();
    job->window = GetHWND();
    // The thread gets its own heap shared_ptr. It is released from the unique_ptr only once the
    // thread exists; otherwise it is freed and download_ stays unset.
    auto argument = std::make_unique<std::shared_ptr<Download>>(job);
    job->thread.reset(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Download::ThreadProc, argument.get(), 0, nullptr)));
    if (!job->thread) return;
    (void)argument.release();
    core::TrackOneShotThread(job->thread.get());
    download_ = std::move(job);
}

void CUpdateDlg::CancelDownload() {
    if (download_ && download_->thread) {
        DuiLib::CWaitCursor wait;
        // Both the job's flag and the downloader's cancel are set before Abort. The handle is
        // reset even on timeout, while the thread still holds its own reference to the Download.
        download_->cancelRequested = true;
        download_->downloader.cancel = 1;
        download_->downloader.Abort();
        WaitForSingleObject(download_->thread.get(), kCancelWaitMs);
        download_->thread.reset();
    }
    // Set even when no download ran, so the close is never redirected back here.
    closing_ = true;
    Close(1);
}

bool ShowUpdateDlg(HWND owner, const std::wstring& newVersion) {
    auto dialog = std::make_unique<CUpdateDlg>();
    dialog->newVersionText = newVersion;
    if (!dialog->Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) return false;
    dialog->CenterWindow();
    dialog->ShowModal();
    // True only after kDoneMessage arrived, i.e. the installer downloaded without a cancel.
    return dialog->downloadFinished;
}
