// Page bytes to text: charset labels (from a Content-Type or a <meta>) to
// the system's code pages, and decoding in which every byte sequence the
// code page does not define becomes U+FFFD instead of failing the page.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace webengine {

// The code page of a charset label (letter case and surrounding blanks
// ignored), or 0 when the label is unknown or this system has no such code
// page. The Latin-1 labels mean windows-1252, as browsers read them.
[[nodiscard]] UINT CodePageOfCharset(std::string_view label);

// The bytes as text in the code page (CP_UTF8 drops a leading byte-order
// mark). Bytes the code page does not define come out as U+FFFD.
[[nodiscard]] std::wstring DecodeText(std::string_view bytes, UINT codePage);

}  // namespace webengine
