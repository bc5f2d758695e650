// Text onto the system clipboard.
#pragma once

#include <windows.h>

#include <string>

// Puts `text` on the clipboard as CF_UNICODETEXT, the clipboard opened for
// `owner`; true when the clipboard took it and was closed again, so that
// other programs can paste it.
[[nodiscard]] bool CopyTextToClipboard(HWND owner, const std::wstring& text);
