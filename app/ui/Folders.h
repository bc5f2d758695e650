// Folder helpers of the user interface.
#pragma once

#include <windows.h>

#include <string>

// Creates the folder and any missing parents; true when it exists
// afterwards. Otherwise shows the "PathPermissions" error box and fails.
bool EnsureFolder(HWND owner, const std::wstring& path);

// Lets the user choose a file-system folder; its path with one trailing
// backslash, or empty when the user cancels or the choice has no path.
std::wstring BrowseForFolder(HWND owner);
