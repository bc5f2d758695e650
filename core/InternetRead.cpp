/*
 * Collects a WinInet reply block by block, each time asking how much has arrived and reading no
 * more than that, or 8192 bytes.
 */
#include "core/InternetRead.h"

#include <algorithm>

namespace core {

std::optional<std::string> ReadInternetReply(HINTERNET request, size_t limit, const Deadline* deadline) {
    std::string reply;
    char block[8192];
    for (;;) {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request, &available, 0, 0)) return std::nullopt;
        if (available == 0) return reply;
        if (deadline && deadline->Passed()) return std::nullopt;
        DWORD read = 0;
        if (!InternetReadFile(request, block, std::min<DWORD>(available, sizeof(block)), &read)) return std::nullopt;
        if (read == 0) return reply;
        // Written as a subtraction, which cannot overflow because reply never exceeds limit: with
        // limit 10 and 8 bytes held, a read of 3 fails.
        if (read > limit - reply.size()) return std::nullopt;
        reply.append(block, read);
    }
}

}  // namespace core
