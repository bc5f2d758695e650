// core/net/WinSock.h comes first: it must precede windows.h.
#include "core/net/WinSock.h"

#include "TestSupport.h"

namespace testing_support {

uint16_t RefusedLoopbackPort() {
    core::WinsockSession winsock;
    core::UniqueSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    bind(socket.get(), reinterpret_cast<sockaddr*>(&address), length);
    getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
    // Closed again at once: nothing listens there now.
    return ntohs(address.sin_port);
}

}  // namespace testing_support
