#include "duilib/DuiString.h"

#include "core/TextConvert.h"

namespace DuiLib::DuiString {

bool IsTextUTF8(const char* bytes, size_t length) noexcept { return ::IsTextUTF8(bytes, length); }

}  // namespace DuiLib::DuiString
