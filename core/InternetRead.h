// Reading a WinInet reply to its end.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <optional>
#include <string>

namespace core {

// Every byte of the reply; empty when a read fails or the reply would pass
// limit bytes.
std::optional<std::string> ReadInternetReply(HINTERNET request, size_t limit);

}  // namespace core
