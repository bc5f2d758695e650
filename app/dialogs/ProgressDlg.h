// CProgressDlg: saves every row of the main window's batch list
// ("listBatchFile") as a PNG into one output folder, on a thread of its
// own, with a progress bar and a stop button, and ends with a summary that
// offers to open the folder (when something was saved).
//
// The thread touches no control. For each row it asks the dialog with a
// sent WM_BATCH_SAVE_SNAPSHOT, and the UI thread fills a value snapshot of
// what the row saves (CListFileElementUI::TakeSnapshot); the thread then
// composes from the files and writes the PNG. So rows may repaint, or get a
// late result, while the save runs. Progress comes as posted
// WM_BATCH_SAVE_PROGRESS, the end as one posted WM_BATCH_SAVE_DONE, after
// which the thread touches nothing.
//
// Every row saved is a file of its own: a name the save has written before
// gets the clock whatever the setting, which only decides whether a file of
// an earlier save is overwritten (PngTargetNames).
//
// A summary with rows that failed shows the error icon and why: the folder
// could not be written, or rows had no cut-out to save. Rows a stop left
// unsaved are counted, but are no failure.
//
// Shown like every dialog (Create over the main window, CenterWindow,
// ShowModal, delete). While the thread runs, Escape does nothing and a
// close request (Alt+F4) only stops the save: the dialog stays until the
// summary has been answered, then closes itself. A window destroyed while
// the thread runs stops it and waits for it; so does the destructor.
#pragma once

#include "app/ui/MyBaseWindow.h"
#include "core/base/Handles.h"

#include <atomic>
#include <cstdint>
#include <string>

// What WM_BATCH_SAVE_PROGRESS carries.
struct BatchSaveProgress {
    int32_t started;  // rows begun before this one
    int32_t rows;     // rows in the list
    int32_t saved;    // rows saved so far
};

class CProgressDlg : public MyBaseWindow {
public:
    // owner: the paint manager of the window whose "listBatchFile" is saved
    // (not owned; it outlives the dialog); outputFolder: where the files go,
    // without a trailing backslash.
    CProgressDlg(DuiLib::CPaintManagerUI* owner, std::wstring outputFolder);
    ~CProgressDlg() override;
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_progress.xml"; }

protected:
    LRESULT OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void OnClickControl(DuiLib::TNotifyUI& msg) override;
    LRESULT OnDialogKey(WPARAM key) override;
    void InitWindow(DuiLib::TNotifyUI& msg) override;
    LRESULT OnCloseWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    static DWORD WINAPI ThreadProc(void* param) noexcept;
    // Worker thread: saves the rows, counting those saved in `saved` (kept
    // when a row throws) and the failures by their reason.
    void SaveAll(int& saved);
    // The reasons the summary gives for the rows that failed.
    [[nodiscard]] std::wstring FailureReasons() const;
    void OnProgress(WPARAM record) noexcept;
    [[nodiscard]] LRESULT FillSnapshot(WPARAM index, LPARAM snapshot) noexcept;
    void ShowSummary(int saved, int notSaved);
    // Stops the thread and waits for it, then frees the progress still
    // queued; for the window's end and the destructor.
    void StopSaving() noexcept;

    DuiLib::CProgressUI* progress_ = nullptr;  // the skin's "progress"; owned by the window
    DuiLib::CPaintManagerUI* owner_;           // not owned
    core::UniqueHandle thread_;
    std::atomic<bool> cancel_{false};
    std::wstring outputFolder_;
    // Fixed before the thread starts; the thread reads them.
    HWND window_ = nullptr;
    int rows_ = 0;
    bool stampWhenTaken_ = true;
    // Set while the thread may still report, cleared by WM_BATCH_SAVE_DONE.
    bool saving_ = false;
    // Rows that failed, by reason: written by the thread before its closing
    // post, read by the summary.
    std::atomic<int> notWritten_{0};
    std::atomic<int> noCutout_{0};
    std::atomic<int> otherFailures_{0};
};
