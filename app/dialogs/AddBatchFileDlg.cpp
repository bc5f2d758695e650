#include "app/dialogs/AddBatchFileDlg.h"

#include "app/cutout/ThumbQueue.h"
#include "app/ui/AppMessages.h"
#include "app/ui/ChooseImageFiles.h"
#include "app/ui/HandlerGuard.h"
#include "app/ui/MessageBoxes.h"
#include "core/base/GdiHandles.h"
#include "core/config/AppConfig.h"
#include "core/config/LangFile.h"
#include "core/config/LangFormat.h"
#include "core/config/MessageKeys.h"
#include "core/picture/ImageLoad.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;

namespace {

// Margin between a row's thumbnail box and its picture (96 DPI).
constexpr int kThumbnailMargin = 2;
// The box of a row whose skin has no thumbnail.
constexpr int kThumbnailSize = 64;

// Whether the thumbnail loader could open the picture into `box`.
bool OpensAsPicture(const std::wstring& path, SIZE box) {
    HBITMAP loaded = nullptr;
    const bool opens = LoadHBitmapFileFit(path.c_str(), box.cx, box.cy, &loaded, nullptr, nullptr);
    const core::UniqueBitmap bitmap(loaded);
    return opens && bitmap;
}

bool IsPictureName(const wchar_t* path) {
    const wchar_t* extension = PathFindExtensionW(path);
    for (const wchar_t* known : {L".png", L".jpg", L".jpeg", L".bmp"}) {
        if (_wcsicmp(extension, known) == 0) return true;
    }
    return false;
}

// Lets drops and copies from a less privileged Explorer reach the window.
// The function exists from Windows Vista on, so it is looked up by name.
void AcceptMessagesFromLowerIntegrity() {
    using Filter = BOOL(WINAPI*)(UINT message, DWORD flag);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return;
    const auto filter = reinterpret_cast<Filter>(
        reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter")));
    if (!filter) return;
    constexpr DWORD kAdd = 1;  // MSGFLT_ADD
    for (UINT message : {0x233u /* WM_DROPFILES */, 0x4Au /* WM_COPYDATA */, 0x49u /* WM_COPYGLOBALDATA */}) {
        filter(message, kAdd);
    }
}

}  // namespace

CAddBatchFileDlg::CAddBatchFileDlg(HWND owner, int existingRows, ThumbQueue* thumbnails)
    : MyBaseWindow(L"CAddBatchFileDlg"), owner_(owner), existingRows_(existingRows), thumbnails_(thumbnails) {}

CAddBatchFileDlg::~CAddBatchFileDlg() = default;

LRESULT CAddBatchFileDlg::OnCreateWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    const LRESULT result = MyBaseWindow::OnCreateWindow(msg, wParam, lParam, handled);
    if (result != 0) return result;
    DragAcceptFiles(GetHWND(), TRUE);
    AcceptMessagesFromLowerIntegrity();
    return 0;
}

LRESULT CAddBatchFileDlg::OnDialogKey(WPARAM key) { return key == VK_ESCAPE ? TRUE : FALSE; }

void CAddBatchFileDlg::InitWindow(TNotifyUI&) {
    if (CControlUI* c = m_pm.FindControl(L"listFile")) list_ = static_cast<DuiLib::CListUI*>(c->GetInterface(L"List"));
    AddFiles();
}

void CAddBatchFileDlg::SetPendingPaths(std::vector<std::wstring> paths) { pending_ = std::move(paths); }

void CAddBatchFileDlg::GetPaths(std::vector<std::wstring>& paths) const {
    paths.insert(paths.end(), confirmedPaths_.begin(), confirmedPaths_.end());
}

LRESULT CAddBatchFileDlg::OnOtherMessage(UINT msg, WPARAM wParam, LPARAM, bool& handled) {
    handled = false;
    if (msg == WM_DROPFILES) OnDropFiles(reinterpret_cast<HDROP>(wParam));
    else if (msg == WM_THUMBNAIL_READY) OnThumbnail(wParam);
    return 0;
}

void CAddBatchFileDlg::OnClickControl(TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose") Close(1);
    else if (name == L"btnAddFile") AddFiles();
    else if (name == L"btnCloseItem") RemoveRow(msg.pSender);
    else if (name == L"btnYes") Confirm();
}

