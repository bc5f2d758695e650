// Saving: the picture on the canvas, one batch row, or every batch row
// through the progress dialog, as PNG files in "<chosen folder>\<OutputPath>".
#include "app/mainframe/MainFrame.h"

#include "app/dialogs/ProgressDlg.h"
#include "app/ui/Folders.h"
#include "app/ui/ListFileElementUI.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/OutputFolder.h"
#include "core/config/AppConfig.h"
#include "core/config/LangFile.h"
#include "core/config/MessageKeys.h"

#include <shlobj.h>

std::wstring CMainFrame::ChooseOutputFolder() {
    std::wstring folder = BrowseForFolder(GetHWND());
    if (folder.empty()) return folder;
    folder += GetLangString(L"OutputPath", L"UI");
    // A folder that cannot be made is not reported here: the save fails.
    (void)SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return folder;
}

void CMainFrame::ShowSaveState() {
    if (DuiLib::CControlUI* save = Find(L"btnDownload")) save->SetEnabled(canvas_.HasResult());
}

void CMainFrame::SaveCurrentImage() {
    // Nothing to save before the cut-out has arrived.
    if (!canvas_.HasResult()) return;
    const std::wstring folder = ChooseOutputFolder();
    if (folder.empty()) return;
    const std::wstring target = PngTargetPath(folder, canvas_.GetSourcePath(), AppConfig.timestamp != 0);
    if (!canvas_.ExportPng(target.c_str())) {
        LangErrorBoxB64(MsgKeySaveFileFailed, GetHWND());
        return;
    }
    AskOpenOutputFolder(GetHWND(), GetLangStringB64InSection(MsgKeySaveFileSuccess, L"Message"), folder);
}

void CMainFrame::SaveListItem(DuiLib::CControlUI* row) {
    auto* file = row ? static_cast<CListFileElementUI*>(row->GetInterface(L"ListFileElement")) : nullptr;
    if (!file || !file->HasResult()) return;
    const std::wstring source = file->GetFilePath();
    if (source.empty()) return;
    const std::wstring folder = ChooseOutputFolder();
    if (folder.empty()) return;
    // The file holds PNG data whatever the source was, and is named so; a
    // name that is taken gets the time.
    const std::wstring target = PngTargetPath(folder, source, true);
    if (!file->SaveToFile(target.c_str())) {
        LangErrorBoxB64(MsgKeySaveFileFailed, GetHWND());
        return;
    }
    AskOpenOutputFolder(GetHWND(), GetLangStringB64InSection(MsgKeySaveFileSuccess, L"Message"), folder);
}

void CMainFrame::SaveBatch() {
    const std::wstring folder = ChooseOutputFolder();
    if (folder.empty()) return;
    auto dialog = std::make_unique<CProgressDlg>(&m_pm, folder);
    if (!dialog->Create(GetHWND(), L"", kDialogStyle, 0, 0, 0, 0, 0)) return;
    dialog->CenterWindow();
    dialog->ShowModal();
}
