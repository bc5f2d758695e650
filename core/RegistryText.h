// Reading a text value of the registry whatever its length. Writers store
// texts with or without their closing zero; the reader takes both, and a
// value written at its writer's longest still reads back whole.
#pragma once

#include <windows.h>

#include <string>

// The REG_SZ (or expanded REG_EXPAND_SZ) value `name` of `root`\`subKey`
// into `text`; false, and `text` untouched, when the key or the value is
// missing, is of another type or cannot be read.
[[nodiscard]] bool ReadRegistryText(HKEY root, const wchar_t* subKey, const wchar_t* name, std::wstring& text);
