/*
 * Forwards the library's UTF-8 check to the core text-conversion helper.
 */
#include "duilib/DuiString.h"

#include "core/base/TextConvert.h"

namespace DuiLib::DuiString {

bool IsTextUTF8(const char* bytes, size_t length) noexcept { return ::IsTextUTF8(bytes, length); }

}  // namespace DuiLib::DuiString
