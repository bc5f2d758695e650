/*
 * Reads and writes the program's settings in two Config.ini files. LoadSettings sets both paths
 * and fills the fields: user switches come from the user data folder's copy, the look switches and
 * the host address from the program folder's copy. Each setter stores its field and writes it at
 * once to [Setting] of the user copy. The matting address is replaced only under serviceLock, so
 * readers on other threads get whole copies.
 */
#include "core/AppConfig.h"

#include "core/AppContext.h"
#include "core/OemConfig.h"
#include "core/TextConvert.h"
#include "core/Utilities.h"

#include <string>
#include <vector>

CAppConfig AppConfig;

namespace {

constexpr char kBuiltInMattingUrl[] = "http://matting.snipvera.invalid/snipvera/cutout.py";

int ReadInt(const wchar_t* key, int fallback, const std::wstring& path) {
    return static_cast<int>(GetPrivateProfileIntW(L"Setting", key, fallback, path.c_str()));
}

// Builds the user file path anew on each call, so these setters work even before LoadSettings has
// set userConfigPath.
void WriteUserSetting(const wchar_t* key, int value) {
    WritePrivateProfileStringW(L"Setting", key, std::to_wstring(value).c_str(), UserDataPath(L"Config.ini").c_str());
}

}  // namespace

// fileSizeText starts as the text of the default limit, so it matches fileSize until the remote
// configuration replaces both.
CAppConfig::CAppConfig() : fileSizeText(SizeText(kDefaultFileSizeLimit)), mattingUrl(kBuiltInMattingUrl) {}

void CAppConfig::LoadSettings() {
    userConfigPath = UserDataPath(L"Config.ini");
    appConfigPath = AppPath(L"Config.ini");
    loaded = true;
    sendAction = ReadInt(L"SendAction", 1, userConfigPath);
    enableShadow = ReadInt(L"EnableShadow", 1, appConfigPath);
    showDlgBorder = ReadInt(L"ShowDlgBorder", 0, appConfigPath);
    timestamp = ReadInt(L"Timestamp", 1, userConfigPath);
    heightQualityJPG = ReadInt(L"HeightQualityJPG", 0, userConfigPath);
    alpha = ReadInt(L"Alpha", 1, userConfigPath);
    // An empty or missing [Hosts] Matting keeps the built-in address; a value is stored as UTF-8.
    if (const std::wstring url = ReadHostSetting(L"Matting"); !url.empty()) {
        const std::lock_guard<std::mutex> lock(serviceLock);
        mattingUrl = WideToString(url, CP_UTF8);
    }
}

void CAppConfig::SetHeightQualityJPG(int value) {
    heightQualityJPG = value;
    WriteUserSetting(L"HeightQualityJPG", value);
}

void CAppConfig::SetTimestamp(int value) {
    timestamp = value;
    WriteUserSetting(L"Timestamp", value);
}

void CAppConfig::SetAlpha(bool value) {
    alpha = value ? 1 : 0;
    WriteUserSetting(L"Alpha", value ? 1 : 0);
}

// Writes to userConfigPath, which stays empty until LoadSettings runs.
bool CAppConfig::WriteIntSetting(const wchar_t* section, const wchar_t* key, int value) const {
    return WritePrivateProfileStringW(section, key, std::to_wstring(value).c_str(), userConfigPath.c_str()) != 0;
}

void CAppConfig::SetSendAction(int value) {
    sendAction = value;
    (void)WriteIntSetting(L"Setting", L"SendAction", value);
}

std::string CAppConfig::MattingUrl() const {
    const std::lock_guard<std::mutex> lock(serviceLock);
    return mattingUrl;
}

std::wstring CAppConfig::FileSizeText() const {
    const std::lock_guard<std::mutex> lock(serviceLock);
    return fileSizeText;
}

bool IsConfigLoaded() { return AppConfig.loaded; }

// Any code not listed here falls back to 1033.
int LcidFromLanguageCode(int languageCode) {
    switch (languageCode) {
    case 860: return 1046;
    case 863: return 1036;
    case 864: return 9217;
    case 866: return 1049;
    case 932: return 1041;
    case 936: return 2052;
    case 950: return 1028;
    case 1057: return 1057;
    case 1141: return 1031;
    case 1145: return 1034;
    case 1361: return 1042;
    default: return 1033;
    }
}

void CAppConfig::SetLanguage(int languageCode) {
    const int lcid = LcidFromLanguageCode(languageCode);
    (void)WriteIntSetting(L"Setting", L"LCID", lcid);
    SaveOemLanguage(lcid);
}

std::wstring ReadHostSetting(const wchar_t* key) {
    const std::wstring path = AppPath(L"Config.ini");
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const DWORD length = GetPrivateProfileStringW(L"Hosts", key, L"", buffer.data(),
                                                      static_cast<DWORD>(buffer.size()), path.c_str());
        // GetPrivateProfileStringW returns size minus one when it truncates. For a 300-character
        // value, the 256-slot buffer returns 255, and 256 is not below 256, so the buffer doubles.
        // Then 512 slots return 300, and 301 < 512 ends the loop. Growth stops at 32768 slots, so
        // a longer value comes back cut.
        if (length + 1 < buffer.size() || buffer.size() >= 32768) return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}
