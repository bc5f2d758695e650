// The main road on the window's side: home buttons pick files, the files
// become cut-out tasks, results come back to the canvas or to their batch
// rows; and the lists of background pictures with their thumbnails.
#include "app/mainframe/MainFrame.h"

#include "app/dialogs/AddBatchFileDlg.h"
#include "app/ui/ChooseImageFiles.h"
#include "app/ui/HandlerGuard.h"
#include "app/ui/ListFileElementUI.h"
#include "app/ui/MessageBoxes.h"
#include "core/base/Log.h"
#include "core/base/Utilities.h"
#include "core/config/AppConfig.h"
#include "core/config/LangFile.h"
#include "core/config/MessageKeys.h"

#include <shlwapi.h>

#include <algorithm>

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;

namespace {

// Height of a batch row (96 DPI); the row fits its picture into it.
constexpr int kBatchRowHeight = 160;
// Margin between a background row's thumbnail box and its picture (96 DPI).
constexpr int kThumbnailMargin = 2;

// A task's name: the microseconds when it was made. The control the task
// belongs to carries the same name; a result counts only while it does.
std::wstring NewTaskName() { return std::to_wstring(GetTimeMicros()); }

}  // namespace

void CMainFrame::StartToolWithFile(int kind, bool batch) {
    if (!listBatch_) return;
    const HWND wnd = GetHWND();
    if (!AppConfig.open) {
        LangMessageBoxB64(MsgKeyApiClose, wnd, MB_ICONINFORMATION);
        return;
    }
    std::vector<std::wstring> paths;
    if (!ChooseImageFiles(wnd, paths, batch)) return;
    if (batch) paths = AskBatchFiles(std::move(paths));
    if (paths.empty()) return;
    jobKind_ = kind;
    if (batch) {
        SelectTool(kPageBatch, L"tabMain");
    } else {
        SelectTool(kPageSingle, L"tabMain");
        Check(L"optTabOrg", true, true);
    }
    QueueFiles(paths, kind, batch);
}

void CMainFrame::AddBatchFiles() {
    if (!listBatch_) return;
    const HWND wnd = GetHWND();
    if (!AppConfig.open) {
        LangMessageBoxB64(MsgKeyApiClose, wnd, MB_ICONINFORMATION);
        return;
    }
    std::vector<std::wstring> paths;
    if (!ChooseImageFiles(wnd, paths, true)) return;
    paths = AskBatchFiles(std::move(paths));
    if (paths.empty()) return;
    QueueFiles(paths, jobKind_, true);
}

std::vector<std::wstring> CMainFrame::AskBatchFiles(std::vector<std::wstring> picked) {
    std::vector<std::wstring> paths;
    auto dialog = std::make_unique<CAddBatchFileDlg>(GetHWND(), listBatch_->GetCount(), &thumbnails_);
    // Handed over before the window exists: its first layout adds them.
    dialog->SetPendingPaths(std::move(picked));
    if (!dialog->Create(GetHWND(), L"", kDialogStyle, 0, 0, 0, 0, 0)) return paths;
    dialog->CenterWindow();
    dialog->ShowModal();
    if (dialog->confirmed) dialog->GetPaths(paths);
    return paths;
}

void CMainFrame::AddSingleFile() {
    const HWND wnd = GetHWND();
    if (LangMessageBoxB64(MsgKeySureReload, wnd, MB_YESNO) == IDNO) return;
    if (!AppConfig.open) {
        LangMessageBoxB64(MsgKeyApiClose, wnd, MB_ICONINFORMATION);
        return;
    }
    std::vector<std::wstring> paths;
    if (!ChooseImageFiles(wnd, paths, false)) return;
    std::vector<std::unique_ptr<CutoutTask>> tasks;
    if (!paths.empty()) {
        bool refused = false;
        auto task = ShowSinglePicture(paths.front(), jobKind_ == kJobPortrait || jobKind_ == kJobCard, refused);
        // A file that is no picture replaced nothing: the picture on show
        // stays with its result, its edits and its page.
        if (refused) return;
        if (task) {
            task->kind = static_cast<uint32_t>(jobKind_);
            tasks.push_back(std::move(task));
        }
    }
    Check(L"optTabOrg", true, true);
    ResetToolControls();
    // The canvas starts the new picture on its first page: so does the panel.
    SelectTool(canvas::kPageCutout, L"tabTool");
    worker_.AddTasks(std::move(tasks));
    if (!worker_.StartWork()) WriteLogLine(L"the cut-out worker has no thread");
}

