#include "core/InternetRead.h"

namespace core {

std::optional<std::string> ReadInternetReply(HINTERNET request, size_t limit) {
    std::string reply;
    char block[8192];
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request, block, sizeof(block), &read)) return std::nullopt;
        if (read == 0) return reply;
        if (read > limit - reply.size()) return std::nullopt;
        reply.append(block, read);
    }
}

}  // namespace core
