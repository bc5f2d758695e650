#include "app/cutout/DataFolderUse.h"

#include <windows.h>

namespace {

// A folder opened for listing: a hold shares it with everyone, the question
// shares it with nobody and so fails while any hold is open.
HANDLE OpenFolder(const std::wstring& folder, DWORD share) noexcept {
    return CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

}  // namespace

void CDataFolderUse::Hold(const std::wstring& folder) noexcept {
    if (!use_) use_.reset(OpenFolder(folder, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
}

bool CDataFolderUse::HeldByOthers(const std::wstring& folder) noexcept {
    const core::UniqueFile alone(OpenFolder(folder, 0));
    return !alone && GetLastError() == ERROR_SHARING_VIOLATION;
}
