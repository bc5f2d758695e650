/*
 * Keeps the engine's process-wide state: whether it has started, and the proxy. StartEngine does
 * the one-time start under the lock and then applies the settings as any later call does.
 * ApplySettings builds a whole new proxy from the contract's fields and swaps it in, and
 * CurrentProxy hands each load its own copy.
 */
#include "webengine/Engine.h"

#include "webengine/EngineLog.h"
#include "webengine/WebView.h"

#include "core/CurlGlobal.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace webengine {
namespace {

std::mutex g_lock;  // guards the start and g_proxy
// Atomic so that EngineStarted can read it without the lock. It is set only under g_lock.
std::atomic<bool> g_started{false};
ProxySettings g_proxy;

// The contract's fields are fixed char arrays that may lack a terminator, so strnlen stops at the
// array's size.
std::string TextOf(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

bool StartEngine(const wkeSettings* settings) noexcept {
    {
        std::lock_guard lock(g_lock);
        if (!g_started) {
            // Never deleted: curl_global_cleanup would run as the module
            // unloads, inside DllMain. The engine stays for the process.
            auto* curl = new (std::nothrow) core::CurlGlobal;
            if (!curl || !curl->ok()) {
                delete curl;
                return false;
            }
            // If registration fails, g_started stays false and the next call tries the whole start
            // again.
            if (!RegisterViewClass()) return false;
            g_started = true;
        }
    }
    ApplySettings(settings);
    return true;
}

bool EngineStarted() noexcept { return g_started; }

void ApplySettings(const wkeSettings* settings) noexcept {
    if (!settings || !(settings->mask & WKE_SETTING_PROXY)) return;
    const wkeProxy& p = settings->proxy;
    // A proxy type outside the contract's range leaves the current settings unchanged.
    if (p.type < WKE_PROXY_NONE || p.type > WKE_PROXY_SOCKS5HOSTNAME) return;
    try {
        ProxySettings proxy;
        proxy.type = p.type;
        proxy.host = TextOf(p.hostname, sizeof p.hostname);
        proxy.port = p.port;
        proxy.user = TextOf(p.username, sizeof p.username);
        proxy.password = TextOf(p.password, sizeof p.password);
        // The lock is taken only for the move, after every copy that could throw.
        std::lock_guard lock(g_lock);
        g_proxy = std::move(proxy);
    } catch (...) {
        LogFailure(L"ApplySettings");  // the settings stay as they were
    }
}

ProxySettings CurrentProxy() {
    std::lock_guard lock(g_lock);
    return g_proxy;
}

HINSTANCE EngineModule() noexcept {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&EngineModule), &module);
    return module;
}

}  // namespace webengine
