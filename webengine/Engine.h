// The engine's process-wide state: started by the first wkeInitializeEx (its
// own libcurl state, the view window class) and never before, since nothing
// of that may run inside DllMain; the proxy every later load uses.
#pragma once

#include "webengine/Transfer.h"

#include "duilib/WkeApi.h"

namespace webengine {

// The first call starts the engine with no proxy; every call then applies
// the settings as ApplySettings does. False when the engine cannot start.
bool StartEngine(const wkeSettings* settings) noexcept;
[[nodiscard]] bool EngineStarted() noexcept;

// The members of `settings` its mask selects; null changes nothing.
void ApplySettings(const wkeSettings* settings) noexcept;

// A copy of the proxy settings for a load about to start.
[[nodiscard]] ProxySettings CurrentProxy();

// The module of the engine (node.dll), whose window class the views use.
[[nodiscard]] HINSTANCE EngineModule() noexcept;

}  // namespace webengine
