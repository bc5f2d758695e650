// Owner of WinInet handles (sessions, connections, requests). Never include
// this and winhttp.h in one translation unit.
#pragma once

#include "core/base/Handles.h"

#include <windows.h>
#include <wininet.h>

namespace core {

struct InternetTraits {
    using Handle = HINTERNET;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::InternetCloseHandle(h); }
};

using UniqueInternet = UniqueResource<InternetTraits>;

}  // namespace core