void CMainFrame::QueueFiles(const std::vector<std::wstring>& paths, int kind, bool batch) {
    std::vector<std::unique_ptr<CutoutTask>> tasks;
    for (const std::wstring& path : paths) {
        if (!batch) {
            bool refused = false;
            if (auto task = ShowSinglePicture(path, kind == kJobPortrait || kind == kJobCard, refused)) {
                task->kind = static_cast<uint32_t>(kind);
                tasks.push_back(std::move(task));
                break;
            }
            // Nothing to show: the canvas keeps no picture of an earlier job
            // for a save. A file that is no picture takes the window home,
            // as a failed cut-out does.
            canvas_.ResetCanvas();
            ShowSaveState();
            if (refused) {
                jobKind_ = kJobNone;
                SelectTool(kPageHome, L"tabMain");
            }
            break;
        }
        CListFileElementUI* row = CreateFileListItem(path);
        if (!row) continue;
        const std::wstring name = NewTaskName();
        if (auto task = CCutoutWorker::CreateTask(kind == kJobPortraitBatch, row, path)) {
            task->kind = static_cast<uint32_t>(kind);
            task->name = name;
            tasks.push_back(std::move(task));
        }
        row->SetUserData(name);
    }
    worker_.AddTasks(std::move(tasks));
    if (!worker_.StartWork()) WriteLogLine(L"the cut-out worker has no thread");
}

std::unique_ptr<CutoutTask> CMainFrame::ShowSinglePicture(const std::wstring& path, bool portrait, bool& refused) {
    refused = false;
    // A file gone since it was chosen gives no task: the picture on show and
    // its name stay as they are.
    std::unique_ptr<CutoutTask> task = CCutoutWorker::CreateTask(portrait, picLayout_, path);
    if (!task) return nullptr;
    if (!canvas_.LoadPicture(task->GetLastExistingPath(true).c_str(), 0.0f, true)) {
        // A file that cannot be decoded goes to no service, and the user
        // hears so over the picture on show, which the canvas kept with
        // the name its own cut-out answers to.
        WriteLogLine(L"the canvas could not show %ls", path.c_str());
        LangErrorBoxB64(MsgKeyOpenPictureFailed, GetHWND());
        refused = true;
        return nullptr;
    }
    // The new name drops any result of the picture shown before.
    task->name = NewTaskName();
    picLayout_->SetUserData(task->name);
    ShowSaveState();
    return task;
}

CListFileElementUI* CMainFrame::CreateFileListItem(const std::wstring& path) {
    if (!listBatch_) return nullptr;
    auto row = std::make_unique<CListFileElementUI>();
    row->SetFixedHeight(kBatchRowHeight);
    if (!listBatch_->Add(row.get())) return nullptr;
    CListFileElementUI* added = row.release();  // the list owns it now
    added->LoadSourceFile(path.c_str());
    ApplyBatchChoice(*added);
    return added;
}

// --- results -------------------------------------------------------------------------

void CMainFrame::OnCutoutResult(std::unique_ptr<CutoutTask> task, bool ok) {
    if (!task || task->kind != static_cast<uint32_t>(jobKind_)) return;
    // A result file gone by now is a failed cut-out: the photograph left in
    // the task's paths must never stand for it.
    const std::wstring result = ok ? task->ExistingResult() : std::wstring();
    if (!IsBatchKind(jobKind_)) {
        // A result for a picture no longer on show (it was replaced) is dropped.
        if (!picLayout_ || picLayout_->GetUserData() != task->name) return;
        if (!result.empty() && canvas_.LoadCutoutResult(result.c_str())) {
            Check(L"optTabEff", true, true);
            ShowSaveState();
            return;
        }
        // A failed cut-out, or one the canvas cannot decode.
        LangErrorBoxB64(MsgKeySnipvraFailed, GetHWND());
        jobKind_ = kJobNone;
        SelectTool(kPageHome, L"tabMain");
        return;
    }
    // The row may be gone, its memory used again: it is touched only while
    // the list holds it, and only when it still carries the task's name.
    if (!listBatch_ || listBatch_->GetItemIndex(task->row) < 0) return;
    CControlUI* row = task->row;
    if (row->GetUserData() != task->name) return;
    auto* file = static_cast<CListFileElementUI*>(row->GetInterface(L"ListFileElement"));
    if (!file) return;
    file->SetResultFile(result.c_str());
}

// --- background pictures -------------------------------------------------------------------

DuiLib::CListUI* CMainFrame::BackgroundList() const noexcept {
    if (IsSingleKind(jobKind_)) return listBg_;
    if (IsBatchKind(jobKind_)) return listBatchBg_;
    return nullptr;
}

