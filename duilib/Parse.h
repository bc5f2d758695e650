// Readers of the attribute value forms of the skin format.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace DuiLib::Parse {

bool Bool(const wchar_t* value) noexcept;
int Int(const wchar_t* value) noexcept;
// "l,t,r,b"; missing numbers are 0.
RECT Rect(const wchar_t* value) noexcept;
// "cx,cy".
SIZE Size(const wchar_t* value) noexcept;
// "#AARRGGBB" or "#RRGGBB" (opaque) to ARGB.
DWORD Color(const wchar_t* value) noexcept;
// "key='value' key2='value 2'" pairs, at most `maxPairs` (the rest of the
// text is not read); a text without '=' is one "file" value.
std::vector<std::pair<std::wstring, std::wstring>> Pairs(const std::wstring& text, size_t maxPairs = SIZE_MAX);

}  // namespace DuiLib::Parse
