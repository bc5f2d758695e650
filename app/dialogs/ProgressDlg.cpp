/*
 * Runs the batch save behind the dialog. InitWindow fixes the window handle, the row count and the
 * timestamp choice, then starts ThreadProc, which runs SaveAll and posts the final counts. SaveAll
 * walks the rows by index. Before each row it posts a progress record, then gets the row's data
 * through a blocking send that FillSnapshot answers on the UI thread. Stopping sets cancel_, which
 * both the loop and FillSnapshot check, and StopSaving joins the thread before dropping
 * undelivered progress records.
 */
#include "app/dialogs/ProgressDlg.h"

#include "app/ui/AppMessages.h"
#include "app/ui/HandlerGuard.h"
#include "app/ui/ListFileElementUI.h"
#include "app/ui/ListFileSave.h"
#include "app/ui/OutputFolder.h"
#include "app/ui/PostOwned.h"
#include "app/ui/ProcessHelpers.h"
#include "core/base/Log.h"
#include "core/config/AppConfig.h"
#include "core/config/LangFile.h"
#include "core/config/LangFormat.h"
#include "core/config/MessageKeys.h"

#include <memory>

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;

namespace {

// Null when there is no owner, no "listBatchFile" control, or the control is not a list.
DuiLib::CListUI* BatchList(DuiLib::CPaintManagerUI* owner) {
    CControlUI* c = owner ? owner->FindControl(L"listBatchFile") : nullptr;
    return c ? static_cast<DuiLib::CListUI*>(c->GetInterface(L"List")) : nullptr;
}

}  // namespace

CProgressDlg::CProgressDlg(DuiLib::CPaintManagerUI* owner, std::wstring outputFolder)
    : MyBaseWindow(L"CProgressDlg"), owner_(owner), outputFolder_(std::move(outputFolder)) {}

CProgressDlg::~CProgressDlg() { StopSaving(); }

// Escape returns TRUE whether or not the save runs; every other key returns FALSE.
LRESULT CProgressDlg::OnDialogKey(WPARAM key) { return key == VK_ESCAPE ? TRUE : FALSE; }

void CProgressDlg::OnClickControl(TNotifyUI& msg) {
    if (msg.pSender->GetName() != L"btnStop") return;
    // Only a request: the loop reads it between rows and FillSnapshot refuses from now on. The
    // dialog stays until WM_BATCH_SAVE_DONE arrives.
    cancel_ = true;
    msg.pSender->SetEnabled(false);
}

LRESULT CProgressDlg::OnCloseWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Once WM_BATCH_SAVE_DONE has cleared saving_, closing goes through as usual.
    if (!saving_) return MyBaseWindow::OnCloseWindow(msg, wParam, lParam, handled);
    // The thread still reports to this window: it stops after its row, and
    // the summary closes the dialog.
    cancel_ = true;
    handled = true;
    return 0;
}

void CProgressDlg::InitWindow(TNotifyUI&) {
    if (CControlUI* c = m_pm.FindControl(L"progress")) {
        progress_ = static_cast<DuiLib::CProgressUI*>(c->GetInterface(L"Progress"));
    }
    // Set before the thread starts, and creating the thread makes these writes visible to it, so
    // the thread can read them without locking.
    window_ = GetHWND();
    const DuiLib::CListUI* list = BatchList(owner_);
    // Counted once: rows added later are not saved, and rows removed later are refused by
    // FillSnapshot's bound check.
    rows_ = list ? list->GetCount() : 0;
    stampWhenTaken_ = AppConfig.timestamp != 0;
    saving_ = true;
    thread_.reset(CreateThread(nullptr, 0, &CProgressDlg::ThreadProc, this, 0, nullptr));
    // Without a thread, every row counts as a failure and the same done message is posted. With 5
    // rows that is wParam 0 and lParam 5, so the summary shows the error icon and the dialog
    // closes as usual.
    if (thread_) return;
    WriteLogLine(L"batch save: no thread (error %lu)", GetLastError());
    otherFailures_ = rows_;
    PostMessageW(window_, WM_BATCH_SAVE_DONE, 0, rows_);
}

DWORD WINAPI CProgressDlg::ThreadProc(void* param) noexcept {
    auto* dialog = static_cast<CProgressDlg*>(param);
    if (!dialog) return 0;
    // The dialog outlives the thread (its destructor waits); after the
    // closing post the thread reads nothing of it.
    const HWND window = dialog->window_;
    // Copied before SaveAll so that the final post needs nothing from the dialog.
    const int rows = dialog->rows_;
    int saved = 0;
    try {
        // Passed by reference, so rows saved before an exception are still reported as saved.
        dialog->SaveAll(saved);
    } catch (...) {
        LogCurrentException(L"batch save");
    }
    // Not saved covers failures and rows skipped or left by a stop. For example, 10 rows stopped
    // after 4 saves give 6, with no failure reason added.
    PostMessageW(window, WM_BATCH_SAVE_DONE, static_cast<WPARAM>(saved), rows - saved);
    return 0;
}

