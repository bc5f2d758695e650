// CAddBatchFileDlg: collects the pictures of a batch before the main window
// queues their cut-outs. The user picks files with the picture chooser or
// drops them on the dialog (pictures by extension, over-large files left
// out), sees each as a row with a thumbnail, removes rows and confirms.
//
// Only pictures that can be opened go on to the batch. The thumbnail loader
// tells, row by row: a row it cannot open says "Can't open", the total
// counts the others, and a line under the list says how many are left out.
// Start waits for the rows the loader has not answered yet; should that
// show more pictures to leave out, the dialog stays so that the user sees
// them before starting again. Without a loader the dialog opens each
// picture itself as it adds its row.
//
// Rows already in the main window's batch list and the rows here that may
// go on stay within the settings' batchCount; a row left out takes no
// place. Files of a selection that find no place wait, in their order, and
// take the place of a row found to be left out or removed. Once every place
// is held by a picture that opens, the files still waiting are not added
// and "MaxAddLimit" says so, as it does when the dialog opens full.
//
// Made by the main window with the rows its batch list already holds and
// its thumbnail loader, created over the main window, given the paths it
// picked beforehand (SetPendingPaths), shown with ShowModal and deleted by
// its creator; when `confirmed`, GetPaths gives the rows' files. The paths
// are copied when the user confirms, so GetPaths reads no control.
#pragma once

#include "app/ui/MyBaseWindow.h"

#include <shellapi.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ThumbQueue;
struct ThumbItem;

class CAddBatchFileDlg : public MyBaseWindow {
public:
    // owner: the main window (nothing is added without one); existingRows:
    // rows already in its batch list; thumbnails: its thumbnail loader (not
    // owned, outlives the dialog; null: rows stay without thumbnails).
    CAddBatchFileDlg(HWND owner, int existingRows, ThumbQueue* thumbnails);
    ~CAddBatchFileDlg() override;
    const wchar_t* GetSkinFile() noexcept override { return L"dlg_add_batch_file.xml"; }

    // Paths added first, when the window opens (before ShowModal).
    void SetPendingPaths(std::vector<std::wstring> paths);
    // Appends the files of the rows, in list order, as they were when the
    // user confirmed; nothing when the dialog was not confirmed.
    void GetPaths(std::vector<std::wstring>& paths) const;

    int confirmed = 0;  // 1 once the user confirmed with btnYes

protected:
    LRESULT OnCreateWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void OnClickControl(DuiLib::TNotifyUI& msg) override;
    // Escape is consumed: the dialog closes by its buttons only.
    LRESULT OnDialogKey(WPARAM key) override;
    void InitWindow(DuiLib::TNotifyUI& msg) override;

private:
    // What is known of a row's picture.
    enum class Picture { kUnknown, kOpens, kCannotOpen };

    void AddFiles();
    // Whether one more row that may go on fits in the batch.
    [[nodiscard]] bool HasRoom() const;
    // Gives the waiting files the places there are, then drops, with the
    // limit's message, what waits when no row is left to answer.
    void ListWaiting();
    void OnDropFiles(HDROP drop);
    void OnThumbnail(WPARAM item) noexcept;
    void ShowThumbnail(DuiLib::CControlUI& row, ThumbItem& item);
    void ShowCannotOpen(DuiLib::CControlUI& row);
    void RemoveRow(DuiLib::CControlUI* button);
    void ShowTotal();
    void Confirm();
    // Ends a Start that waited for the loader, once every row is known.
    void FinishConfirm();
    [[nodiscard]] int CountRows(Picture picture) const;
    // The thumbnail box of a row's "picThumbnail", in device pixels.
    [[nodiscard]] SIZE ThumbnailBox(DuiLib::CControlUI* picture) const noexcept;

    HWND owner_;                         // not owned
    DuiLib::CListUI* list_ = nullptr;    // the skin's "listFile"; owned by the window
    DuiLib::CDialogBuilder rowBuilder_;  // keeps the row template after the first row
    int existingRows_;                   // rows of the batch list
    std::vector<std::wstring> pending_;
    std::deque<std::wstring> waiting_;   // files for which there was no place yet
    std::vector<std::wstring> confirmedPaths_;
    ThumbQueue* thumbnails_;  // not owned
    // Each row of the list (owned by the list) with what is known of it.
    std::map<const DuiLib::CControlUI*, Picture> pictures_;
    // Start was pressed while rows were unknown: the pictures left out then.
    std::optional<int> confirming_;
};
