#include "app/ui/OutputFolder.h"

#include "app/ui/MessageDlg.h"
#include "app/ui/SystemCalls.h"
#include "core/base/Utilities.h"
#include "core/config/LangFile.h"

#include <shlwapi.h>

#include <memory>
#include <new>

std::wstring PngTargetPath(const std::wstring& folder, const std::wstring& sourcePath, bool stampWhenTaken) {
    std::wstring base = PathFindFileNameW(sourcePath.c_str());
    base.resize(base.size() - wcslen(PathFindExtensionW(base.c_str())));
    const std::wstring target = folder + L"\\" + base + L".png";
    if (!stampWhenTaken || !PathFileExistsW(target.c_str())) return target;
    return folder + L"\\" + base + L"_" + std::to_wstring(GetTimeMicros()) + L".png";
}

void AskOpenOutputFolder(HWND owner, const std::wstring& text, const std::wstring& folder, uint32_t type) {
    int result = 0;
    bool shown = false;
    std::unique_ptr<CMessageDlg> dialog(
        new (std::nothrow) CMessageDlg(text, GetLangString(L"Title", L"Message"), type, false));
    if (dialog && dialog->Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) {
        if (!folder.empty()) {
            dialog->openPathMode = true;
            dialog->closeText = GetLangString(L"Close", L"UI");
        }
        dialog->CenterWindow();
        dialog->ShowModal();
        result = dialog->result;
        shown = true;
    }
    if (folder.empty() || (shown && result != 6)) return;
    const std::wstring quoted = L"\"" + folder + L"\"";
    SystemCalls.shellExecute(owner, L"open", L"Explorer.exe", quoted.c_str(), nullptr, SW_SHOWDEFAULT);
}
