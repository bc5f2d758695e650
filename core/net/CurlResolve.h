// The address a host name leads to, as libcurl connects to it.
#pragma once

#include <string>

// A dotted IPv4 text is copied to ip unchanged; any other host is reached
// over HTTP (30 s in all) and the address libcurl connected to is copied.
// 0 on success, -3 for a null host, -1 when no easy handle can be made, else
// the libcurl result code.
[[nodiscard]] int ResolveHostIp(const char* host, std::string& ip);