void CProgressDlg::SaveAll(int& saved) {
    ComposeBuffers buffers;
    PngTargetNames names(outputFolder_, stampWhenTaken_);
    // cancel_ is checked before each row, so a stop lets the current row finish.
    for (int row = 0; row < rows_ && !cancel_; ++row) {
        (void)PostOwned(window_, WM_BATCH_SAVE_PROGRESS,
                        std::make_unique<BatchSaveProgress>(BatchSaveProgress{row, rows_, saved}));
        ListFileSnapshot snapshot;
        // The send blocks until the UI thread answers. A 0 answer (cancelled, index past the
        // current list, or no snapshot) skips the row without raising any counter.
        if (!SendMessageW(window_, WM_BATCH_SAVE_SNAPSHOT, static_cast<WPARAM>(row),
                          reinterpret_cast<LPARAM>(&snapshot))) {
            continue;
        }
        // A row without a source path counts neither as saved nor as failed.
        if (snapshot.sourcePath.empty()) continue;
        const std::wstring target = names.For(snapshot.sourcePath);
        switch (ComposeAndSave(snapshot, target.c_str(), buffers)) {
        case ListFileSaveOutcome::kSaved:
            names.Written(target);
            ++saved;
            break;
        case ListFileSaveOutcome::kNotWritten: ++notWritten_; break;
        case ListFileSaveOutcome::kNoResult: ++noCutout_; break;
        case ListFileSaveOutcome::kFailed: ++otherFailures_; break;
        }
    }
}

LRESULT CProgressDlg::OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (msg) {
    case WM_BATCH_SAVE_PROGRESS: OnProgress(wParam); return 0;
    case WM_BATCH_SAVE_SNAPSHOT: return FillSnapshot(wParam, lParam);
    case WM_BATCH_SAVE_DONE:
        // Cleared before the summary, so that Close(1) in ShowSummary is not turned into a cancel
        // by OnCloseWindow.
        saving_ = false;
        RunHandler(L"CProgressDlg::ShowSummary", [&] {
            ShowSummary(static_cast<int>(wParam), static_cast<int>(lParam));
        });
        return 0;
    case WM_NCDESTROY:
        StopSaving();  // the window goes while the save runs: its owner went
        // Left unhandled so that the base window still processes its own destruction.
        handled = false;
        return 0;
    default: handled = false; return 0;
    }
}

void CProgressDlg::OnProgress(WPARAM record) noexcept {
    const std::unique_ptr<BatchSaveProgress> progress = TakePosted<BatchSaveProgress>(record);
    if (!progress || !progress_) return;
    // Computed in int64_t to avoid overflow. started is the number of rows begun before this one,
    // so row 3 of 8 gives 300 / 8 = 37 and the last row gives less than 100; zero rows give 0.
    const int64_t percent = progress->rows > 0 ? int64_t(progress->started) * 100 / progress->rows : 0;
    progress_->SetValue(static_cast<int>(percent));
}

LRESULT CProgressDlg::FillSnapshot(WPARAM index, LPARAM snapshot) noexcept {
    auto* target = reinterpret_cast<ListFileSnapshot*>(snapshot);
    DuiLib::CListUI* list = BatchList(owner_);
    // index is unsigned, so a count below it is refused. Refusing once cancelled lets the thread
    // finish quickly while StopSaving answers its sends.
    if (cancel_ || !target || !list || index >= static_cast<WPARAM>(list->GetCount())) return 0;
    CControlUI* item = list->GetItemAt(static_cast<int>(index));
    auto* row = item ? static_cast<CListFileElementUI*>(item->GetInterface(L"ListFileElement")) : nullptr;
    return row && row->TakeSnapshot(*target) ? 1 : 0;
}

void CProgressDlg::ShowSummary(int saved, int notSaved) {
    const std::wstring reasons = FailureReasons();
    const std::wstring text =
        FormatLangText(GetLangStringB64InSection(MsgKeyBatchSaveFileResult, L"Message"), {saved, notSaved}) +
        reasons;
    // An empty folder is passed when nothing was saved; with no failure reasons the information
    // icon is used.
    AskOpenOutputFolder(GetHWND(), text, saved > 0 ? outputFolder_ : std::wstring(),
                        reasons.empty() ? MB_ICONINFORMATION : MB_ICONERROR);
    Close(1);
}

std::wstring CProgressDlg::FailureReasons() const {
    std::wstring reasons;
    const auto add = [&reasons](const std::string& key) {
        reasons += L"\n" + GetLangStringB64InSection(key, L"Message");
    };
    // A folder that takes no file fails every row: that is the reason to
    // give first. Rows that could not be composed are told as the single
    // save tells them.
    if (notWritten_ > 0) add(MsgKeyBatchSaveNotWritten);
    if (noCutout_ > 0) add(MsgKeyBatchSaveNoCutout);
    if (otherFailures_ > 0) add(MsgKeySaveFileFailed);
    return reasons;
}

void CProgressDlg::StopSaving() noexcept {
    // Set before joining so that the thread stops after its current row and any send it makes
    // during the join is refused.
    cancel_ = true;
    if (thread_) {
        // The thread may be inside a send to the window, which is answered
        // (and refused, the save being cancelled).
        JoinWhileAnsweringSends(thread_.get());
        // Reset so that a second call (after WM_NCDESTROY, then from the destructor) skips the
        // join.
        thread_.reset();
    }
    // Progress still queued would be lost with the window's queue.
    DropPosted<BatchSaveProgress>(GetHWND(), WM_BATCH_SAVE_PROGRESS);
}
