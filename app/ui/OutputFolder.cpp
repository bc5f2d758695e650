/*
 * PngTargetNames picks the PNG name for each picture of one save. It remembers every name written,
 * in capitals, so that one save never overwrites its own output. AskOpenOutputFolder shows a
 * CMessageDlg after a save and may start Explorer on the folder.
 */
#include "app/ui/OutputFolder.h"

#include "app/ui/MessageDlg.h"
#include "app/ui/SystemCalls.h"
#include "core/base/Utilities.h"
#include "core/config/LangFile.h"

#include <shlwapi.h>

#include <memory>
#include <new>

namespace {

std::wstring InCapitals(std::wstring name) {
    // Capitals make names that differ only in case one key: "C:\Out\a.png" and "c:\out\A.PNG"
    // match.
    if (!name.empty()) CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
}

}  // namespace

PngTargetNames::PngTargetNames(std::wstring folder, bool stampWhenTaken, Clock clock)
    : folder_(std::move(folder)), stampWhenTaken_(stampWhenTaken), clock_(clock) {}

std::wstring PngTargetNames::For(const std::wstring& sourcePath) const {
    std::wstring base = PathFindFileNameW(sourcePath.c_str());
    // Strips the extension: "D:\in\photo.jpg" gives "photo.jpg", then "photo". A name with no
    // extension loses nothing.
    base.resize(base.size() - wcslen(PathFindExtensionW(base.c_str())));
    const std::wstring target = folder_ + L"\\" + base + L".png";
    // The plain name is used unless this save wrote it, or stamping is on and a file already has
    // it.
    if (!WrittenBefore(target) && !(stampWhenTaken_ && PathFileExistsW(target.c_str()))) return target;
    // From the clock value t it tries base_t.png, then base_t+1.png, and so on, returning the
    // first name that is neither written nor on disk.
    for (uint64_t micros = clock_();; ++micros) {
        const std::wstring stamped = folder_ + L"\\" + base + L"_" + std::to_wstring(micros) + L".png";
        if (!WrittenBefore(stamped) && !PathFileExistsW(stamped.c_str())) return stamped;
    }
}

void PngTargetNames::Written(const std::wstring& target) { written_.insert(InCapitals(target)); }

bool PngTargetNames::WrittenBefore(const std::wstring& target) const {
    return written_.contains(InCapitals(target));
}

std::wstring PngTargetPath(const std::wstring& folder, const std::wstring& sourcePath, bool stampWhenTaken) {
    return PngTargetNames(folder, stampWhenTaken).For(sourcePath);
}

void AskOpenOutputFolder(HWND owner, const std::wstring& text, const std::wstring& folder, uint32_t type) {
    int result = 0;
    bool shown = false;
    std::unique_ptr<CMessageDlg> dialog(
        new (std::nothrow) CMessageDlg(text, GetLangString(L"Title", L"Message"), type, false));
    if (dialog && dialog->Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0)) {
        // Set after Create and before ShowModal.
        if (!folder.empty()) {
            dialog->openPathMode = true;
            dialog->closeText = GetLangString(L"Close", L"UI");
        }
        dialog->CenterWindow();
        dialog->ShowModal();
        result = dialog->result;
        shown = true;
    }
    // If the box could not be made, shown stays false and the folder is opened anyway.
    if (folder.empty() || (shown && result != 6)) return;
    // Quoted so that a path with spaces reaches Explorer as one argument.
    const std::wstring quoted = L"\"" + folder + L"\"";
    SystemCalls.shellExecute(owner, L"open", L"Explorer.exe", quoted.c_str(), nullptr, SW_SHOWDEFAULT);
}