void CAddBatchFileDlg::AddFiles() {
    if (!owner_) return;
    if (!HasRoom()) {
        LangMessageBoxB64(MsgKeyMaxAddLimit, GetHWND(), MB_ICONERROR);
        return;
    }
    std::vector<std::wstring> paths = std::exchange(pending_, {});
    if (paths.empty() && (!ChooseImageFiles(GetHWND(), paths, true) || paths.empty())) return;
    if (!list_) return;
    // With room left, nothing waits from an earlier selection.
    waiting_.insert(waiting_.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
    ListWaiting();
}

bool CAddBatchFileDlg::HasRoom() const {
    // Rows whose picture cannot be opened go nowhere, so they take no place.
    const int taking = static_cast<int>(pictures_.size()) - CountRows(Picture::kCannotOpen);
    return existingRows_ + taking < AppConfig.batchCount;
}

void CAddBatchFileDlg::ListWaiting() {
    const bool loaderAnswers = thumbnails_ && thumbnails_->IsRunning();
    std::vector<ThumbItem> jobs;
    while (!waiting_.empty() && HasRoom()) {
        const std::wstring path = std::move(waiting_.front());
        waiting_.pop_front();
        CControlUI* row = rowBuilder_.HasMarkup() ? rowBuilder_.Create(nullptr, &m_pm)
                                                  : rowBuilder_.Create(L"list_item_addbatch.xml", nullptr, &m_pm);
        if (!row) continue;
        row->SetUserData(path);
        if (!list_->Add(row)) {
            delete row;
            continue;
        }
        CControlUI* picture = m_pm.FindSubControlByName(row, L"picThumbnail");
        const SIZE box = picture ? ThumbnailBox(picture) : SIZE{kThumbnailSize, kThumbnailSize};
        if (picture && loaderAnswers) {
            pictures_[row] = Picture::kUnknown;
            jobs.push_back(ThumbItem{GetHWND(), path, nullptr, box.cx, box.cy, row});
        } else {
            // No answer will come for it: it is opened here, as the loader would.
            const bool opens = OpensAsPicture(path, box);
            pictures_[row] = opens ? Picture::kOpens : Picture::kCannotOpen;
            if (!opens) ShowCannotOpen(*row);
        }
    }
    if (!jobs.empty()) {
        thumbnails_->Enqueue(jobs);
        thumbnails_->Signal();
    }
    ShowTotal();
    // Every place is taken by a picture that opens, or may yet: what still
    // waits is not added, and the user is told so.
    if (waiting_.empty() || CountRows(Picture::kUnknown) > 0) return;
    waiting_.clear();
    LangMessageBoxB64(MsgKeyMaxAddLimit, GetHWND(), MB_ICONERROR);
}

SIZE CAddBatchFileDlg::ThumbnailBox(CControlUI* picture) const noexcept {
    const DuiLib::CDPI* dpi = m_pm.GetDPIObj();
    const int margin = 2 * dpi->Scale(kThumbnailMargin);
    return {std::max(1, dpi->Scale(picture->GetFixedWidth()) - margin),
            std::max(1, dpi->Scale(picture->GetFixedHeight()) - margin)};
}

void CAddBatchFileDlg::OnDropFiles(HDROP drop) {
    if (!drop) return;
    {
        // The receiver frees the drop, whatever happens while reading it.
        struct Finish {
            HDROP drop;
            ~Finish() { DragFinish(drop); }
        } finish{drop};
        const UINT files = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < files; ++i) {
            // The whole name, however long: a cut name would be another file.
            std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
            if (path.empty() || !IsPictureName(path.c_str()) || ExceedsFileSizeLimit(path)) continue;
            pending_.push_back(std::move(path));
        }
    }
    AddFiles();
}

