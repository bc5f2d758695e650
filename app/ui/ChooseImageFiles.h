// The open-file dialog for pictures, with the size limit of the service.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Lets the user pick one picture, or several with `multiple`, in a dialog
// owned by `owner`, and appends their full paths to `paths`. A file larger
// than the settings' fileSize is refused: alone, with the "LimitBigSize"
// box (then `paths` is emptied and the answer is false); in a selection of
// several it is left out silently. False when the user cancels or the
// dialog fails (a selection longer than its 13000-character buffer).
[[nodiscard]] bool ChooseImageFiles(HWND owner, std::vector<std::wstring>& paths, bool multiple);

// Whether the file is larger than the settings' fileSize (compared unsigned,
// so a limit set below zero refuses nothing); a file that cannot be opened
// is not.
[[nodiscard]] bool ExceedsFileSizeLimit(const std::wstring& path);
