// Reading a WinInet reply to its end.
#pragma once

#include "core/Deadline.h"

#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <optional>
#include <string>

namespace core {

// Every byte of the reply; empty when a read fails, the reply would pass
// limit bytes or the deadline (when given) passes first. Each read takes
// only what has arrived, so that a host sending a byte at a time cannot hold
// one read for long.
std::optional<std::string> ReadInternetReply(HINTERNET request, size_t limit, const Deadline* deadline = nullptr);

}  // namespace core
