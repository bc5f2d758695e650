// Text helpers of the library.
#pragma once

#include "duilib/UIDefs.h"

#include <cstddef>

namespace DuiLib::DuiString {

// True when the bytes are well-formed UTF-8 (pure ASCII counts as UTF-8).
[[nodiscard]] DUILIB_API bool IsTextUTF8(const char* bytes, size_t length) noexcept;

}  // namespace DuiLib::DuiString