void CAddBatchFileDlg::OnThumbnail(WPARAM wParam) noexcept {
    ThumbItem* item = ThumbItemOf(wParam);
    // The row may have been removed (and its memory reused) since the
    // thumbnail was asked for: it is used only while it is one of the
    // list's rows and still stands for the same file. Otherwise the bitmap
    // stays in the item, and the loader deletes it.
    if (!item || !list_ || !item->row || list_->GetItemIndex(item->row) < 0) return;
    CControlUI* row = item->row;
    if (row->GetUserData() != item->path) return;
    RunHandler(L"CAddBatchFileDlg::OnThumbnail", [&] {
        const bool opens = item->bitmap != nullptr;
        pictures_[row] = opens ? Picture::kOpens : Picture::kCannotOpen;
        if (opens) ShowThumbnail(*row, *item);
        else ShowCannotOpen(*row);
        ListWaiting();
        FinishConfirm();
    });
}

void CAddBatchFileDlg::ShowThumbnail(CControlUI& row, ThumbItem& item) {
    CControlUI* picture = m_pm.FindSubControlByName(&row, L"picThumbnail");
    if (!picture) return;
    const DuiLib::CDPI* dpi = m_pm.GetDPIObj();
    const int width = dpi->Scale(picture->GetFixedWidth());
    const int height = dpi->Scale(picture->GetFixedHeight());
    const LONG left = (width - item.width) / 2;
    const LONG top = (height - item.height) / 2;
    picture->SetVisible(true);
    picture->SetBkImage(L"");
    picture->SetBitmap(TakeThumbBitmap(item), RECT{left, top, left + item.width, top + item.height});
    if (CControlUI* text = m_pm.FindSubControlByName(&row, L"picText")) text->SetVisible(false);
}

void CAddBatchFileDlg::ShowCannotOpen(CControlUI& row) {
    // It will never load: the placeholder says so instead.
    if (CControlUI* text = m_pm.FindSubControlByName(&row, L"picText")) {
        text->SetText(GetLangString(L"ThumbFailed", L"UI"));
    }
}

void CAddBatchFileDlg::RemoveRow(CControlUI* button) {
    if (!list_) return;
    CControlUI* row = button;
    while (row && row->GetParent() != list_) row = row->GetParent();
    if (!row) return;
    pictures_.erase(row);
    if (!list_->Remove(row)) return;
    ListWaiting();
    FinishConfirm();
}

int CAddBatchFileDlg::CountRows(Picture picture) const {
    return static_cast<int>(std::count_if(pictures_.begin(), pictures_.end(),
                                          [picture](const auto& row) { return row.second == picture; }));
}

void CAddBatchFileDlg::ShowTotal() {
    // Only this dialog's rows count, and only those that go on to the batch.
    const int leftOut = CountRows(Picture::kCannotOpen);
    const int added = static_cast<int>(pictures_.size()) - leftOut;
    (void)SetDlgItemTextW(L"txtAddTotal", FormatLangText(GetLangString(L"BatchFileTotal", L"UI"), {added}));
    if (CControlUI* line = m_pm.FindControl(L"txtLeftOut")) {
        line->SetText(FormatLangText(GetLangString(L"BatchFileLeftOut", L"UI"), {leftOut}));
        line->SetVisible(leftOut > 0);
    }
}

void CAddBatchFileDlg::Confirm() {
    if (CountRows(Picture::kUnknown) > 0) {
        // The loader's answers decide what is left out; Start waits for them.
        confirming_ = CountRows(Picture::kCannotOpen);
        (void)EnableWindow(L"btnYes", false);
        return;
    }
    std::vector<std::wstring> paths;
    for (int i = 0; list_ && i < list_->GetCount(); ++i) {
        const CControlUI* row = list_->GetItemAt(i);
        const auto known = pictures_.find(row);
        const std::wstring& path = row->GetUserData();
        if (known != pictures_.end() && known->second == Picture::kOpens && !path.empty()) paths.push_back(path);
    }
    confirmedPaths_ = std::move(paths);
    confirmed = 1;
    Close(1);
}

void CAddBatchFileDlg::FinishConfirm() {
    if (!confirming_ || CountRows(Picture::kUnknown) > 0) return;
    const int leftOutAtStart = *std::exchange(confirming_, std::nullopt);
    (void)EnableWindow(L"btnYes", true);
    // Pictures found only now to be left out: the user sees them first.
    if (CountRows(Picture::kCannotOpen) > leftOutAtStart) return;
    Confirm();
}
