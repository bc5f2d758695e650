// Where saved pictures go and what they are called, and the question after
// a save that offers to open the output folder. Shared by the saves of the
// canvas, of one batch row and of the whole batch.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// "<folder>\<base>.png", base being the source file's name without its
// extension. When that file exists and `stampWhenTaken` is set, the name
// gets the microsecond clock: "<folder>\<base>_<microseconds>.png"; without
// it an existing file is overwritten. Whatever the source's kind, the
// content written is PNG, and so is the name.
[[nodiscard]] std::wstring PngTargetPath(const std::wstring& folder, const std::wstring& sourcePath,
                                         bool stampWhenTaken);

// Shows `text` in a box over `owner`, with the icon of `type`
// (MB_ICONINFORMATION, or MB_ICONERROR when something failed). With a
// folder, the box offers "Open folder" beside "Close", and Explorer opens
// the folder when the user takes it (or when the box cannot be shown at
// all); without one it only tells.
void AskOpenOutputFolder(HWND owner, const std::wstring& text, const std::wstring& folder,
                         uint32_t type = MB_ICONINFORMATION);
