/*
 * Holds the process-wide signed-in session behind one mutex. Readers take a whole copy, and
 * writers assign under the lock. Token and head picture are mirrored to the session registry
 * values so they survive restarts.
 */
#include "services/UserSession.h"

#include "core/Base64.h"
#include "core/HttpDownloader.h"
#include "core/LangFile.h"
#include "core/MachineCode.h"
#include "core/Md5.h"
#include "core/MessageKeys.h"
#include "core/OemConfig.h"
#include "core/TextConvert.h"
#include "services/SessionRegistry.h"

#include <windows.h>

UserSession g_UserSession;

namespace {

std::mutex sessionLock;

// 2600 wide characters including the closing zero, that is 5200 bytes.
constexpr DWORD kTokenBufferBytes = (kMaxTokenLength + 1) * sizeof(wchar_t);

std::wstring ReadSavedToken() {
    wchar_t buffer[kTokenBufferBytes / sizeof(wchar_t)] = {};
    DWORD size = sizeof(buffer);
    // A stored value larger than the buffer makes the call fail, so such a token comes back empty.
    if (RegGetValueW(HKEY_CURRENT_USER, kSessionRegistryKey, L"jwt", RRF_RT_REG_SZ, nullptr, buffer, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return {};
    // The last slot is forced to zero, so the string always ends inside the buffer.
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
    // Read from a copy and filled outside the lock, so GetMachineCode never runs while the session
    // is locked.
    std::wstring machineCode = CopyUserSession().machineCode;
    if (machineCode.empty()) {
        wchar_t buffer[256] = {};
        if (GetMachineCode(buffer, static_cast<int>(std::size(buffer)))) machineCode = buffer;
    }
    const std::lock_guard<std::mutex> lock(sessionLock);
    g_UserSession.productId = productId;
    g_UserSession.statAppId = statAppId;
    // With no saved token, a token already in the session is kept.
    if (!token.empty()) g_UserSession.token = std::move(token);
    g_UserSession.machineCode = std::move(machineCode);
    g_UserSession.adId = InstallAdId;
    g_UserSession.partnerId = OemConfig.partnerId;
}

bool SaveToken(const std::wstring& token) {
    // Checked before anything changes, so a refused token touches neither session nor registry.
    if (token.size() > kMaxTokenLength) return false;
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

std::wstring MakeSmsToken(const std::wstring& text) {
    // The decoded key bytes are appended after the text, both in the ANSI code page.
    const std::string key = Base64Decode(WideToString(GetLangStringB64(MsgKeySMSKey), CP_ACP));
    const std::string signedText = WideToString(text, CP_ACP) + key;
    char digest[33] = {};
    // 32 hex digits plus the closing zero fill the 33 bytes.
    Md5Hex(signedText.c_str(), digest, sizeof(digest));
    return StringToWide(digest, CP_ACP);
}

void UpdateHeadImage(const std::wstring& url) {
    if (url.empty()) return;
    const std::wstring path = UserDataPath(L"head");
    // "HeadImage" is removed only when an old file existed and was deleted.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && DeleteFileW(path.c_str()))
        DeleteSessionValue(L"HeadImage");
    HttpDownloader downloader;
    downloader.maxBytes = kMaxHeadPictureBytes;
    // On failure headImagePath and "HeadImage" are left unchanged.
    if (downloader.DownloadFile(url.c_str(), path.c_str(), CREATE_ALWAYS) != S_OK) return;
    {
        const std::lock_guard<std::mutex> lock(sessionLock);
        g_UserSession.headImagePath = path;
    }
    (void)WriteSessionText(L"HeadImage", path);
}