CControlUI* CMainFrame::BuildBackgroundRow(const wchar_t* skinFile) {
    return rowBuilder_.HasMarkup() ? rowBuilder_.Create(nullptr, &m_pm) : rowBuilder_.Create(skinFile, nullptr, &m_pm);
}

SIZE CMainFrame::ThumbnailBox(CControlUI* picture) const noexcept {
    const DuiLib::CDPI* dpi = m_pm.GetDPIObj();
    const int margin = 2 * dpi->Scale(kThumbnailMargin);
    return {std::max(1, dpi->Scale(picture->GetFixedWidth()) - margin),
            std::max(1, dpi->Scale(picture->GetFixedHeight()) - margin)};
}

void CMainFrame::AddBackgroundFiles() {
    std::vector<std::wstring> paths;
    if (!ChooseImageFiles(GetHWND(), paths, true) || paths.empty()) return;
    DuiLib::CListUI* list = BackgroundList();
    if (!list) return;
    if (list->GetCount() == 0) {
        // The first row takes the picture away again.
        if (CControlUI* none = BuildBackgroundRow(L"list_item_bg.xml")) {
            for (const wchar_t* name : {L"picThumbnail", L"picText", L"picSelectIcon", L"btnCloseItem"}) {
                if (CControlUI* part = m_pm.FindSubControlByName(none, name)) part->SetVisible(false);
            }
            if (!list->Add(none)) delete none;
        }
    }
    std::vector<ThumbItem> items;
    for (const std::wstring& path : paths) {
        CControlUI* row = BuildBackgroundRow(L"list_item_addbatch.xml");
        if (!row) continue;
        row->SetUserData(path);
        CControlUI* picture = m_pm.FindSubControlByName(row, L"picThumbnail");
        if (picture) {
            picture->SetText(path);
            picture->SetEnabled(false);
        }
        if (!list->Add(row)) {
            delete row;
            continue;
        }
        if (picture) {
            const SIZE box = ThumbnailBox(picture);
            items.push_back(ThumbItem{GetHWND(), path, nullptr, box.cx, box.cy, row});
        }
    }
    if (items.empty()) return;
    thumbnails_.Enqueue(items);
    thumbnails_.Signal();
}

bool CMainFrame::IsBackgroundRow(CControlUI* row) const noexcept {
    return (listBg_ && listBg_->GetItemIndex(row) >= 0) || (listBatchBg_ && listBatchBg_->GetItemIndex(row) >= 0);
}

void CMainFrame::SetItemThumbnail(WPARAM wParam) noexcept {
    ThumbItem* item = ThumbItemOf(wParam);
    // The row may have been removed (and its memory reused) since the
    // thumbnail was asked for: it is used only while one of the lists holds
    // it and it still stands for the same file. Otherwise the bitmap stays
    // in the item, and the loader deletes it.
    if (!item || !item->row || !IsBackgroundRow(item->row)) return;
    RunHandler(L"CMainFrame::SetItemThumbnail", [&] {
        CControlUI* row = item->row;
        if (row->GetUserData() != item->path) return;
        if (!item->bitmap || !PathFileExistsW(item->path.c_str())) {
            // Unreadable, damaged or gone: it will never load, and the
            // placeholder says so instead.
            if (CControlUI* text = m_pm.FindSubControlByName(row, L"picText")) {
                text->SetText(GetLangString(L"ThumbFailed", L"UI"));
            }
            return;
        }
        CControlUI* picture = m_pm.FindSubControlByName(row, L"picThumbnail");
        if (!picture) return;
        const DuiLib::CDPI* dpi = m_pm.GetDPIObj();
        const LONG left = (dpi->Scale(picture->GetFixedWidth()) - item->width) / 2;
        const LONG top = (dpi->Scale(picture->GetFixedHeight()) - item->height) / 2;
        picture->SetVisible(true);
        picture->SetEnabled(true);
        picture->SetBkImage(L"");
        picture->SetBitmap(TakeThumbBitmap(*item), RECT{left, top, left + item->width, top + item->height});
        if (CControlUI* text = m_pm.FindSubControlByName(row, L"picText")) text->SetVisible(false);
    });
}

void CMainFrame::RemoveBackgroundItem(TNotifyUI& msg) {
    DuiLib::CListUI* list = BackgroundList();
    if (!list) return;
    // The list's child that holds the button: two levels up in
    // "list_item_bg.xml", three in the fallback row.
    CControlUI* row = msg.pSender;
    while (row && row->GetParent() != list) row = row->GetParent();
    if (row && !list->Remove(row)) WriteLogLine(L"a background row could not be removed");
}
