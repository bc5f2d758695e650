/*
 * Implements the folder hold and purge with a one-byte lock on a lock file opened with every share
 * mode, so every program can open it. A hold keeps its handle open with a shared lock. A purge
 * takes an exclusive lock without waiting: it fails while any shared lock is open, and while it
 * runs, new holds wait.
 */
#include "app/cutout/DataFolderUse.h"

#include "core/base/Log.h"

#include <windows.h>

namespace {

HANDLE OpenLockFile(const std::wstring& folder) noexcept {
    try {
        // For example, a folder ending in data gives data.lock beside it, not inside it.
        const std::wstring path = folder + L".lock";
        return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    } catch (...) {
        LogCurrentException(L"data folder lock");
        return INVALID_HANDLE_VALUE;
    }
}

// The one byte every hold and purge locks.
bool LockUse(HANDLE file, DWORD flags) noexcept {
    OVERLAPPED at{};
    // Byte 0, length 1; flags 0 waits for a shared lock.
    return LockFileEx(file, flags, 0, 1, 0, &at) != FALSE;
}

void UnlockUse(HANDLE file) noexcept {
    OVERLAPPED at{};
    UnlockFileEx(file, 0, 1, 0, &at);
}

}  // namespace

bool CDataFolderUse::Hold(const std::wstring& folder) {
    // An existing hold is kept, and the folder argument is then ignored.
    if (use_) return true;
    core::UniqueFile file(OpenLockFile(folder));
    // Closing the file lets go of its lock.
    if (!file || !LockUse(file.get(), 0)) {
        WriteLogLine(L"data folder: no hold (error %lu)", GetLastError());
        return false;
    }
    use_ = std::move(file);
    return true;
}

bool CDataFolderUse::PurgeUnlessHeld(const std::wstring& folder, const std::function<void()>& purge) noexcept {
    const core::UniqueFile file(OpenLockFile(folder));
    if (!file || !LockUse(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) return false;
    try {
        purge();
    } catch (...) {
        LogCurrentException(L"data folder purge");
    }
    UnlockUse(file.get());
    return true;
}
