/*
 * Creates folders, with an error box when that fails, and asks the user to choose a folder.
 */
#include "app/ui/Folders.h"

#include "app/ui/MessageBoxes.h"
#include "app/ui/SystemCalls.h"
#include "core/base/Handles.h"

#include <shlobj.h>
#include <shlwapi.h>

bool EnsureFolder(HWND owner, const std::wstring& path) {
    const int rc = SHCreateDirectoryExW(owner, path.c_str(), nullptr);
    // A folder that already exists counts as success.
    if (rc == ERROR_SUCCESS || rc == ERROR_ALREADY_EXISTS) return true;
    LangMessageBox(L"PathPermissions", owner, 0x10);
    return false;
}

std::wstring BrowseForFolder(HWND owner) {
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    // The item list is freed by its owner on every return path.
    core::UniqueCoTaskMem item(SystemCalls.browseForFolder(&info));
    if (!item) return {};
    // The path is one character longer than MAX_PATH, leaving room for the backslash.
    wchar_t path[MAX_PATH + 1] = {};
    if (!SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(item.get()), path)) return {};
    // A backslash is added only when the path does not already end with one, so "C:\" stays as it
    // is.
    PathAddBackslashW(path);
    return path;
}
