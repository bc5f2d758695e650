#include "services/UserSession.h"

#include "core/AppContext.h"
#include "core/Handles.h"
#include "core/MachineCode.h"
#include "core/OemConfig.h"
#include "services/SessionRegistry.h"

#include <windows.h>

UserSession g_UserSession;

namespace {

std::mutex sessionLock;

// 2600 wide characters with the closing zero.
constexpr DWORD kTokenBufferBytes = 5200;

std::wstring ReadSavedToken() {
    wchar_t buffer[kTokenBufferBytes / sizeof(wchar_t)] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, kSessionRegistryKey, L"jwt", RRF_RT_REG_SZ, nullptr, buffer, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return {};
    buffer[std::size(buffer) - 1] = L'\0';
    return buffer;
}

}  // namespace

std::unique_lock<std::mutex> LockUserSession() { return std::unique_lock<std::mutex>(sessionLock); }

UserSession CopyUserSession() {
    const std::lock_guard<std::mutex> lock(sessionLock);
    return g_UserSession;
}

void LoadSavedSession() {
    std::wstring token = ReadSavedToken();
    std::wstring machineCode = CopyUserSession().machineCode;
    if (machineCode.empty()) {
        wchar_t buffer[256] = {};
        if (GetMachineCode(buffer, static_cast<int>(std::size(buffer)))) machineCode = buffer;
    }
    const std::lock_guard<std::mutex> lock(sessionLock);
    g_UserSession.productId = kProductId;
    g_UserSession.statAppId = kStatAppId;
    if (!token.empty()) g_UserSession.token = std::move(token);
    g_UserSession.machineCode = std::move(machineCode);
    g_UserSession.adId = InstallAdId;
    g_UserSession.partnerId = OemConfig.partnerId;
}

bool SaveToken(const std::wstring& token) {
    {
        const std::lock_guard<std::mutex> lock(sessionLock);
        g_UserSession.token = token;
    }
    return WriteSessionText(L"jwt", token);
}

void ClearUserSession() {
    {
        const std::lock_guard<std::mutex> lock(sessionLock);
        g_UserSession.id.clear();
        g_UserSession.user.clear();
        g_UserSession.headImagePath.clear();
        g_UserSession.token.clear();
        g_UserSession.level.clear();
        g_UserSession.userType = 0;
        g_UserSession.loggedIn = false;
    }
    DeleteSessionValue(L"jwt");
}
